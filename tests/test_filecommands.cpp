// The file commands of the main window: chip check, dialogs, clearing, the load line,
// merging with load more, ProductEdit and the status panel, and the saves.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "ObjFileTestUtil.h"
#include "console/HexViewModel.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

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

// Nothing loaded since the chip choice: load more starts from an erased image, as an
// open does, so the valid end is the file's.
TEST_F(FileCommandsTest, LoadMoreAsTheFirstLoadStartsErased) {
    const auto& flash = TargetImages.FlashImage;
    const auto loadMore = [&](const char* name, uint16_t addr, uint8_t value) {
        dialogs.ChooseFile(WriteHex(QString::fromLatin1(name), addr, {value}));
        form->SpdBtnLoadMore->click();
    };
    const auto& dataArea = TargetImages.DataAreaImage;
    // After start-up: the images hold zeros; both start erased, as with an open.
    loadMore("m.hex", 0x10, 0xAA);
    EXPECT_EQ(flash[0x10], 0xAA);
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), std::ptrdiff_t(kFlashImageSize - 1));
    EXPECT_EQ(std::count(dataArea.begin(), dataArea.end(), 0xFF), std::ptrdiff_t(dataArea.size()));
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x0FFFu);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("?????????"));
    // A second load more merges.
    TargetImages.DataAreaImage[0] = 0x5C;
    loadMore("n.hex", 0x20, 0xBB);
    EXPECT_EQ(flash[0x10], 0xAA);
    EXPECT_EQ(flash[0x20], 0xBB);
    EXPECT_EQ(dataArea[0], 0x5C);

    // A new chip choice drops the image; the next load more starts erased again.
    TargetImages.FlashImage.fill(0x00);
    ChooseInChipDialog(SeriesOfModel(QStringLiteral("HC32F030F8TA")),
                       QStringLiteral("HC32F030F8TA"));
    ASSERT_EQ(TargetImages.ImageLoaded, 0);
    loadMore("p.hex", 0x30, 0xCC);
    EXPECT_EQ(flash[0x30], 0xCC);
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), std::ptrdiff_t(kFlashImageSize - 1));
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x0FFFu);
}

// The error text of a faulty record also goes into the log, before any line that says
// the file was loaded; OK goes on, Abort stops, and the load ends as before.
TEST_F(FileCommandsTest, RecordErrorsGoIntoTheLog) {
    struct Case {
        const char* name;
        std::string faulty;
        int code;
    } cases[] = {
        {"bad.hex", ":0400200001020304FF", 4},
        {"bad.s19", "S1070020010203040F", 4},
        {"type.hex", ":0100300600C9", 5},
    };
    for (const Case& c : cases) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ok ? " OK" : " Abort"));
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            dialogs.answers = {ok};
            const bool hex = QString::fromLatin1(c.name).endsWith(QStringLiteral(".hex"));
            const std::string good =
                hex ? HexRecord(0, 0x10, {0x10}) : SRecord('1', 2, 0x10, {0x10});
            const QString path = Path(QString::fromLatin1(c.name));
            WriteFileBytes(path, TextLines({good, c.faulty, good}));
            dialogs.ChooseFile(path);
            form->SpdBtnOpen->click();
            const QString error = QStringLiteral("Line 2 Data Error : %1.").arg(c.code);
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("OkAbort"));
            EXPECT_EQ(dialogs.shown[0].text, error);
            const QStringList texts = LogTexts();
            EXPECT_EQ(texts.value(0), error);
            EXPECT_EQ(texts.count(error), 1);
            EXPECT_EQ(texts.indexOf(QStringLiteral("File \"%1\" has been loaded!").arg(path)), 1);
            EXPECT_EQ(TargetImages.ImageLoaded, 1);
        }
    }
}

