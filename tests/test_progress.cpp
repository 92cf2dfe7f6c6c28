// Progress reports of the programmers: gauge steps, log lines, good and failed counts, the
// totals line and the periodic log file.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <initializer_list>
#include <vector>

#include "link/ResultMessages.h"
#include "platform/Gauge.h"
#include "platform/GbkText.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "support/UtcCLocale.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

namespace {

const QColor kGreen(0, 160, 0);  // a colour no step paints

// The totals line written after every done report, counting good and failed chips over all
// programmers.
QString Totals(uint32_t ok, uint32_t ng) {
    return QStringLiteral(">---------- Total OK Number is : %1, NG is %2 ----------")
        .arg(ok)
        .arg(ng);
}

}  // namespace

class ProgressTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
    }

    // Puts the bytes into the slot's packet buffer and handles them as a report.
    void Raw(uint8_t slot, std::initializer_list<uint8_t> bytes) {
        // Only the first bytes of the slot's packet buffer are overwritten; the report is then
        // handled as if received on that slot.
        std::copy(bytes.begin(), bytes.end(), SlotBuffers[slot].PacketBuf.begin());
        HandleProgressReport(slot);
    }
    // A valid report: the check byte makes the eight bytes add up to 0.
    void Report(uint8_t slot, uint8_t step, uint8_t status, uint16_t e, uint16_t d) {
        // Report layout: 0xFD, step, status, E low and high byte, D low and high byte, check byte.
        uint8_t b[8] = {0xFD,
                        step,
                        status,
                        uint8_t(e & 0xFF),
                        uint8_t(e >> 8),
                        uint8_t(d & 0xFF),
                        uint8_t(d >> 8),
                        0};
        uint8_t sum = 0;
        for (int i = 0; i < 7; ++i) sum = uint8_t(sum + b[i]);
        // Example: FD 40 00 00 00 20 00 add up to 0x15D with low byte 0x5D. The check byte is
        // therefore 0x100 - 0x5D = 0xA3, the value written by hand in the first test.
        b[7] = uint8_t(0x100 - sum);
        Raw(slot, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]});
    }
    // E and D come back in the success line as CRC16=0x1111 and ACC16=0x2222. Status 6 is the good
    // result in these tests; other values fail.
    void Done(uint8_t slot, uint8_t status) { Report(slot, StepDone, status, 0x1111, 0x2222); }

    void PresetGauge(uint8_t slot, int position, int maximum) {
        // Gauges is indexed by slot, so slot 0 is Gauge1.
        TGauge* g = form->Gauges[slot];
        g->SetMaxValue(maximum);
        g->SetProgress(position);
        // Painting the marker colour lets a check tell whether the report set a colour of its own.
        g->SetForeColor(kGreen);
    }

    // The log texts added since the given line count.
    QStringList TextsSince(int count) const { return LogTexts().mid(count); }
    int Count() const { return form->InfoMemo->LineCount(); }

    // Periodic log files in the fixture folder, matched by their STx_ name.
    QStringList PeriodicFiles() const {
        return QDir(folder()).entryList({QStringLiteral("STx_*.log")}, QDir::Files);
    }
};

TEST_F(ProgressTest, FirstProgramBlockWritesItsLineAndLaterBlocksOnlyMoveTheGauge) {
    PresetGauge(0, 0, 100);
    const int before = Count();
    // First block of step 0x40 with E=0: writes the step line, takes the maximum from D=0x20=32,
    // sets the position to 2 and paints blue.
    Raw(0, {0xFD, 0x40, 0x00, 0x00, 0x00, 0x20, 0x00, 0xA3});
    EXPECT_EQ(TextsSince(before), QStringList{QStringLiteral("C1: Do Main Flash Programming....")});
    EXPECT_EQ(form->Gauge1->Progress(), 2);
    EXPECT_EQ(form->Gauge1->MaxValue(), 32);
    EXPECT_EQ(form->Gauge1->ForeColor(), QColor(Qt::blue));

    // A later block with E=4 writes no line and moves the position to 6, E plus 2, under the same
    // maximum.
    Raw(0, {0xFD, 0x40, 0x00, 0x04, 0x00, 0x20, 0x00, 0x9F});
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(form->Gauge1->Progress(), 6);
    EXPECT_EQ(form->Gauge1->MaxValue(), 32);
}

