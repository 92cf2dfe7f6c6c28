// Loading an object file into the flash image: the reader by extension, the log lines,
// the protection words of HC32F460 images, the valid end, raw files through the offset
// dialog, and the save by filter entry.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <list>
#include <numeric>

#include "ObjFileTestUtil.h"
#include "platform/Errors.h"
#include "platform/HexText.h"
#include "platform/LogMemo.h"
#include "support/FedPipe.h"
#include "support/MainFixture.h"
#include "target/ObjectFiles.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

namespace {

// Fixture over the main form with the file-test chip chosen; each test starts from an image of all
// 0xFF, the erased value, so any byte a load writes or leaves untouched can be told apart.
class ObjectLoadTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        ChooseFileTestChip();
        TargetImages.FlashImage.fill(0xFF);
    }

    QString Path(const QString& name) const { return folder() + name; }
    // Writes the bytes under the test folder and returns the full path that is handed to
    // LoadObjectFile.
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    // The offset dialog, when shown, takes this text and its OK button.
    void AnswerOffset(const QString& text) {
        // The form is queued on the scripted dialogs and runs when the next dialog opens, so a
        // test loading a raw file must queue it before the load; one queued answer is used up by
        // one dialog.
        dialogs.forms.push_back([text](QDialog&) {
            FormOfsAddr->EditOfsAddr->setText(text);
            FormOfsAddr->BitBtn1->click();
        });
    }
    // The index of the first log text equal to the given one, -1 when none.
    int LogIndex(const QString& text) const { return LogTexts().indexOf(text); }

    // Pointer to byte 0 of the flash image; the checks below index it by address from the flash
    // start.
    const uint8_t* image() const { return TargetImages.FlashImage.data(); }
};

// Intel HEX text of one data record (type 00) at a 16-bit address, then the end-of-file record;
// with no type-04 record the data stays in the first 64 KiB.
QByteArray HexWith(uint16_t addr, const Bytes& data) {
    return TextLines({HexRecord(0, addr, data), ":00000001FF"});
}

// Only a to z are upper-cased and only 0 to 9 are digits: a long s or an Arabic-Indic
// three names no reader. A file that no reader takes is not loaded: a box names the
// extensions read, and the image, its records and the log stay as they were.
TEST_F(ObjectLoadTest, ReaderChosenByUpperCasedExtension) {
    // Both contents put 0x11 and 0x22 at 0x100, so whichever reader takes the file, the image and
    // the checksum 0x11 + 0x22 = 0x33 come out the same.
    const QByteArray hex = HexWith(0x100, {0x11, 0x22});
    const QByteArray srec = TextLines({SRecord('1', 2, 0x100, {0x11, 0x22}), "S9030000FC"});
    struct Case {
        const char* name;
        bool srecContent;
        bool read;
    } cases[] = {
        {"a.hex", false, true},         {"a.HEX", false, true},       {"a.Hex", false, true},
        {"a.s19", true, true},          {"a.S10", true, true},        {"a.s19x", true, true},
        {"a.mot", true, true},          {"a.SREC", true, true},       {"a.s28", true, false},
        {"a.s37", true, false},         {"a.hexa", false, false},     {"noext", false, false},
        {"dir.hex/file", false, false}, {"a.\u017Frec", true, false}, {"a.\u017F19", true, false},
        {"a.S1\u0663", true, false},
    };
    // The folder must exist before "dir.hex/file" can be written.
    QDir().mkpath(Path(QStringLiteral("dir.hex")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetImages.FlashImage.fill(0xFF);
        TargetImages.ImageLoaded = 0;
        // Values no load of these small files gives, seeded so that a refused file can be seen to
        // leave them as they were.
        ImageChecksums.FileChecksum = 0xABCD;
        ImageRanges.FileStartAddr = 0x5000;
        ImageRanges.FileEndAddr = 0x6000;
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        const QString path = Write(QString::fromUtf8(c.name), c.srecContent ? srec : hex);
        EXPECT_EQ(form->LoadObjectFile(path), c.read);
        EXPECT_EQ(TargetImages.ImageLoaded, c.read ? 1 : 0);
        EXPECT_EQ(image()[0x100], c.read ? 0x11 : 0xFF);
        EXPECT_EQ(image()[0x101], c.read ? 0x22 : 0xFF);
        if (!c.read) {
            EXPECT_EQ(ImageChecksums.FileChecksum, 0xABCDu);
            EXPECT_EQ(ImageRanges.FileStartAddr, 0x5000u);
            EXPECT_EQ(ImageRanges.FileEndAddr, 0x6000u);
            EXPECT_TRUE(LogLines().isEmpty());
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Warning"));
            EXPECT_EQ(dialogs.shown[0].text,
                      QStringLiteral("无法识别目标文件\"%1\"的类型，未加载！\n可加载的目标文件："
                                     ".hex、.s10 ~ .s19、.mot、.srec、.bin")
                          .arg(QFileInfo(path).fileName()));
            continue;
        }
        EXPECT_TRUE(dialogs.shown.empty());
        const QStringList texts = LogTexts();
        // texts[2] is not checked: the line after the checksum goes into the log with no text, as
        // the next test shows.
        ASSERT_GE(texts.size(), 5);
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("\" has been loaded!")));
        EXPECT_EQ(texts[1], QStringLiteral("目标文件 ACC AccChkSum = 0x00000033"));
        EXPECT_EQ(texts[3], QStringLiteral("目标文件首地址 = 0x0100."));
        EXPECT_EQ(texts[4], QStringLiteral("目标文件尾地址 = 0x0101."));
    }
}

