// The file commands of the main window: chip check, dialogs, clearing, the load line,
// merging with load more, ProductEdit and the status panel, and the saves.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "ObjFileTestUtil.h"
#include "console/HexViewModel.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "support/ShortRead.h"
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
// the file was loaded; OK goes on, Abort stops and loads nothing.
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
            const uint8_t loadedBefore = TargetImages.ImageLoaded;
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
            EXPECT_EQ(texts.indexOf(QStringLiteral("File \"%1\" has been loaded!").arg(path)),
                      ok ? 1 : -1);
            EXPECT_EQ(TargetImages.ImageLoaded, ok ? 1 : loadedBefore);
        }
    }
}

// What a load may change, taken before it to compare after.
struct TLoadState {
    std::vector<uint8_t> flash, dataArea, optionBytes;
    TImageRanges ranges;
    TImageChecksums sums;
    uint8_t loaded, protect;
    QStringList log;
    uint32_t rows;
    QString product, status;
};

// A load that does not complete changes nothing: the offset dialog refuses the entry or
// is closed without OK, Abort is chosen at a faulty record (records in the option-byte
// window before it included), no reader takes the extension (a box names those read), the
// file cannot be opened or is read short (a raw file too, after its offset was given), or
// the file puts no data byte into the chip (a box names it; the box on the bytes past the
// chip comes first). The images, ranges (the load offset included), checksums, views,
// ProductEdit, the status panel and the log stay as they were, but for the line of the
// record error or of the bytes past the chip, which the first box says too; so for open
// and load more, after an open and as the first load after the chip choice.
TEST_F(FileCommandsTest, IncompleteLoadsChangeNothing) {
    const QString first = WriteHex(QStringLiteral("first.hex"), 0x100, {1, 2, 3, 4});
    const QString bin = Path(QStringLiteral("app.bin"));
    WriteFileBytes(bin, QByteArray(64, 0x5A));
    ChipParams.OptFileAddr = 0x1FFFF800;
    const std::string optionRecord = HexRecord(4, 0, {0x1F, 0xFF}) + "\r\n" +
                                     HexRecord(0, 0xF800, {0x12, 0x34}) + "\r\n" +
                                     HexRecord(4, 0, {0, 0});
    const QString faultyHex = Path(QStringLiteral("faulty.hex"));
    WriteFileBytes(faultyHex, TextLines({HexRecord(0, 0, {0xAA, 0xBB}), optionRecord,
                                         ":0400200001020304FF", HexRecord(0, 0x10, {0x10})}));
    const QString faultyS19 = Path(QStringLiteral("faulty.s19"));
    WriteFileBytes(faultyS19, TextLines({SRecord('1', 2, 0, {0xAA, 0xBB}), "S1070020010203040F",
                                         SRecord('1', 2, 0x10, {0x10})}));
    const auto file = [this](const char* name, const QByteArray& bytes) {
        WriteFileBytes(Path(QString::fromLatin1(name)), bytes);
        return Path(QString::fromLatin1(name));
    };
    const auto typeOffset = [](const char* text) {
        return [text](QDialog&) {
            FormOfsAddr->EditOfsAddr->setText(QString::fromLatin1(text));
            FormOfsAddr->BitBtn1->click();
        };
    };
    const std::function<void(QDialog&)> closeOffset = [](QDialog& d) { d.reject(); };
    // Raw binaries that cannot be opened, whoever runs the test.
    const QString folderBin = Path(QStringLiteral("folder.bin"));
    ASSERT_TRUE(QDir().mkdir(folderBin));
    const QString danglingBin = Path(QStringLiteral("dangling.bin"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone.bin")), danglingBin));
    const auto noData = [](const char* name) {
        return QStringLiteral("目标文件\"%1\"中没有芯片Flash范围内的数据，未加载！")
            .arg(QLatin1String(name));
    };
    // The chip's 128 KiB end at 0x20000.
    const QString pastChip =
        QStringLiteral("目标文件超出芯片Flash范围：自地址 0x00020000 起共 %1 字节未加载！");
    struct Case {
        const char* what;
        QString file;
        std::function<void(QDialog&)> offset;  // the offset dialog's script, if it is shown
        std::vector<const char*> boxes;        // the kinds of the boxes shown, in order
        QString lastBox = {};                  // the beginning of the last box's text
        QString logged = {};                   // the one line added to the log
    };
    std::vector<Case> cases = {
        {"offset beyond the image", bin, typeOffset("0x400000"), {"Information"}},
        {"offset below the flash", bin, typeOffset("-16"), {"Information"}},
        {"offset that is no number", bin, typeOffset("xyz"), {"Error"}},
        {"empty offset", bin, typeOffset(""), {"Error"}},
        {"offset dialog closed", bin, closeOffset, {}},
        {"Abort in a HEX file", faultyHex, nullptr, {"OkAbort"}, {}, "Line 5 Data Error : 4."},
        {"Abort in an S-record file",
         faultyS19,
         nullptr,
         {"OkAbort"},
         {},
         "Line 2 Data Error : 4."},
        {"extension .ihx", WriteHex(QStringLiteral("a.ihx"), 0, {9}), nullptr, {"Warning"}},
        {"extension .s28", WriteHex(QStringLiteral("a.s28"), 0, {9}), nullptr, {"Warning"}},
        {"no extension", WriteHex(QStringLiteral("noext"), 0, {9}), nullptr, {"Warning"}},
        {"unreadable file", Path(QStringLiteral("gone.hex")), nullptr, {"Error"}},
        {"raw file that is a folder", folderBin, typeOffset("0x100"), {"Error"}},
        {"raw file behind a dangling link", danglingBin, typeOffset("0x100"), {"Error"}},
        {"empty HEX file", file("empty.hex", ""), nullptr, {"Warning"}, noData("empty.hex")},
        {"HEX file of the end record alone",
         file("end.hex", ":00000001FF\r\n"),
         nullptr,
         {"Warning"},
         noData("end.hex")},
        {"empty S-record file", file("empty.s19", ""), nullptr, {"Warning"}, noData("empty.s19")},
        {"S-records without data records",
         file("head.mot", TextLines({"S00600004844521B", "S9030000FC"})),
         nullptr,
         {"Warning"},
         noData("head.mot")},
        {"S-records only past the option bytes' 256",
         file("opt.srec", TextLines({SRecord('3', 4, 0x1FFFF900, {1, 2})})),
         nullptr,
         {"Warning"},
         noData("opt.srec")},
        {"raw file of 0 bytes",
         file("empty.bin", ""),
         typeOffset("0x100"),
         {"Warning"},
         noData("empty.bin")},
        {"HEX whose every byte lies past the chip",
         file("past.hex", TextLines({HexRecord(4, 0, {0, 2}), HexRecord(0, 0, {1, 2, 3, 4}),
                                     HexRecord(0, 0x8000, {5, 6}), ":00000001FF"})),
         nullptr,
         {"Warning", "Warning"},
         noData("past.hex"),
         pastChip.arg(6)},
        {"raw file at an offset past the chip",
         bin,
         typeOffset("0x20000"),
         {"Warning", "Warning"},
         noData("app.bin"),
         pastChip.arg(64)},
    };
    const QString shortRead = KernelFileThatReadsShort();
    // A read that stops part way, in each format: the record files too, whose first lines
    // alone would otherwise load.
    for (const auto& [what, name] : {std::pair{"raw file read short", "short.bin"},
                                     std::pair{"HEX file read short", "short.hex"},
                                     std::pair{"S-record file read short", "short.mot"}}) {
        if (shortRead.isEmpty()) break;
        const QString link = Path(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::link(shortRead, link));
        const bool raw = QFileInfo(link).suffix() == QStringLiteral("bin");
        cases.push_back({what,
                         link,
                         raw ? std::function<void(QDialog&)>(typeOffset("0x100")) : nullptr,
                         {"Error"},
                         QStringLiteral("Cannot read file \"%1\": ").arg(link)});
    }
    const auto take = [this] {
        return TLoadState{{TargetImages.FlashImage.begin(), TargetImages.FlashImage.end()},
                          {TargetImages.DataAreaImage.begin(), TargetImages.DataAreaImage.end()},
                          {TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.end()},
                          ImageRanges,
                          ImageChecksums,
                          TargetImages.ImageLoaded,
                          CtrlSettings.ProtectFlags,
                          LogLines(),
                          form->HexViewerModel->Rows(),
                          form->ProductEdit->text(),
                          StatusText()};
    };
    for (const bool afterOpen : {true, false}) {
        if (afterOpen) {
            dialogs.ChooseFile(first);
            form->SpdBtnOpen->click();
            ASSERT_EQ(TargetImages.ImageLoaded, 1);
        } else {
            // As the chip choice leaves it: nothing loaded, the image as start-up left it.
            TargetImages.ImageLoaded = 0;
            TargetImages.FlashImage.fill(0x00);
            TargetImages.DataAreaImage.fill(0x00);
        }
        for (QToolButton* button : {form->SpdBtnOpen, form->SpdBtnLoadMore}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << (afterOpen ? "after an open, " : "first load, ")
                             << button->objectName().toStdString() << ", " << c.what);
                const TLoadState before = take();
                dialogs.shown.clear();
                dialogs.answers = {false};  // Abort
                dialogs.ChooseFile(c.file);
                if (c.offset) dialogs.forms.push_back(c.offset);
                button->click();
                EXPECT_TRUE(dialogs.forms.empty());
                ASSERT_EQ(dialogs.shown.size(), c.boxes.size());
                for (size_t i = 0; i < c.boxes.size(); ++i) {
                    EXPECT_EQ(dialogs.shown[i].kind, QString::fromLatin1(c.boxes[i]));
                }
                if (!c.lastBox.isEmpty()) {
                    EXPECT_TRUE(dialogs.LastText().startsWith(c.lastBox))
                        << dialogs.LastText().toStdString();
                }
                EXPECT_FALSE(FormOfsAddr->isVisible());
                const TLoadState after = take();
                EXPECT_TRUE(after.flash == before.flash);
                EXPECT_TRUE(after.dataArea == before.dataArea);
                EXPECT_TRUE(after.optionBytes == before.optionBytes);
                EXPECT_EQ(std::memcmp(&after.ranges, &before.ranges, sizeof(TImageRanges)), 0);
                EXPECT_EQ(std::memcmp(&after.sums, &before.sums, sizeof(TImageChecksums)), 0);
                EXPECT_EQ(after.loaded, before.loaded);
                EXPECT_EQ(after.protect, before.protect);
                QStringList log = before.log;
                if (!c.logged.isEmpty()) {
                    log << after.log.value(log.size());
                    EXPECT_TRUE(log.last().endsWith(c.logged)) << log.last().toStdString();
                    EXPECT_EQ(dialogs.shown.front().text, c.logged);
                }
                EXPECT_EQ(after.log, log);
                EXPECT_EQ(after.rows, before.rows);
                EXPECT_EQ(after.product, before.product);
                EXPECT_EQ(after.status, before.status);
            }
        }
    }
    if (shortRead.isEmpty()) {
        GTEST_SKIP() << "every row ran but the short read: no kernel file that reads short here";
    }
}

