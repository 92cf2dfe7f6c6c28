// Loading an object file into the flash image: the reader by extension, the log lines,
// the protection words of HC32F460 images, the valid end, raw files through the offset
// dialog, and the save by filter entry.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <numeric>

#include "ObjFileTestUtil.h"
#include "platform/Errors.h"
#include "platform/TMemo.h"
#include "support/MainFixture.h"
#include "target/Defin2QLx.h"
#include "target/HCxCfgSet.h"
#include "target/SetOfsAddr.h"
#include "target/TVxParseFileX.h"

namespace {

class ObjectLoadTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        ChooseFileTestChip();
        TargetImages.FlashImage.fill(0xFF);
    }

    QString Path(const QString& name) const { return folder() + name; }
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    // The offset dialog, when shown, takes this text and its OK button.
    void AnswerOffset(const QString& text) {
        dialogs.forms.push_back([text](QDialog&) {
            FormOfsAddr->EditOfsAddr->setText(text);
            FormOfsAddr->BitBtn1->click();
        });
    }
    // The index of the first log text equal to the given one, -1 when none.
    int LogIndex(const QString& text) const { return LogTexts().indexOf(text); }

    const uint8_t* image() const { return TargetImages.FlashImage.data(); }
};

QByteArray HexWith(uint16_t addr, const Bytes& data) {
    return TextLines({HexRecord(0, addr, data), ":00000001FF"});
}

// Only a to z are upper-cased and only 0 to 9 are digits: a long s or an Arabic-Indic
// three reads nothing.
TEST_F(ObjectLoadTest, ReaderChosenByUpperCasedExtension) {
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
    QDir().mkpath(Path(QStringLiteral("dir.hex")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetImages.FlashImage.fill(0xFF);
        TargetImages.ImageLoaded = 0;
        ImageChecksums.FileChecksum = 0xABCD;
        ImageRanges.FileStartAddr = 0x5000;
        ImageRanges.FileEndAddr = 0x6000;
        form->InfoMemo->ClearLines();
        form->LoadObjectFile(Write(QString::fromUtf8(c.name), c.srecContent ? srec : hex));
        EXPECT_EQ(TargetImages.ImageLoaded, 1);
        EXPECT_EQ(image()[0x100], c.read ? 0x11 : 0xFF);
        EXPECT_EQ(image()[0x101], c.read ? 0x22 : 0xFF);
        const QStringList texts = LogTexts();
        ASSERT_GE(texts.size(), 4);
        EXPECT_EQ(texts[0], c.read ? QStringLiteral("目标文件 ACC AccChkSum = 0x00000033")
                                   : QStringLiteral("目标文件 ACC AccChkSum = 0x0000ABCD"));
        EXPECT_EQ(texts[2], c.read ? QStringLiteral("目标文件首地址 = 0x0100.")
                                   : QStringLiteral("目标文件首地址 = 0x5000."));
        EXPECT_EQ(texts[3], c.read ? QStringLiteral("目标文件尾地址 = 0x0101.")
                                   : QStringLiteral("目标文件尾地址 = 0x6000."));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ObjectLoadTest, LogLinesValidEndAndFirstPage) {
    form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
    // Data from 0x1000 to 0x1234.
    QByteArray text;
    for (uint32_t a = 0x1000; a <= 0x1234; a += 16) {
        const uint32_t n = std::min<uint32_t>(16, 0x1235 - a);
        text += QByteArray::fromStdString(HexRecord(0, a, Bytes(n, 0x01))) + "\r\n";
    }
    form->LoadObjectFile(Write(QStringLiteral("v.hex"), text + ":00000001FF\r\n"));
    const QStringList lines = LogLines();
    const QStringList texts = LogTexts();
    const int acc = LogIndex(QStringLiteral("目标文件 ACC AccChkSum = 0x00000235"));
    ASSERT_EQ(acc, 0);
    EXPECT_TRUE(lines[acc].startsWith(QStringLiteral("> ")));
    EXPECT_EQ(lines[acc + 1], QString());  // straight into the log, no time
    EXPECT_EQ(texts[acc + 2], QStringLiteral("目标文件首地址 = 0x1000."));
    EXPECT_EQ(texts[acc + 3], QStringLiteral("目标文件尾地址 = 0x1234."));
    const int valid = LogIndex(QStringLiteral("目标有效数据尾地址 = 0x1FFF."));
    EXPECT_GT(valid, acc + 3);
    EXPECT_TRUE(lines[valid].startsWith(QStringLiteral("> ")));
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x1FFFu);
    EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);

    // Saved as HEX: 8 KiB in 16-byte records, no type-04 record.
    form->SaveDialog1.FileName = Path(QStringLiteral("saved.hex"));
    form->SaveDialog1.FilterIndex = 2;
    form->SaveImageToFile();
    const QList<QByteArray> saved = ReadFileBytes(Path(QStringLiteral("saved.hex"))).split('\n');
    ASSERT_EQ(saved.size(), 512 + 1 + 1);
    EXPECT_TRUE(saved[0].startsWith(":10000000FFFFFFFF"));
    EXPECT_TRUE(saved[511].startsWith(":101FF000"));
    EXPECT_EQ(saved[512], QByteArray(":00000001FF\r"));
    for (const QByteArray& l : saved) EXPECT_FALSE(l.mid(7, 2) == "04");
}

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
    EXPECT_EQ(ImageRanges.FileEndAddr, 0x1004u + 999);
    EXPECT_EQ(ImageChecksums.FileChecksum, std::accumulate(file.begin(), file.end(), 0u));
    EXPECT_NE(LogIndex(QStringLiteral("目标文件首地址 = 0x1004.")), -1);
    EXPECT_NE(LogIndex(QStringLiteral("目标文件尾地址 = 0x13EB.")), -1);
}