TEST_F(ObjectLoadTest, LogLinesValidEndAndFirstPage) {
    form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
    // Data from 0x1000 to 0x1234.
    QByteArray text;
    for (uint32_t a = 0x1000; a <= 0x1234; a += 16) {
        // The last record is short: at 0x1230 it holds 0x1235 - 0x1230 = 5 bytes, so the data ends
        // exactly at 0x1234, and 0x235 bytes of 0x01 give the checksum 0x235.
        const uint32_t n = std::min<uint32_t>(16, 0x1235 - a);
        text += QByteArray::fromStdString(HexRecord(0, a, Bytes(n, 0x01))) + "\r\n";
    }
    const QString path = Write(QStringLiteral("v.hex"), text + ":00000001FF\r\n");
    form->LoadObjectFile(path);
    const QStringList lines = LogLines();
    const QStringList texts = LogTexts();
    EXPECT_EQ(texts.value(0), QStringLiteral("File \"%1\" has been loaded!").arg(path));
    const int acc = LogIndex(QStringLiteral("目标文件 ACC AccChkSum = 0x00000235"));
    ASSERT_EQ(acc, 1);
    EXPECT_TRUE(lines[acc].startsWith(QStringLiteral("> ")));
    EXPECT_EQ(lines[acc + 1], QString());  // straight into the log, no time
    EXPECT_EQ(texts[acc + 2], QStringLiteral("目标文件首地址 = 0x1000."));
    EXPECT_EQ(texts[acc + 3], QStringLiteral("目标文件尾地址 = 0x1234."));
    // The valid end is the last byte of the 4 KiB block holding the last data: 0x1234 lies in
    // 0x1000..0x1FFF.
    const int valid = LogIndex(QStringLiteral("目标有效数据尾地址 = 0x1FFF."));
    EXPECT_GT(valid, acc + 3);
    EXPECT_TRUE(lines[valid].startsWith(QStringLiteral("> ")));
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x1FFFu);
    // After the load the view moves from the flash tab to the chip settings page.
    EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);

    // Saved as HEX: 8 KiB in 16-byte records, no type-04 record.
    form->SaveDialog1.FileName = Path(QStringLiteral("saved.hex"));
    // Filter entry 2 is HEX, as the save test at the end shows.
    form->SaveDialog1.FilterIndex = 2;
    form->SaveImageToFile();
    const QList<QByteArray> saved = ReadFileBytes(Path(QStringLiteral("saved.hex"))).split('\n');
    // Only up to the valid end is saved: 0x2000 / 16 = 512 data records, then the end record, then
    // the empty piece after the last "\n".
    ASSERT_EQ(saved.size(), 512 + 1 + 1);
    EXPECT_TRUE(saved[0].startsWith(":10000000FFFFFFFF"));
    EXPECT_TRUE(saved[511].startsWith(":101FF000"));
    EXPECT_EQ(saved[512], QByteArray(":00000001FF\r"));
    // Characters 7 and 8 of a record line hold its type; every address here is below 64 KiB, and
    // no type-04 record may appear.
    for (const QByteArray& l : saved) EXPECT_FALSE(l.mid(7, 2) == "04");
}

