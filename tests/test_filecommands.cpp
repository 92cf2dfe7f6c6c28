// The file commands of the main window: chip check, dialogs, clearing, the load line,
// merging with load more, ProductEdit and the status panel, and the saves.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "ObjFileTestUtil.h"
#include "platform/TMemo.h"
#include "support/MainFixture.h"
#include "target/Defin2QLx.h"

namespace {

class FileCommandsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        ChooseFileTestChip();
    }

    QString Path(const QString& name) const { return folder() + name; }
    QString WriteHex(const QString& name, uint16_t addr, const Bytes& data) const {
        WriteFileBytes(Path(name), TextLines({HexRecord(0, addr, data), ":00000001FF"}));
        return Path(name);
    }
    QString StatusText() const { return form->StatusPanel(2)->text(); }
};

TEST_F(FileCommandsTest, NoChipChosenRefusesBeforeAnyDialog) {
    ChipParams.ChipSelected = 0;
    TargetImages.FlashImage.fill(0x12);
    const std::vector<std::pair<const char*, QAction*>> actions = {
        {"open", form->Execute1},
        {"option bytes", form->LoadOptionByteFile1},
        {"OTP data", form->LoadOTPDataFile1},
        {"OTP pop-up", form->LoadFileOTP},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        dialogs.shown.clear();
        action->trigger();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Information"));
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("请先选择芯片型号！"));
    }
    dialogs.shown.clear();
    form->SpdBtnLoadMore->click();
    EXPECT_EQ(dialogs.Count(QStringLiteral("请先选择芯片型号！")), 1);
    EXPECT_TRUE(dialogs.fileDialogsRun.empty());
    EXPECT_EQ(TargetImages.FlashImage[0], 0x12);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(FileCommandsTest, CancelledOpenChangesNothing) {
    TargetImages.FlashImage.fill(0x12);
    TargetImages.DataAreaImage.fill(0x34);
    form->ProductEdit->setText(QStringLiteral("first.hex"));
    form->SetStatusPanel(2, QStringLiteral("/x/first.hex"));
    dialogs.CancelFile();
    form->SpdBtnOpen->click();
    EXPECT_EQ(dialogs.fileDialogsRun.size(), 1u);
    EXPECT_EQ(TargetImages.FlashImage[0], 0x12);
    EXPECT_EQ(TargetImages.DataAreaImage[0], 0x34);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("first.hex"));
    EXPECT_EQ(StatusText(), QStringLiteral("/x/first.hex"));
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(FileCommandsTest, OpenClearsBothImagesNamesTheFileAndLoads) {
    TargetImages.FlashImage.fill(0x12);
    TargetImages.DataAreaImage.fill(0x34);  // OTP data loaded before
    const QString path = WriteHex(QStringLiteral("app.hex"), 0x2000, {1, 2, 3});
    dialogs.ChooseFile(path);
    form->SpdBtnOpen->click();
    EXPECT_TRUE(dialogs.shown.empty());
    // The dialog as the form set it up.
    ASSERT_EQ(dialogs.fileDialogsRun.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogsRun[0].FilterIndex, 5);
    EXPECT_EQ(dialogs.fileDialogsRun[0].DefaultExt, QStringLiteral("*.BIN"));
    const auto& flash = TargetImages.FlashImage;
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), std::ptrdiff_t(kFlashImageSize - 3));
    EXPECT_EQ(Bytes(flash.begin() + 0x2000, flash.begin() + 0x2003), Bytes({1, 2, 3}));
    const auto& otp = TargetImages.DataAreaImage;
    EXPECT_EQ(std::count(otp.begin(), otp.end(), 0xFF), std::ptrdiff_t(kDataAreaImageSize));
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("app.hex"));
    EXPECT_EQ(StatusText(), path);
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("File \"%1\" has been loaded!").arg(path));
    EXPECT_EQ(texts[1], QStringLiteral("目标文件 ACC AccChkSum = 0x00000006"));
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x2FFFu);
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
}