TEST_F(ObjectLoadTest, RawFileWithTheDialogCancelledLoadsAtTheFlashStart) {
    const QString path = Write(QStringLiteral("c.bin"), QByteArray(64, 0x5A));
    ImageRanges.BinLoadOffset = 0x2000;  // left from an earlier load
    dialogs.forms.push_back([](QDialog& d) {
        FormOfsAddr->EditOfsAddr->setText(QStringLiteral("0x8000"));  // typed, then closed
        d.reject();
    });
    form->LoadObjectFile(path);
    EXPECT_EQ(ImageRanges.BinLoadOffset, 0u);
    EXPECT_EQ(image()[0], 0x5A);
    EXPECT_EQ(image()[63], 0x5A);
    EXPECT_EQ(image()[0x8000], 0xFF);
    EXPECT_EQ(image()[0x2000], 0xFF);
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
}

TEST_F(ObjectLoadTest, RawFileReadsOnlyWhatFitsTheImage) {
    const QString path = Write(QStringLiteral("big.bin"), QByteArray(4096, 0x42));
    TargetImages.DataAreaImage.fill(0x77);  // lies right after the flash image
    AnswerOffset(QStringLiteral("0x3FFC00"));
    form->LoadObjectFile(path);
    EXPECT_EQ(image()[0x3FFBFF], 0xFF);
    EXPECT_EQ(image()[0x3FFC00], 0x42);
    EXPECT_EQ(image()[0x3FFFFF], 0x42);
    EXPECT_EQ(TargetImages.DataAreaImage[0], 0x77);
    EXPECT_EQ(ImageRanges.FileEndAddr, 0x3FFFFFu);
    EXPECT_EQ(ImageChecksums.FileChecksum, 1024u * 0x42);
}

TEST_F(ObjectLoadTest, ReadErrorLeavesTheRestUndone) {
    form->InfoMemo->ClearLines();
    TargetImages.ImageLoaded = 0;
    EXPECT_THROW(form->LoadObjectFile(Path(QStringLiteral("missing.hex"))), EInOutError);
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ObjectLoadTest, SaveByFilterEntry) {
    TargetImages.FlashImage.fill(0xFF);
    const Bytes data = Pattern(0x1800, 9);
    std::copy(data.begin(), data.end(), TargetImages.FlashImage.begin());
    FindValidEnd();
    ASSERT_EQ(ImageRanges.ValidEndAddr, 0x1FFFu);
    Bytes expected(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 0x2000);
    struct Case {
        int filter;
        const char* name;  // the extension plays no part
    } cases[] = {{1, "s1.hex"}, {2, "s2.bin"}, {3, "s3.bin"}, {0, "s0.bin"}, {4, "s4.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString path = Path(QString::fromLatin1(c.name));
        form->SaveDialog1.FileName = path;
        form->SaveDialog1.FilterIndex = c.filter;
        form->SaveImageToFile();
        if (c.filter < 1 || c.filter > 3) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        Bytes back(kFlashImageSize, 0xEE);
        uint32_t s = 0, e = 0, sum = 0;
        int32_t last = 0;
        switch (c.filter) {
            case 1:
                ReadBinFile(path, back, last);
                break;
            case 2:
                ReadHexFile(path, 0, back, s, e, sum);
                break;
            case 3:
                ReadS19File(path, 0, back, s, e, sum);
                break;
        }
        EXPECT_EQ(Bytes(back.begin(), back.begin() + 0x2000), expected);
        EXPECT_EQ(back[0x2000], 0xEE);
    }
    EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("s2.bin"))).startsWith(":10000000"));
    EXPECT_TRUE(ReadFileBytes(Path(QStringLiteral("s3.bin"))).startsWith("S123"));
}

}  // namespace