// The valid end is the flash start plus the end of the 4 KiB block holding the last non-0xFF byte,
// searched only within the flash size and the image, and never below 0xFFF: with 128 KiB the byte
// at 0x20000 lies past the flash and is ignored, leaving 0x5FFF.
TEST_F(ObjectLoadTest, FindValidEndCases) {
    struct Case {
        const char* what;
        uint32_t flashStart;
        uint16_t sizeKB;
        std::vector<uint32_t> nonFF;  // indexes that hold data
        uint32_t validEnd;
    } cases[] = {
        {"all erased", 0, 128, {}, 0xFFF},
        {"data only in the first 4 KiB", 0, 128, {0x0, 0xFFF}, 0xFFF},
        {"last byte at 0x1234", 0, 128, {0x10, 0x1234}, 0x1FFF},
        {"first byte of a block", 0, 128, {0x3000}, 0x3FFF},
        {"last flash byte", 0, 128, {0x1FFFF}, 0x1FFFF},
        {"beyond the flash size", 0, 128, {0x5000, 0x20000}, 0x5FFF},
        {"flash at 0x08000000", 0x08000000, 256, {0x3FFFF}, 0x0803FFFF},
        {"4 MiB flash", 0, 4096, {0x3FFFFF}, 0x3FFFFF},
        {"flash larger than the image", 0, 8192, {0x3FFFFF}, 0x3FFFFF},
        {"no flash size", 0, 0, {0x2000}, 0xFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetImages.FlashImage.fill(0xFF);
        for (uint32_t i : c.nonFF) TargetImages.FlashImage[i] = 0x00;
        ChipParams.FlashStartAddr = c.flashStart;
        ChipParams.FlashSizeKB = c.sizeKB;
        FindValidEnd();
        EXPECT_EQ(ImageRanges.ValidEndAddr, c.validEnd);
    }
}

TEST_F(ObjectLoadTest, ProtectionWordsOfHc32f460Images) {
    const Bytes words = {0x11, 0x11, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF,
                         0x33, 0x33, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* chip;
        bool taken;
    } cases[] = {{"HC32F460KETA", true},
                 {"HC32F460", true},
                 {"HC32F46", false},
                 {"hc32f460KETA", false},
                 {"HC32F4A0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        TargetImages.FlashImage.fill(0xFF);
        CtrlSettings.ProtectFlags = 0;
        ChipParams.ChipName = QString::fromLatin1(c.chip);
        form->LoadObjectFile(Write(QStringLiteral("p.hex"), HexWith(0x410, words)));
        // For a chip name starting with "HC32F460", compared case-sensitively, the two words at
        // 0x410 set the flags to 0x81 and are kept out of the image, which stays 0xFF there; for
        // any other chip they load as plain data.
        EXPECT_EQ(CtrlSettings.ProtectFlags, c.taken ? 0x81 : 0) << int(CtrlSettings.ProtectFlags);
        EXPECT_EQ(image()[0x410], c.taken ? 0xFF : 0x11);
    }
}

TEST_F(ObjectLoadTest, RawFileAtAnOffset) {
    const Bytes file = Pattern(1000, 0x40);
    const QString path = Write(QStringLiteral("r.BIN"),
                               QByteArray(reinterpret_cast<const char*>(file.data()), 1000));
    AnswerOffset(QStringLiteral("0x1004"));
    form->LoadObjectFile(path);
    EXPECT_EQ(ImageRanges.BinLoadOffset, 0x1004u);
    // Placed at the multiple of 16 below the offset, reported at the offset itself.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), image() + 0x1000));
    EXPECT_EQ(image()[0xFFF], 0xFF);
    EXPECT_EQ(image()[0x1000 + 1000], 0xFF);
    EXPECT_EQ(ImageRanges.FileStartAddr, 0x1004u);
    // The reported end is 0x1004 + 999 = 0x13EB, four past the last byte placed.
    EXPECT_EQ(ImageRanges.FileEndAddr, 0x1004u + 999);
    // The checksum is the plain sum of the file's bytes.
    EXPECT_EQ(ImageChecksums.FileChecksum, std::accumulate(file.begin(), file.end(), 0u));
    EXPECT_NE(LogIndex(QStringLiteral("目标文件首地址 = 0x1004.")), -1);
    EXPECT_NE(LogIndex(QStringLiteral("目标文件尾地址 = 0x13EB.")), -1);
}

// Closed without OK (Escape, the close box) the offset dialog cancels the load.
TEST_F(ObjectLoadTest, RawFileWithTheDialogClosedIsNotLoaded) {
    const QString path = Write(QStringLiteral("c.bin"), QByteArray(64, 0x5A));
    ImageRanges.BinLoadOffset = 0x2000;  // left from an earlier load
    dialogs.forms.push_back([](QDialog& d) {
        FormOfsAddr->EditOfsAddr->setText(QStringLiteral("0x8000"));  // typed, then closed
        d.reject();
    });
    EXPECT_FALSE(form->LoadObjectFile(path));
    EXPECT_TRUE(dialogs.forms.empty());
    EXPECT_EQ(ImageRanges.BinLoadOffset, 0x2000u);
    EXPECT_EQ(std::count(image(), image() + kFlashImageSize, 0xFF),
              std::ptrdiff_t(kFlashImageSize));
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_TRUE(LogLines().isEmpty());
}

// What the chosen chip's flash (or the 4 MiB image) cannot hold is left out, and a box
// and a log line say from which address how many bytes; a file that fits says nothing.
TEST_F(ObjectLoadTest, FileBiggerThanTheChip) {
    const Bytes data = Pattern(0x4B000, 3);  // 300 KiB
    const auto bytesOf = [&](uint32_t n) {
        return QByteArray(reinterpret_cast<const char*>(data.data()), n);
    };
    // Record files written from data[first..last] at the same addresses.
    const auto hexFile = [&](uint32_t first, uint32_t last) {
        // The file is read back right away, so each case holds its own text even though every call
        // writes to the same path.
        WriteHexFile(Path(QStringLiteral("w.hex")), data, 0, first, last);
        return ReadFileBytes(Path(QStringLiteral("w.hex")));
    };
    const auto s19File = [&](uint32_t first, uint32_t last) {
        WriteS19File(Path(QStringLiteral("w.s19")), data, 0, first, last);
        return ReadFileBytes(Path(QStringLiteral("w.s19")));
    };
    // The pattern bytes data[from..from+n), compared with what landed in the image.
    const auto slice = [&](uint32_t from, uint32_t n) {
        return Bytes(data.begin() + from, data.begin() + from + n);
    };
    // Worked numbers: 300 KiB on 64 KiB leaves 0x4B000 - 0x10000 = 0x3B000 bytes from 0x10000; the
    // record at 0xFFF8 keeps 8 of its 16 bytes; in "far.hex" a type-04 record with 0x0040 sends
    // the next record to 0x400010, past the image, so its 4 bytes are left out and the end stays
    // 0xFFF3; 1000 bytes at offset 0x3FFFF8 land at 0x3FFFF0, keep 16 and leave 984, while the end
    // is reported from the offset, 0x3FFFF8 + 999.
    struct Case {
        const char* what;
        uint16_t chipKB;
        const char* name;
        QByteArray content;
        const char* offset;  // typed into the offset dialog of a raw file
        uint64_t leftFrom;
        uint64_t leftCount;  // 0: the file fits, no box
        uint32_t fileEnd;
        uint32_t keptFrom, keptTo, dataAt;  // image[keptFrom..keptTo] = data from dataAt
    } cases[] = {
        {"300 KiB HEX on a 64 KiB chip", 64, "big.hex", hexFile(0, 0x4AFFF), nullptr, 0x10000,
         0x3B000, 0x4AFFF, 0, 0xFFFF, 0},
        {"64 KiB HEX on a 64 KiB chip", 64, "fit.hex", hexFile(0, 0xFFFF), nullptr, 0, 0, 0xFFFF, 0,
         0xFFFF, 0},
        {"S-records across the chip end", 64, "big.s19", s19File(0xFF00, 0x100FF), nullptr, 0x10000,
         0x100, 0x100FF, 0xFF00, 0xFFFF, 0xFF00},
        {"a record across the chip end", 64, "cut.hex", HexWith(0xFFF8, slice(0xFFF8, 16)), nullptr,
         0x10000, 8, 0x10007, 0xFFF8, 0xFFFF, 0xFFF8},
        {"a record beyond the 4 MiB image", 4096, "far.hex",
         TextLines({HexRecord(0, 0xFFF0, slice(0xFFF0, 4)), HexRecord(4, 0, {0x00, 0x40}),
                    HexRecord(0, 0x0010, slice(0x10, 4)), ":00000001FF"}),
         nullptr, 0x400010, 4, 0xFFF3, 0xFFF0, 0xFFF3, 0xFFF0},
        {"1000 bytes at 0x3FFFF8 on a 4 MiB chip", 4096, "end.bin", bytesOf(1000), "0x3FFFF8",
         0x400000, 984, 0x3FFFF8 + 999, 0x3FFFF0, 0x3FFFFF, 0},
        {"a raw file across the chip end", 64, "half.bin", bytesOf(0x2000), "0xF000", 0x10000,
         0x1000, 0x10FFF, 0xF000, 0xFFFF, 0},
        {"a raw file up to the chip end", 64, "full.bin", bytesOf(0x1000), "0xF000", 0, 0, 0xFFFF,
         0xF000, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetImages.FlashImage.fill(0xFF);
        ChipParams.FlashSizeKB = c.chipKB;
        dialogs.shown.clear();
        form->InfoMemo->ClearLines();
        if (c.offset) AnswerOffset(QString::fromLatin1(c.offset));
        form->LoadObjectFile(Write(QString::fromLatin1(c.name), c.content));

        // The end counts bytes past the chip, so it can lie beyond the kept range.
        EXPECT_EQ(ImageRanges.FileEndAddr, c.fileEnd);
        EXPECT_NE(LogIndex(QStringLiteral("目标文件尾地址 = %1.").arg(Hex0x(c.fileEnd, 4))), -1);
        const auto& flash = TargetImages.FlashImage;
        const uint32_t n = c.keptTo - c.keptFrom + 1;
        EXPECT_EQ(Bytes(flash.begin() + c.keptFrom, flash.begin() + c.keptTo + 1),
                  slice(c.dataAt, n));
        // Nothing else of the image changed.
        EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF) -
                      std::count(flash.begin() + c.keptFrom, flash.begin() + c.keptTo + 1, 0xFF),
                  std::ptrdiff_t(kFlashImageSize - n));
        const QString warning =
            QStringLiteral("目标文件超出芯片Flash范围：自地址 %1 起共 %2 字节未加载！")
                .arg(Hex0x(c.leftFrom, 8))
                .arg(c.leftCount);
        if (c.leftCount == 0) {
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Warning"));
        EXPECT_EQ(dialogs.shown[0].text, warning);
        EXPECT_EQ(LogTexts().count(warning), 1);
    }
    // Checked once after all cases: clipping "end.bin" at the 4 MiB image wrote nothing past it.
    EXPECT_EQ(TargetImages.DataAreaImage[0], 0);  // lies right after the flash image
}

// A raw file is read as far as the chip reaches, beyond its first MiB: chips of 2 MiB and
// more take larger files.
TEST_F(ObjectLoadTest, RawFilesOverOneMiBOnALargeChip) {
    const struct {
        const char* what;
        uint32_t size;
        uint32_t leftCount;  // from the chip end; 0: the file fits, no box
    } cases[] = {{"1.5 MiB on a 2 MiB chip", 0x180000, 0},
                 {"2.5 MiB on a 2 MiB chip", 0x280000, 0x80000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetImages.FlashImage.fill(0xFF);
        ChipParams.FlashSizeKB = 2048;
        dialogs.shown.clear();
        const Bytes data = Pattern(c.size, 5);
        AnswerOffset(QStringLiteral("0"));
        form->LoadObjectFile(
            Write(QStringLiteral("large.bin"),
                  QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()))));
        // 0x200000 is the 2 MiB chip; 2.5 MiB keeps that much and leaves 0x280000 - 0x200000 =
        // 0x80000.
        const uint32_t kept = std::min<uint32_t>(c.size, 0x200000);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + kept, image()));
        EXPECT_EQ(std::count(image() + kept, image() + kFlashImageSize, 0xFF),
                  std::ptrdiff_t(kFlashImageSize - kept));
        // The end covers the whole file, 0x27FFFF for 2.5 MiB, even past the chip.
        EXPECT_EQ(ImageRanges.FileEndAddr, c.size - 1);
        if (c.leftCount == 0) {
            EXPECT_TRUE(dialogs.shown.empty());
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(
                dialogs.shown[0].text,
                QStringLiteral("目标文件超出芯片Flash范围：自地址 0x00200000 起共 %1 字节未加载！")
                    .arg(c.leftCount));
        }
    }
}

