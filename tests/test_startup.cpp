// Start-up and shut-down of the main window: start values, the greeting, the firmware
// file test, the "Log" folder and the closing log.
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <array>

#include "platform/GbkText.h"
#include "platform/LogMemo.h"
#include "platform/SerialPort.h"
#include "platform/TimeFormat.h"
#include "support/MainFixture.h"
#include "support/UtcCLocale.h"
#include "target/ConfigRecord.h"
#include "target/SharedRecords.h"

class StartupTest : public MainFixture {};

TEST_F(StartupTest, StartValuesAfterStartUp) {
    StartUp();
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 1);
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_EQ(ChipParams.ChipSelected, 0);
    EXPECT_EQ(ChipParams.FlashSizeKB, 128);
    EXPECT_EQ(ChipParams.ProgSizeKB, 128);
    EXPECT_EQ(ChipParams.ProgTypeCode, 0x1C);
    EXPECT_EQ(ChipParams.CtrlFlags3, 0x80);
    EXPECT_EQ(ChipParams.ChipSeriesCode, 0);
    EXPECT_EQ(ChipParams.ChipModelIndex, 0);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0x08001FF0u);
    EXPECT_EQ(ResultCounters.OnlineCounter, 0u);
    EXPECT_EQ(AppContext.AppPath, folder());
    EXPECT_EQ(AppContext.LogMemo, form->InfoMemo);
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(SlotState[s].SlotComm, form->SPComms[s]);
        EXPECT_EQ(SlotState[s].SlotGauge, form->Gauges[s]);
        EXPECT_EQ(SlotState[s].SlotConnected, 0);
    }
    EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("请选择目标MCU的型号..."));
    EXPECT_EQ(form->PageControlSet->currentIndex(), 1);
    EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);
    EXPECT_FALSE(form->ViewPageCtrl->isTabVisible(form->ViewPageCtrl->indexOf(form->TabSheetEEP)));
    EXPECT_TRUE(QDir(folder() + QStringLiteral("Log")).exists());
}

// Before a chip is chosen only the read at an address can reach a programmer: its control
// block carries the start values and nothing of options, delays or check values.
TEST_F(StartupTest, ControlBlockBeforeAnyChipCarriesTheStartValues) {
    StartUp();
    PutControlBlock(8, 0);
    const uint8_t* block = SlotBuffers[0].PacketBuf.data() + 8;
    std::array<uint8_t, kControlBlockSize> expected{};
    expected[3] = 0x1C;   // programmer type; series and model 0
    expected[17] = 0x00;  // transfer size 128 KiB x 4 = 0x0200
    expected[18] = 0x02;
    expected[20] = 128;  // ProgSizeKB
    expected[29] = 1;
    expected[35] = 0x80;  // CtrlFlags3
    for (int i = 0; i < kControlBlockSize; ++i) {
        if (i == 6 || i == 10 || i == 11) continue;  // filler bytes
        EXPECT_EQ(block[i], expected[i]) << "byte " << i;
    }
}

// Start-up without a firmware file: greeting, empty line, the not-found line and box.
static void ExpectFirmwareNotFound(const QStringList& texts, const ScriptedDialogs& dialogs) {
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("Hello! Tavrin410KVQ User!"));
    EXPECT_EQ(texts[1], QString());
    EXPECT_EQ(texts[2], QStringLiteral("File of \"TavrinKVQ.KBN\" not Found!"));
    EXPECT_EQ(dialogs.Count(QStringLiteral("文件\"TavrinKVQ.KBN\"没有找到，请确认！")), 1);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
}

TEST_F(StartupTest, GreetingEmptyLineAndMissingFirmwareFile) {
    StartUp();
    ExpectFirmwareNotFound(LogTexts(), dialogs);
}

TEST_F(StartupTest, FolderNamedLikeTheFirmwareFileIsNoFile) {
    QDir(folder()).mkpath(QStringLiteral("TavrinKVQ.KBN"));
    StartUp();
    ExpectFirmwareNotFound(LogTexts(), dialogs);
}