TEST_F(ProgressTest, ReportWithBadSumChangesNothing) {
    PresetGauge(1, 7, 1000);
    const int before = Count();
    Raw(1, {0xFD, 0x40, 0x00, 0x00, 0x00, 0x20, 0x00, 0xA4});  // adds up to 1
    Raw(1, {0xFD, 0xF0, 0x06, 0x00, 0x00, 0x00, 0x00, 0x0E});  // a done report, off by 1
    Raw(1, {0xFD, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // sum 0x0D
    // Nothing changes: no log line, gauge, colour or counter. The check byte is tested before any
    // step is handled.
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(form->Gauge2->Progress(), 7);
    EXPECT_EQ(form->Gauge2->MaxValue(), 1000);
    EXPECT_EQ(form->Gauge2->ForeColor(), kGreen);
    EXPECT_EQ(SlotState[1].SlotOkCount + SlotState[1].SlotNgCount, 0u);
    EXPECT_EQ(ResultCounters.TotalOkCount + ResultCounters.TotalNgCount, 0u);
    EXPECT_EQ(ResultCounters.LogSaveCounter, 0u);
}

TEST_F(ProgressTest, EveryStepMovesTheGaugeAndWritesItsLines) {
    const QColor unchanged = kGreen;
    const QColor blue(Qt::blue);
    struct Row {
        uint8_t step, status;
        uint16_t e, d;
        int oldMax;
        std::vector<const char*> lines;
        int position, maximum;
        QColor colour;
    };
    // Each row presets position 7 and an old maximum. From the rows, the position is E plus 2 for
    // steps 0x40 and 0x50, and E minus 0x400 plus 2 for 0x45 (0x404 gives 6; values below 0x400
    // give 0). The position is set before the maximum becomes D. A step's line appears only on its
    // first block: E of 0, or 0x400 for 0x45. Step 0x10 also logs D as ACC16 and E as CRC16, and
    // 0xA0 with status 1 or 6 adds the number D:E as eight hex digits.
    const Row rows[] = {
        {0x10,
         0,
         0x1234,
         0xABCD,
         1000,
         {"Current Data ACC16=0xABCD,CRC16=0x1234.", "Initial Programming Interface ...."},
         5,
         100,
         blue},
        {0x20, 0, 0, 0, 1000, {"Chip Blank Checking...."}, 50, 100, unchanged},
        {0x30, 0, 0, 0, 1000, {"Do Chip Erasing...."}, 50, 100, unchanged},
        {0x40, 0, 0, 32, 1000, {"Do Main Flash Programming...."}, 2, 32, blue},
        {0x40, 0, 4, 32, 1000, {}, 6, 32, blue},
        // Position first: held to the old maximum 10, then the maximum grows.
        {0x40, 0, 20, 100, 10, {}, 10, 100, blue},
        // Position beyond the new maximum: held to it.
        {0x40, 0, 40, 32, 1000, {}, 32, 32, blue},
        {0x45, 0, 0x400, 0x800, 1000, {"Do Main Flash Bank 2 Programming...."}, 2, 0x800, blue},
        {0x45, 0, 0x404, 0x800, 1000, {}, 6, 0x800, blue},
        {0x45, 0, 0x100, 0x800, 1000, {}, 0, 0x800, blue},
        {0x45, 0, 0, 0x800, 1000, {}, 0, 0x800, blue},
        {0x50, 0, 0, 4, 1000, {"Do EEP Data Programming...."}, 2, 4, unchanged},
        {0x50, 0, 1, 4, 1000, {}, 3, 4, unchanged},
        {0x70, 0, 0, 0, 1000, {"Do Main Flash Verification...."}, 50, 100, blue},
        {0x75, 0, 0, 0, 1000, {"Do Main Flash Bank 2 Verification...."}, 50, 100, blue},
        {0x80, 0, 0, 0, 1000, {"Do EEP Data Verification...."}, 50, 100, unchanged},
        {0xA0,
         0,
         0x5678,
         0x1234,
         1000,
         {"Do Chip Option Byte Programming...."},
         50,
         100,
         unchanged},
        {0xA0,
         1,
         0x5678,
         0x1234,
         1000,
         {"Do Chip Option Byte Programming...., Current SN=0x12345678."},
         50,
         100,
         unchanged},
        {0xA0,
         6,
         0x000A,
         0x0000,
         1000,
         {"Do Chip Option Byte Programming...., Current SN=0x0000000A."},
         50,
         100,
         unchanged},
        // Steps not in the table do nothing.
        {0x99, 0, 0, 0, 1000, {}, 7, 1000, unchanged},
        {0x00, 0, 0, 0, 1000, {}, 7, 1000, unchanged},
    };
    const uint8_t slot = 2;
    // A busy programming run on the slot, so the end of the test can show that reports leave it
    // untouched.
    SlotState[slot].SlotBusy = 1;
    SlotState[slot].SlotOperation = opProgram;
    SlotState[slot].SlotTimeout = 321;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "step 0x" << std::hex << int(r.step) << " E 0x" << r.e);
        // Reset for every row, so a row that does not touch the gauge reads 7 and its own old
        // maximum.
        PresetGauge(slot, 7, r.oldMax);
        const int before = Count();
        Report(slot, r.step, r.status, r.e, r.d);
        QStringList expected;
        // Slot 2 writes with the lead C3: because the log numbers programmers from 1.
        for (const char* l : r.lines) expected << QStringLiteral("C3: ") + QString::fromUtf8(l);
        EXPECT_EQ(TextsSince(before), expected);
        EXPECT_EQ(form->Gauge3->Progress(), r.position);
        EXPECT_EQ(form->Gauge3->MaxValue(), r.maximum);
        EXPECT_EQ(form->Gauge3->ForeColor(), r.colour);
    }
    // A report never ends or changes the operation and counts nothing.
    EXPECT_EQ(SlotState[slot].SlotBusy, 1);
    EXPECT_EQ(SlotState[slot].SlotOperation, opProgram);
    EXPECT_EQ(SlotState[slot].SlotTimeout, 321);
    EXPECT_EQ(ResultCounters.TotalOkCount + ResultCounters.TotalNgCount, 0u);
}