// The offset dialog refuses an address outside the image or a text that is no number:
// the load is off, and the image, ranges, views and log stay as they were. Closed
// without OK it loads at the flash start.
TEST_F(FileCommandsTest, RefusedBinaryOffsetCancelsTheLoad) {
    const QString first = WriteHex(QStringLiteral("first.hex"), 0x100, {1, 2, 3, 4});
    dialogs.ChooseFile(first);
    form->SpdBtnOpen->click();
    const QString bin = Path(QStringLiteral("app.bin"));
    WriteFileBytes(bin, QByteArray(64, 0x5A));
    struct Case {
        const char* text;
        const char* kind;
    } cases[] = {
        {"0x400000", "Information"}, {"-16", "Information"}, {"xyz", "Error"}, {"", "Error"}};
    for (QToolButton* button : {form->SpdBtnOpen, form->SpdBtnLoadMore}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(button->objectName().toStdString() + ' ' + c.text);
            const std::vector<uint8_t> image(TargetImages.FlashImage.begin(),
                                             TargetImages.FlashImage.end());
            const TImageRanges ranges = ImageRanges;
            const uint32_t fileSum = ImageChecksums.FileChecksum;
            const QStringList log = LogLines();
            const uint32_t rows = form->HexViewerModel->Rows();
            dialogs.shown.clear();
            dialogs.ChooseFile(bin);
            dialogs.forms.push_back([&](QDialog&) {
                FormOfsAddr->EditOfsAddr->setText(QString::fromLatin1(c.text));
                FormOfsAddr->BitBtn1->click();
            });
            button->click();
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QString::fromLatin1(c.kind));
            EXPECT_FALSE(FormOfsAddr->isVisible());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), TargetImages.FlashImage.begin()));
            EXPECT_EQ(ImageRanges.FileStartAddr, ranges.FileStartAddr);
            EXPECT_EQ(ImageRanges.FileEndAddr, ranges.FileEndAddr);
            EXPECT_EQ(ImageRanges.ValidEndAddr, ranges.ValidEndAddr);
            EXPECT_EQ(ImageChecksums.FileChecksum, fileSum);
            EXPECT_EQ(LogLines(), log);
            EXPECT_EQ(form->HexViewerModel->Rows(), rows);
            EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("first.hex"));
            EXPECT_EQ(StatusText(), first);
        }
    }
    // Refused as the first load after the chip choice: not even erased.
    TargetImages.ImageLoaded = 0;
    TargetImages.FlashImage.fill(0x00);
    dialogs.ChooseFile(bin);
    dialogs.forms.push_back([](QDialog&) {
        FormOfsAddr->EditOfsAddr->setText(QStringLiteral("0x400000"));
        FormOfsAddr->BitBtn1->click();
    });
    form->SpdBtnLoadMore->click();
    EXPECT_EQ(TargetImages.FlashImage[0x1000], 0x00);
    EXPECT_EQ(TargetImages.ImageLoaded, 0);

    // Closed without OK: loaded at the flash start.
    dialogs.ChooseFile(bin);
    dialogs.forms.push_back([](QDialog& d) { d.reject(); });
    form->SpdBtnOpen->click();
    EXPECT_EQ(TargetImages.FlashImage[0], 0x5A);
    EXPECT_EQ(TargetImages.FlashImage[0x100], 0xFF);
    EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("app.bin"));
    EXPECT_EQ(LogTexts().count(QStringLiteral("File \"%1\" has been loaded!").arg(bin)), 1);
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
    EXPECT_TRUE(LogLines().isEmpty());  // nothing says it was loaded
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

// Through the menu: the memory save names a file typed without extension after the
// chosen entry; the option-byte and OTP saves keep writing raw bytes under the name given.
TEST_F(FileCommandsTest, SavesNameTheirFiles) {
    dialogs.ChooseFile(WriteHex(QStringLiteral("in.hex"), 0x10, {0xAB}));
    form->SpdBtnOpen->click();
    dialogs.ChooseFile(Path(QStringLiteral("out_hex")), 2);
    form->SaveFile1->trigger();
    EXPECT_TRUE(dialogs.fileDialogsRun.back().ExtByFilter);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out_hex"))));
    EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("out_hex.hex"))).startsWith(":10000000FF"));
    // The dialog offers the name the file got.
    EXPECT_EQ(form->SaveDialog1.FileName, Path(QStringLiteral("out_hex.hex")));

    ChipParams.DataAreaSize = 64;
    for (QAction* action : {form->SaveOptionByte1, form->SaveOTPDatatoFile1}) {
        SCOPED_TRACE(action->objectName().toStdString());
        const QString path = Path(action->objectName() + QStringLiteral(".hex"));
        dialogs.ChooseFile(path, 2);
        action->trigger();
        EXPECT_FALSE(dialogs.fileDialogsRun.back().ExtByFilter);
        const QByteArray bytes = ReadFileBytes(path);
        EXPECT_EQ(bytes.size(), action == form->SaveOptionByte1 ? 128 : 64);
        EXPECT_FALSE(bytes.startsWith(':'));
    }
}

}  // namespace