TEST_F(FileCommandsTest, OpenWithAnUnreadableExtensionStillClearsAndLogs) {
    TargetImages.FlashImage.fill(0x12);
    WriteFileBytes(Path(QStringLiteral("a.txt")), "text");
    dialogs.ChooseFile(Path(QStringLiteral("a.txt")));
    form->Execute1->trigger();
    EXPECT_EQ(TargetImages.FlashImage[0], 0xFF);
    EXPECT_EQ(LogTexts().value(0),
              QStringLiteral("File \"%1\" has been loaded!").arg(Path(QStringLiteral("a.txt"))));
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("a.txt"));
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
}

TEST_F(FileCommandsTest, LoadMoreMergesIntoThePresentImage) {
    const QString first = WriteHex(QStringLiteral("first.hex"), 0x100, {1, 1, 1, 1});
    const QString second = WriteHex(QStringLiteral("second.hex"), 0x102, {2, 2, 2, 2});
    dialogs.ChooseFile(first);
    form->SpdBtnOpen->click();
    dialogs.ChooseFile(second);
    form->SpdBtnLoadMore->click();
    // The load-more dialog offers the file opened before.
    ASSERT_EQ(dialogs.fileDialogsRun.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogsRun[1].FileName, first);
    const auto& flash = TargetImages.FlashImage;
    EXPECT_EQ(Bytes(flash.begin() + 0xFF, flash.begin() + 0x107),
              Bytes({0xFF, 1, 1, 2, 2, 2, 2, 0xFF}));
    EXPECT_EQ(ImageRanges.FileStartAddr, 0x102u);
    EXPECT_EQ(ImageRanges.FileEndAddr, 0x105u);
    EXPECT_EQ(ImageChecksums.FileChecksum, 8u);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("first.hex"));
    EXPECT_EQ(StatusText(), first);
    EXPECT_EQ(LogTexts().count(QStringLiteral("File \"%1\" has been loaded!").arg(second)), 1);
}

TEST_F(FileCommandsTest, LoadMoreBeforeAnyOpenKeepsTheStartUpZeros) {
    dialogs.ChooseFile(WriteHex(QStringLiteral("m.hex"), 0x10, {0xAA}));
    form->SpdBtnLoadMore->click();
    EXPECT_EQ(TargetImages.FlashImage[0x10], 0xAA);
    EXPECT_EQ(TargetImages.FlashImage[0x0F], 0x00);
    EXPECT_EQ(TargetImages.FlashImage[0x11], 0x00);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("?????????"));
}

TEST_F(FileCommandsTest, ReadErrorIsShownAndTheCommandStops) {
    dialogs.ChooseFile(Path(QStringLiteral("gone.hex")));
    form->SpdBtnOpen->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("gone.hex")));
    // What came before the read stays done.
    EXPECT_EQ(TargetImages.FlashImage[0], 0xFF);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("gone.hex"));
    EXPECT_EQ(LogTexts().size(), 1);
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
}

TEST_F(FileCommandsTest, SaveRunsOnlyWithAnImageAndFollowsTheFilterEntry) {
    form->SaveFile1->trigger();
    EXPECT_TRUE(dialogs.fileDialogsRun.empty());  // nothing loaded: no dialog

    dialogs.ChooseFile(WriteHex(QStringLiteral("in.hex"), 0x10, {0xAB}));
    form->SpdBtnOpen->click();
    struct Case {
        int filter;
        const char* lead;
    } cases[] = {{1, "\xFF"}, {2, ":10000000FF"}, {3, "S1230000FF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString path = Path(QStringLiteral("out%1.any").arg(c.filter));
        dialogs.ChooseFile(path, c.filter);
        form->SaveFile1->trigger();
        EXPECT_TRUE(ReadFileBytes(path).startsWith(c.lead));
    }
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("out1.any"))).size(), 0x1000);
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("out1.any")))[0x10], char(0xAB));
    // The save dialog as the form set it up, and the entry chosen last carries over.
    EXPECT_EQ(dialogs.fileDialogsRun[1].FilterIndex, 0);
    EXPECT_EQ(dialogs.fileDialogsRun[1].DefaultExt, QStringLiteral("*.bin"));
    EXPECT_EQ(dialogs.fileDialogsRun.back().FilterIndex, 2);
    dialogs.CancelFile();
    form->SaveFile1->trigger();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out4.any"))));
}

}  // namespace