TEST_F(ProgressTest, DoneReportsCountPerSlotAndInTotal) {
    PresetGauge(1, 3, 40);
    int before = Count();
    // A good done report writes three lines: the result with D as ACC16 and E as CRC16, the slot's
    // OK/NG counts and the totals. The gauge is filled to its maximum 40 and painted blue.
    Done(1, 6);
    EXPECT_EQ(TextsSince(before),
              (QStringList{QStringLiteral("C2: Progrmming Completed : Successed !Chip "
                                          "ACC16=0x2222,CRC16=0x1111."),
                           QStringLiteral("C2: OK=1, NG=0."), Totals(1, 0)}));
    EXPECT_EQ(form->Gauge2->ForeColor(), QColor(Qt::blue));
    EXPECT_EQ(form->Gauge2->Progress(), 40);
    EXPECT_EQ(form->Gauge2->MaxValue(), 40);

    PresetGauge(1, 3, 40);
    before = Count();
    // Any status other than 6 fails. 0x31 is shown as Error=0x31, the gauge goes red, and NG rises
    // for this slot and in the totals.
    Report(1, StepDone, 0x31, 0x1111, 0x2222);
    EXPECT_EQ(TextsSince(before),
              (QStringList{QStringLiteral("C2: Progrmming Completed : Failed : Error=0x31!"),
                           QStringLiteral("C2: OK=1, NG=1."), Totals(1, 1)}));
    EXPECT_EQ(form->Gauge2->ForeColor(), QColor(Qt::red));
    EXPECT_EQ(form->Gauge2->Progress(), 40);

    // Another programmer has counts of its own; the totals run over all.
    before = Count();
    // Slot 3 counts on its own: one good chip, then status 0, which counts as failed with
    // Error=0x00. The totals reach 2 and 2.
    Done(3, 6);
    Done(3, 0);
    // mid(3) skips the three lines of the first of the two reports.
    EXPECT_EQ(TextsSince(before).mid(3),
              (QStringList{QStringLiteral("C4: Progrmming Completed : Failed : Error=0x00!"),
                           QStringLiteral("C4: OK=1, NG=1."), Totals(2, 2)}));
    EXPECT_EQ(SlotState[1].SlotOkCount, 1u);
    EXPECT_EQ(SlotState[1].SlotNgCount, 1u);
    EXPECT_EQ(SlotState[3].SlotOkCount, 1u);
    EXPECT_EQ(SlotState[3].SlotNgCount, 1u);
    EXPECT_EQ(ResultCounters.TotalOkCount, 2u);
    EXPECT_EQ(ResultCounters.TotalNgCount, 2u);
    // LogSaveCounter rose once for each of the four done reports, whatever their slot or result.
    EXPECT_EQ(ResultCounters.LogSaveCounter, 4u);
}