// A raw file is as long as what its read gives up to its end, whatever size the system
// gives: a pipe or a /proc file (size 0) loads whole, and what passes the chip's end is
// counted from the bytes read.
TEST_F(ObjectLoadTest, RawFilesWhoseSizeSaysNothing) {
    const QString procFile = QStringLiteral("/proc/version");
    const QByteArray procText = ReadFileBytes(procFile);
    const Bytes data = Pattern(0x2000, 3);
    const QByteArray piped(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    struct Case {
        const char* what;
        bool fromPipe;  // else the /proc file
        QByteArray content;
        const char* offset;
        uint32_t at;         // where the file lands
        uint64_t leftCount;  // from the chip end; 0: the file fits, no box
    } cases[] = {
        {"a pipe across the chip end", true, piped, "0xF000", 0xF000, 0x1000},
        {"a pipe that fits", true, piped, "0x2000", 0x2000, 0},
        {"a /proc file", false, procText, "0", 0, 0},
    };
    // A list keeps each pipe in place as more are added, so every pipe lives until the test ends;
    // its size also gives each case its own name, p0, p1.
    std::list<TFedPipe> pipes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content.isEmpty()) continue;  // no such /proc file here
        const QString path = Path(QStringLiteral("p%1.bin").arg(pipes.size()));
        if (c.fromPipe) {
            ASSERT_TRUE(pipes.emplace_back(path, c.content).Made());
        } else {
            // The link gives the /proc file a ".bin" name, so it is read as a raw file.
            ASSERT_TRUE(QFile::link(procFile, path));
        }
        TargetImages.FlashImage.fill(0xFF);
        ChipParams.FlashSizeKB = 64;
        dialogs.shown.clear();
        AnswerOffset(QString::fromLatin1(c.offset));
        ASSERT_TRUE(form->LoadObjectFile(path));
        const uint32_t size = uint32_t(c.content.size());
        // Across the chip end: 0x2000 bytes at 0xF000 keep 0x10000 - 0xF000 = 0x1000 and leave
        // 0x1000.
        const uint32_t kept = size - uint32_t(c.leftCount);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image()) + c.at, kept),
                  c.content.left(kept));
        EXPECT_EQ(ImageRanges.FileEndAddr, c.at + size - 1);
        // Only the kept bytes are summed; each char goes through uint8_t so bytes above 0x7F add
        // as 128..255, not as negative values.
        EXPECT_EQ(ImageChecksums.FileChecksum,
                  std::accumulate(c.content.begin(), c.content.begin() + kept, 0u,
                                  [](uint32_t sum, char b) { return sum + uint8_t(b); }));
        if (c.leftCount == 0) {
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(
            dialogs.shown[0].text,
            QStringLiteral("目标文件超出芯片Flash范围：自地址 0x00010000 起共 %1 字节未加载！")
                .arg(c.leftCount));
    }
}