namespace {

void AddLines(TTavrinKVQxFRM& form, int count) {
    for (int i = 0; i < count; ++i) form.InfoMemo->AddLine(QStringLiteral("line %1 芯片").arg(i));
}

QStringList LogFiles(const QString& folder) {
    return QDir(folder + QStringLiteral("Log"))
        .entryList({QStringLiteral("KVQ_*.log")}, QDir::Files);
}

}  // namespace

TEST_F(StartupTest, ClosingLogOnlyAboveSixLines) {
    AppContext.AppPath = folder();
    QDir(folder()).mkpath(QStringLiteral("Log"));
    AddLines(*form, 6);
    form->FormClose();
    EXPECT_TRUE(LogFiles(folder()).isEmpty());
}

TEST_F(StartupTest, ClosingLogWithSevenLinesIsGbkBesideTheProgram) {
    StartUp();  // three lines of its own
    form->InfoMemo->ClearLines();
    AddLines(*form, 7);
    const QString before = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());  // started from another working folder
    form->FormClose();
    QDir::setCurrent(before);
    const QStringList files = LogFiles(folder());
    ASSERT_EQ(files.size(), 1);
    QFile file(folder() + QStringLiteral("Log/") + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray expected;
    for (int i = 0; i < 7; ++i) expected += ToGbk(QStringLiteral("line %1 芯片").arg(i)) + "\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_TRUE(dialogs.shown.empty() ||
                dialogs.LastText() != QStringLiteral("Write Log File error!"));
}

TEST_F(StartupTest, ClosingLogNameFromDateAndTime) {
    const UtcCLocale utc;
    // 14 December 2026, 09:05:07 UTC; the C locale writes month/day/year.
    const std::time_t when = 1797239107;
    EXPECT_EQ(TTavrinKVQxFRM::ClosingLogName(when), QStringLiteral("KVQ_12_14_26_09_05_07.log"));
}

TEST_F(StartupTest, ClosingLogFailureIsReportedAndClosingGoesOn) {
    AppContext.AppPath = folder();
    QFile blocker(folder() + QStringLiteral("Log"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AddLines(*form, 10);
    form->FormClose();
    EXPECT_EQ(dialogs.Count(QStringLiteral("Write Log File error!")), 1);
}

TEST_F(StartupTest, AddInfoLineForm) {
    StartUp();
    form->AddInfo(QStringLiteral("测试 text"));
    form->AddInfo(QString());
    const QStringList lines = LogLines();
    const QString time = LongTimeStr();
    // The clock may tick between the call and this read; compare the shape and the text.
    ASSERT_GE(lines.size(), 2);
    const QString last = lines[lines.size() - 2];
    EXPECT_TRUE(last.startsWith(QStringLiteral("> ")));
    EXPECT_TRUE(last.endsWith(QStringLiteral(" 测试 text")));
    EXPECT_EQ(last.size(), 2 + time.size() + 1 + 7);
    EXPECT_TRUE(lines.last().endsWith(QLatin1Char(' ')));
}

TEST_F(StartupTest, ClearAndCopyInformation) {
    StartUp();
    form->ClearInformation1Click();
    EXPECT_EQ(form->InfoMemo->LineCount(), 0);
    form->FormClose();  // right after a clear: no log file
    EXPECT_TRUE(LogFiles(folder()).isEmpty());
}

TEST_F(StartupTest, ExitClosesOpenPortsAndWritesTheClosingLog) {
    StartUp();
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    form->SPComm2->CommName = QString::fromLatin1(name);
    form->SPComm2->OpenPort();
    ASSERT_NE(form->SPComm2->PortHandle(), 0u);
    AddLines(*form, 7);
    form->show();
    form->SpdBtnExitClick();
    for (TComm* comm : form->SPComms) EXPECT_EQ(comm->PortHandle(), 0u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(LogFiles(folder()).size(), 1);
    form->FormClose();  // a second close finds nothing to do
    EXPECT_EQ(LogFiles(folder()).size(), 1);
    ::close(master);
    ::close(slave);
}