// A good chip reported with a number that was given before, sent by the program or
// reported for another chip, gets a line after the report's own lines, in the fields'
// display form. A failed chip's number is neither looked at nor remembered, and the number
// that the slot's own run is writing is that run's chip.
TEST_F(ProgressTest, AGoodChipWithANumberGivenBeforeIsLogged) {
    // How the slot's own serial run, or another slot's, stands when the done report arrives.
    enum TRun { kIdle, kWritingIt, kWritingAnother, kComparingIt, kOtherSlotWritingIt };
    const struct {
        const char* what;
        bool givenBefore;
        TRun run;
        uint8_t status;
        bool decimal;
        bool window;
        const char* repeat;  // nullptr: no such line
    } cases[] = {
        {"reported once", false, kIdle, 6, false, true, nullptr},
        {"given before", true, kIdle, 6, false, true,
         "C3: 序列号 0x00012345 已写入过芯片，此芯片序列号重复！"},
        {"given before, decimal display", true, kIdle, 6, true, true,
         "C3: 序列号 74565 已写入过芯片，此芯片序列号重复！"},
        {"given before, no window", true, kIdle, 6, true, false,
         "C3: 序列号 0x00012345 已写入过芯片，此芯片序列号重复！"},
        {"given before, a failed chip", true, kIdle, 0x31, false, true, nullptr},
        {"reported once, a failed chip", false, kIdle, 0x31, false, true, nullptr},
        {"the slot's own run writes it", true, kWritingIt, 6, false, true, nullptr},
        {"the slot's own run writes another", true, kWritingAnother, 6, false, true,
         "C3: 序列号 0x00012345 已写入过芯片，此芯片序列号重复！"},
        {"the slot's own run compares it", true, kComparingIt, 6, false, true,
         "C3: 序列号 0x00012345 已写入过芯片，此芯片序列号重复！"},
        {"another slot's run writes it", true, kOtherSlotWritingIt, 6, false, true,
         "C3: 序列号 0x00012345 已写入过芯片，此芯片序列号重复！"},
    };
    constexpr uint8_t slot = 2;
    constexpr uint32_t number = 0x12345;
    uint32_t ok = 0;
    uint32_t ng = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no remembered numbers and every slot idle without a serial, so
        // cases do not feed each other.
        UsedSerials.Clear();
        if (c.givenBefore) UsedSerials.Add(number);
        for (TSlotState& s : SlotState) {
            s.SlotBusy = 0;
            s.SlotSerial = {};
        }
        if (c.run != kIdle) {
            // Only kOtherSlotWritingIt puts the run on slot 1; the others put it on the reporting
            // slot 2.
            const uint8_t runSlot = c.run == kOtherSlotWritingIt ? 1 : slot;
            SlotState[runSlot].SlotBusy = 1;
            // A comparing run has Written false, and kWritingAnother writes number+1. Only
            // kWritingIt makes 0x12345 the slot's own chip.
            SlotState[runSlot].SlotSerial = {
                .Held = 1,
                .Written = c.run != kComparingIt,
                .SerialOn = kFlagOn,
                .SerialValue = c.run == kWritingAnother ? number + 1 : number,
                .SerialStep = 1};
        }
        // Decimal display shows 0x12345 as 74565.
        form->ChkBoxSNDP->setChecked(c.decimal);
        // Without the window the decimal tick is not read, so that case expects the hex form even
        // with decimal set.
        if (!c.window) AppContext.TavrinKVQxFRM = nullptr;

        // The option-byte report with status 1 carries the chip's number, E as its low half and D
        // as its high half: here 0x00012345.
        Report(slot, StepOptionBytes, 1, uint16_t(number), uint16_t(number >> 16));
        const int before = Count();
        Report(slot, StepDone, c.status, 0x1111, 0x2222);
        // Restored at once so the checks and the next case run with the window again.
        AppContext.TavrinKVQxFRM = form.get();

        const bool good = c.status == 6;
        (good ? ok : ng)++;
        QStringList expected{
            good ? QStringLiteral("C3: Progrmming Completed : Successed !Chip "
                                  "ACC16=0x2222,CRC16=0x1111.")
                 : QStringLiteral("C3: Progrmming Completed : Failed : Error=0x31!"),
            QStringLiteral("C3: OK=%1, NG=%2.").arg(ok).arg(ng), Totals(ok, ng)};
        if (c.repeat) expected << QString::fromUtf8(c.repeat);
        EXPECT_EQ(TextsSince(before), expected);
        // After a good chip the number is remembered; a failed one leaves the set as the case
        // prepared it.
        EXPECT_EQ(UsedSerials.Contains(number), good || c.givenBefore);
    }
}