TEST_F(ObjectLoadTest, ReadErrorLoadsNothing) {
    form->InfoMemo->ClearLines();
    TargetImages.ImageLoaded = 0;
    // A file that cannot be opened throws EInOutError out of the load, with nothing logged or
    // marked as loaded.
    EXPECT_THROW(form->LoadObjectFile(Path(QStringLiteral("missing.hex"))), EInOutError);
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_TRUE(LogLines().isEmpty());
}

// A typed extension that names a format decides it; a name without extension gets the
// chosen entry's extension and format; any other name follows the entry.
TEST_F(ObjectLoadTest, SaveByNameAndFilterEntry) {
    const Bytes data = Pattern(0x1800, 9);
    // 0x1800 bytes from address 0 put the valid end at the end of the second 4 KiB block, 0x1FFF,
    // so each save writes 0x2000 bytes.
    std::copy(data.begin(), data.end(), TargetImages.FlashImage.begin());
    FindValidEnd();
    ASSERT_EQ(ImageRanges.ValidEndAddr, 0x1FFFu);
    const Bytes expected(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 0x2000);
    QDir().mkpath(Path(QStringLiteral("sub.d")));
    enum Format { None, Bin, Hex, SRec };
    // Entries 1, 2 and 3 are BIN, HEX and S-records, as the names without extension show; entries
    // 0 and 4 name no format, so "j.txt" and "k" are not written while "l.bin" still is. ".s28" is
    // no S-record extension, so "h.s28" follows entry 2, and the dot in "sub.d" belongs to a
    // folder, so "m" gets ".hex".
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        Format format;
    } cases[] = {
        {"a.bin", 2, "a.bin", Bin},
        {"b.hex", 1, "b.hex", Hex},
        {"c.HEX", 3, "c.HEX", Hex},
        {"d.s19", 1, "d.s19", SRec},
        {"e.mot", 2, "e.mot", SRec},
        {"f.SREC", 1, "f.SREC", SRec},
        {"g.s10", 2, "g.s10", SRec},
        {"h.s28", 2, "h.s28", Hex},
        {"i.txt", 3, "i.txt", SRec},
        {"out_hex", 2, "out_hex.hex", Hex},
        {"out_bin", 1, "out_bin.bin", Bin},
        {"out_s19", 3, "out_s19.s19", SRec},
        {"sub.d/m", 2, "sub.d/m.hex", Hex},
        {"j.txt", 0, "j.txt", None},
        {"k", 4, "k", None},
        {"l.bin", 0, "l.bin", Bin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString written = Path(QString::fromLatin1(c.written));
        form->SaveDialog1.FileName = Path(QString::fromLatin1(c.typed));
        form->SaveDialog1.FilterIndex = c.filter;
        form->SaveImageToFile();
        // The dialog's file name becomes the name written, with any added extension.
        EXPECT_EQ(form->SaveDialog1.FileName, written);
        if (c.format == None) {
            EXPECT_FALSE(QFile::exists(written));
            continue;
        }
        const QByteArray text = ReadFileBytes(written);
        // Filled with 0xEE, so byte 0x2000 still holding it shows nothing was read past the valid
        // end.
        Bytes back(kFlashImageSize, 0xEE);
        uint32_t s = 0, e = 0, sum = 0;
        int32_t last = 0;
        switch (c.format) {
            case Bin:
                EXPECT_EQ(text.size(), 0x2000);
                ReadBinFile(written, back, last);
                break;
            case Hex:
                // ":10000000" is a 16-byte data record at address 0.
                EXPECT_TRUE(text.startsWith(":10000000"));
                ReadHexFile(written, 0, back, s, e, sum);
                break;
            default:
                // "S123" is an S1 record whose count 0x23 = 35 covers 2 address bytes, 32 data
                // bytes and the checksum.
                EXPECT_TRUE(text.startsWith("S123"));
                ReadS19File(written, 0, back, s, e, sum);
                break;
        }
        EXPECT_EQ(Bytes(back.begin(), back.begin() + 0x2000), expected);
        EXPECT_EQ(back[0x2000], 0xEE);
    }
    // No case shows a box, not even the ones that write nothing.
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