// A file that puts data into the chip's flash loads, with the option bytes it carries
// through the option-byte window; one whose only data are option bytes would leave an
// erased flash to program, and is refused with its box, the option bytes as they were. So
// for open and load more.
TEST_F(FileCommandsTest, FilesWithDataForTheChipLoad) {
    ChipParams.OptFileAddr = 0x1FFFF800;
    const std::string options = HexRecord(0, 0xF800, {0x12, 0x34});
    const std::string toOptions = HexRecord(4, 0, {0x1F, 0xFF});
    const QString optionOnly = Path(QStringLiteral("options.hex"));
    WriteFileBytes(optionOnly, TextLines({toOptions, options, ":00000001FF"}));
    const QString both = Path(QStringLiteral("both.hex"));
    WriteFileBytes(both,
                   TextLines({HexRecord(0, 0x2000, {0xA5}), toOptions, options, ":00000001FF"}));
    const QString raw = Path(QStringLiteral("one.bin"));
    WriteFileBytes(raw, QByteArray(1, 0x5A));
    struct Case {
        const char* what;
        QString file;
        uint32_t at;  // the flash byte the file sets; 0: none, and the file is refused
        uint8_t value;
        bool options;  // the file's option bytes are taken
    } cases[] = {
        {"a HEX file", WriteHex(QStringLiteral("app.hex"), 0x2000, {0xA5}), 0x2000, 0xA5, false},
        {"a raw file of one byte", raw, 0x3000, 0x5A, false},
        {"flash data and option bytes", both, 0x2000, 0xA5, true},
        {"option bytes alone", optionOnly, 0, 0, false},
    };
    for (QToolButton* button : {form->SpdBtnOpen, form->SpdBtnLoadMore}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << button->objectName().toStdString() << ", " << c.what);
            TargetImages.ImageLoaded = 0;
            TargetImages.OptionBytes.fill(0xFF);
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            dialogs.ChooseFile(c.file);
            if (c.file == raw) {
                dialogs.forms.push_back([](QDialog&) {
                    FormOfsAddr->EditOfsAddr->setText(QStringLiteral("0x3000"));
                    FormOfsAddr->BitBtn1->click();
                });
            }
            const auto& flash = TargetImages.FlashImage;
            const Bytes flashBefore(flash.begin(), flash.end());
            button->click();
            if (c.at) {
                EXPECT_TRUE(dialogs.shown.empty());
                EXPECT_EQ(TargetImages.ImageLoaded, 1);
                EXPECT_EQ(LogTexts().value(0),
                          QStringLiteral("File \"%1\" has been loaded!").arg(c.file));
            } else {
                EXPECT_EQ(dialogs.Texts(),
                          QStringList{QStringLiteral(
                              "目标文件\"options.hex\"中没有芯片Flash范围内的数据，未加载！")});
                EXPECT_EQ(TargetImages.ImageLoaded, 0);
                EXPECT_TRUE(LogTexts().isEmpty());
                EXPECT_TRUE(Bytes(flash.begin(), flash.end()) == flashBefore);
            }
            if (c.at) {
                EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF),
                          std::ptrdiff_t(kFlashImageSize - 1));
                EXPECT_EQ(flash[c.at], c.value);
            }
            EXPECT_EQ(TargetImages.OptionBytes[0], c.options ? 0x12 : 0xFF);
            EXPECT_EQ(TargetImages.OptionBytes[1], c.options ? 0x34 : 0xFF);
        }
    }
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
// chosen entry; the option-byte and OTP saves keep the name given, and its extension, not
// the entry, chooses their format.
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
        dialogs.ChooseFile(path, 1);
        action->trigger();
        EXPECT_FALSE(dialogs.fileDialogsRun.back().ExtByFilter);
        EXPECT_TRUE(ReadFileBytes(path).startsWith(':'));
        const QString rawPath = Path(action->objectName() + QStringLiteral(".bin"));
        dialogs.ChooseFile(rawPath, 2);
        action->trigger();
        EXPECT_EQ(ReadFileBytes(rawPath).size(), action == form->SaveOptionByte1 ? 128 : 64);
    }
}

}  // namespace