TEST_F(ProgressTest, PeriodicLogAtThe2000thAnd4000thDoneReport) {
    // The 1999 reports before the threshold: every tenth one, 199 in all, fails with 0x45, and
    // 1800 are good.
    for (int i = 1; i < 2000; ++i) Done(uint8_t(i % 4), i % 10 == 0 ? 0x45 : 6);
    EXPECT_TRUE(PeriodicFiles().isEmpty());
    EXPECT_EQ(ResultCounters.LogSaveCounter, 1999u);

    // The 2000th report writes the file and resets the counter; the totals are 1801 good and 199
    // failed.
    Done(0, 6);  // the 2000th
    QStringList files = PeriodicFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(ResultCounters.LogSaveCounter, 0u);
    QFile file(folder() + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    // The file holds every log line, GBK-encoded, each ending in CR LF.
    for (const QString& line : LogLines()) expected += ToGbk(line) + "\r\n";
    EXPECT_EQ(file.readAll(), expected);
    file.close();
    const int logLines = Count();
    EXPECT_EQ(LogTexts().last(), Totals(1801, 199));
    // Removed so the later checks see only files made afterwards.
    ASSERT_TRUE(QFile::remove(folder() + files[0]));

    // The counter starts again at 1, while the log keeps growing by three lines.
    Done(1, 6);  // the 2001st
    EXPECT_TRUE(PeriodicFiles().isEmpty());
    EXPECT_EQ(ResultCounters.LogSaveCounter, 1u);
    EXPECT_EQ(Count(), logLines + 3);  // the log itself is not cleared

    // 1998 more good reports follow; with the 4000th the good count is 1801 + 1 + 1998 + 1 = 3801.
    for (int i = 2002; i < 4000; ++i) Done(uint8_t(i % 4), 6);
    EXPECT_TRUE(PeriodicFiles().isEmpty());
    Done(2, 6);  // the 4000th
    files = PeriodicFiles();
    ASSERT_EQ(files.size(), 1);
    QFile second(folder() + files[0]);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QList<QByteArray> saved = second.readAll().split('\n');
    ASSERT_GE(saved.size(), 2);
    // The file ends in CR LF, so splitting at LF leaves an empty last piece. The piece before it
    // is the totals line with its CR.
    EXPECT_EQ(saved[saved.size() - 2], ToGbk(Totals(3801, 199)) + "\r");
}

TEST_F(ProgressTest, FailedPeriodicWriteIsLoggedAndReceptionGoesOn) {
    // A plain file named blocked sits where a folder is needed, so no log file can be created
    // under AppPath.
    QFile blocker(folder() + QStringLiteral("blocked"));  // a file where a folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppContext.AppPath = folder() + QStringLiteral("blocked/");
    // The next done report becomes the 2000th and tries to write the file.
    ResultCounters.LogSaveCounter = 1999;
    PresetGauge(0, 1, 50);
    const int before = Count();
    Done(0, 6);
    const QStringList texts = TextsSince(before);
    // Result, OK/NG, totals, then the error line.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[2], Totals(1, 0));
    EXPECT_TRUE(texts[3].startsWith(QStringLiteral("Write Log File error! ")))
        << texts[3].toStdString();
    // The error line is stored with the log's "> " lead.
    EXPECT_TRUE(LogLines().last().startsWith(QStringLiteral("> ")));
    // The counter resets even though the write failed, so the next attempt waits another 2000
    // reports.
    EXPECT_EQ(ResultCounters.LogSaveCounter, 0u);
    // The handling went on to its last step, and the next report is handled.
    EXPECT_EQ(form->Gauge1->Progress(), 50);
    Report(0, StepVerify, 0, 0, 0);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("C1: Do Main Flash Verification...."));
    EXPECT_TRUE(PeriodicFiles().isEmpty());
}

TEST_F(ProgressTest, PeriodicLogNameFromDateAndTime) {
    // Fixed time zone and locale make the name the same on any machine. The name joins month, day,
    // two-digit year, hour, minute and second with underscores.
    const UtcCLocale utc;
    // 14 December 2026, 09:05:07 UTC; the C locale writes month/day/year.
    EXPECT_EQ(PeriodicLogName(1797239107), QStringLiteral("STx_12_14_26_09_05_07.log"));
}
