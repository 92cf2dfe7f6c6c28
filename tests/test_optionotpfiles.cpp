// Option-byte and OTP data files: reading by extension into the small images, their
// limits, and the raw saves.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <list>
#include <string>
#include <utility>

#include "ObjFileTestUtil.h"
#include "platform/HexText.h"
#include "platform/LogMemo.h"
#include "platform/TimeFormat.h"
#include "support/FedPipe.h"
#include "support/MainFixture.h"
#include "support/ShortRead.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

class OptOtpFilesTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        ChipParams.ChipSelected = 1;
        ChipParams.OptFileAddr = 0xFFFFFFFF;
        ChipParams.DataAreaSize = kDataAreaImageSize;  // the whole OTP image in use
    }
    QString Write(const QString& name, const QByteArray& bytes) const {
        WriteFileBytes(folder() + name, bytes);
        return folder() + name;
    }
    static QByteArray Raw(const Bytes& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    static Bytes Opt(size_t from, size_t to) {
        return Bytes(TargetImages.OptionBytes.begin() + from,
                     TargetImages.OptionBytes.begin() + to);
    }
    static Bytes Otp(size_t from, size_t to) {
        return Bytes(TargetImages.DataAreaImage.begin() + from,
                     TargetImages.DataAreaImage.begin() + to);
    }
    // One warning box with the text, and the images, the OTP check value and the log as
    // the case set them up (option bytes 0x11, OTP data 0x22, OtpCrc 0x1234, no line).
    void ExpectRefusedWithNothingChanged(const QString& text) const {
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Warning"));
        EXPECT_EQ(dialogs.shown[0].text, text);
        EXPECT_EQ(Opt(0, 256), Bytes(256, 0x11));
        EXPECT_EQ(Otp(0, 4096), Bytes(4096, 0x22));
        EXPECT_EQ(ImageChecksums.OtpCrc, 0x1234);
        EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(QLatin1Char('\n')).toStdString();
    }
};

// 128 bytes from 0x1FFFF800 in 32-byte HEX records, after a type-04 record.
QByteArray OptionHex(const Bytes& data, uint16_t firstOffset = 0xF800) {
    QByteArray text = QByteArray::fromStdString(HexRecord(0x04, 0, {0x1F, 0xFF})) + "\r\n";
    for (size_t i = 0; i < data.size(); i += 32) {
        const Bytes part(data.begin() + i, data.begin() + std::min(data.size(), i + 32));
        text += QByteArray::fromStdString(HexRecord(0, uint16_t(firstOffset + i), part)) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

QByteArray OptionS19(const Bytes& data) {
    QByteArray text;
    for (size_t i = 0; i < data.size(); i += 32) {
        const Bytes part(data.begin() + i, data.begin() + std::min(data.size(), i + 32));
        text += QByteArray::fromStdString(SRecord('3', 4, uint32_t(0x1FFFF800 + i), part)) + "\r\n";
    }
    return text;
}

// The box of a file whose extension no reader takes.
QString NoReaderText(const QString& path) {
    return QStringLiteral(
               "无法识别目标文件\"%1\"的类型，未加载！\n可加载的目标文件：.hex、.s10 ~ .s19、"
               ".mot、.srec、.bin")
        .arg(QFileInfo(path).fileName());
}

TEST_F(OptOtpFilesTest, OptionByteFileByExtension) {
    const Bytes data = Pattern(128, 0x20);
    constexpr int kNoReader = -1;
    struct Case {
        const char* name;
        QByteArray content;
        int filled;  // bytes taken from data, from byte 0 on; kNoReader: the box, no change
    } cases[] = {
        {"o.bin", Raw(data), 128},
        {"o.BINX", Raw(data), 128},
        {"short.bin", Raw(Bytes(data.begin(), data.begin() + 100)), 100},
        {"o.hex", OptionHex(data), 128},
        {"o.HEXA", OptionHex(data), 128},
        {"o.s19", OptionS19(data), 128},
        {"o.S17", OptionS19(data), 128},
        {"o.mot", OptionS19(data), 128},
        {"o.SREC", OptionS19(data), 128},
        {"o.s28", OptionS19(data), kNoReader},
        {"o.dat", Raw(data), kNoReader},
        {"noext", Raw(data), kNoReader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetImages.OptionBytes.fill(0x11);
        dialogs.shown.clear();
        const QString path = Write(QString::fromLatin1(c.name), c.content);
        form->LoadOptionByteFile(path);
        if (c.filled == kNoReader) {
            EXPECT_EQ(Opt(0, 256), Bytes(256, 0x11));
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Warning"));
            EXPECT_EQ(dialogs.shown[0].text, NoReaderText(path));
            continue;
        }
        const size_t n = size_t(c.filled);
        EXPECT_EQ(Opt(0, n), Bytes(data.begin(), data.begin() + n));
        EXPECT_EQ(Opt(n, 128), Bytes(128 - n, 0xFF));
        EXPECT_EQ(Opt(128, 256), Bytes(128, 0x11));  // the unused half keeps its contents
        EXPECT_TRUE(dialogs.shown.empty());
    }
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(OptOtpFilesTest, OptionByteFileLimits) {
    TargetImages.OptionBytes.fill(0x11);
    TargetImages.CfgBlock.fill(0x77);  // lies right after the option bytes
    // A record below 0x1FFFF800 is ignored; one beyond byte 255 is cut.
    QByteArray text = QByteArray::fromStdString(HexRecord(0x04, 0, {0x1F, 0xFF})) + "\r\n";
    text += QByteArray::fromStdString(HexRecord(0, 0xF7F0, Bytes(16, 0xAA))) + "\r\n";
    text += QByteArray::fromStdString(HexRecord(0, 0xF800, {0xCC})) + "\r\n";
    text += QByteArray::fromStdString(HexRecord(0, 0xF8F8, Bytes(16, 0xBB))) + "\r\n";
    form->LoadOptionByteFile(Write(QStringLiteral("edge.hex"), text));
    EXPECT_EQ(Opt(0, 1), Bytes{0xCC});
    EXPECT_EQ(Opt(1, 128), Bytes(127, 0xFF));
    EXPECT_EQ(Opt(0xF8, 256), Bytes(8, 0xBB));
    EXPECT_EQ(TargetImages.CfgBlock[0], 0x77);
}

TEST_F(OptOtpFilesTest, OptionByteLoadAndSaveCommands) {
    const Bytes data = Pattern(128, 0x50);
    dialogs.ChooseFile(Write(QStringLiteral("opt.bin"), Raw(data)));
    form->LoadOptionByteFile1->trigger();
    EXPECT_EQ(Opt(0, 128), data);
    EXPECT_EQ(dialogs.fileDialogsRun.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogsRun[0].Filter, form->OpenDialog1.Filter);

    // Saved raw under a raw name, whatever filter was chosen; the sums brought up to date
    // first.
    ImageChecksums.OptSum = 0;
    ChipParams.ChipSelected = 0;  // no chip test for the save
    dialogs.ChooseFile(folder() + QStringLiteral("opt_out.bin"), 2);
    form->SaveOptionByte1->trigger();
    EXPECT_EQ(ReadFileBytes(folder() + QStringLiteral("opt_out.bin")), Raw(data));
    uint16_t sum = data[0];
    for (int i = 1; i <= 15; i += 2) sum = uint16_t(sum + data[i]);
    EXPECT_EQ(ImageChecksums.OptSum, sum);
}

TEST_F(OptOtpFilesTest, OtpDataFileByExtension) {
    const Bytes data = Pattern(0x200, 0x60);
    QByteArray hex, s19;
    for (size_t i = 0; i < data.size(); i += 16) {
        const Bytes part(data.begin() + i, data.begin() + i + 16);
        hex += QByteArray::fromStdString(HexRecord(0, uint16_t(i), part)) + "\r\n";
        s19 += QByteArray::fromStdString(SRecord('1', 2, uint32_t(i), part)) + "\r\n";
    }
    hex += ":00000001FF\r\n";
    struct Case {
        const char* name;
        QByteArray content;
        bool asRecords;  // else the raw bytes of the file
    } cases[] = {
        {"data.hex", hex, true},  {"data.HEX", hex, true},  {"data.s19", s19, true},
        {"data.S15", s19, true},  {"data.mot", s19, true},  {"data.srec", s19, true},
        {"data.s28", s19, false}, {"data.bin", hex, false}, {"data.hexa", hex, false},
        {"data.dat", s19, false}, {"data", s19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetImages.DataAreaImage.fill(0x11);
        const QString path = Write(QString::fromLatin1(c.name), c.content);
        dialogs.ChooseFile(path);
        form->LoadOTPDataFile1->trigger();
        if (c.asRecords) {
            EXPECT_EQ(Otp(0, 0x200), data);
            EXPECT_EQ(Otp(0x200, 4096), Bytes(4096 - 0x200, 0xFF));
        } else {
            const Bytes raw(c.content.begin(), c.content.end());
            const size_t n = std::min<size_t>(raw.size(), 4096);
            EXPECT_EQ(Otp(0, n), Bytes(raw.begin(), raw.begin() + n));
            EXPECT_EQ(Otp(n, 4096), Bytes(4096 - n, 0xFF));
        }
        const QString lead = QStringLiteral("> Load OTP Data file of \"%1\" at ").arg(path);
        EXPECT_EQ(LogLines().filter(lead).size(), 1);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OptOtpFilesTest, OtpLoadLineAndLimits) {
    TargetImages.FlashImage.fill(0x22);   // lies right before the OTP image
    TargetImages.OptionBytes.fill(0x33);  // and this right after it
    QByteArray text;
    text += QByteArray::fromStdString(HexRecord(0, 0x0FF8, Bytes(16, 0xCC))) + "\r\n";
    text += QByteArray::fromStdString(HexRecord(0, 0x2000, Bytes(16, 0xDD))) + "\r\n";
    const QString path = Write(QStringLiteral("edge.hex"), text);
    dialogs.ChooseFile(path);
    form->LoadFileOTP->trigger();  // the pop-up menu item of the OTP view
    EXPECT_EQ(Otp(0xFF8, 4096), Bytes(8, 0xCC));
    EXPECT_EQ(Otp(0, 0xFF8), Bytes(0xFF8, 0xFF));
    EXPECT_EQ(TargetImages.OptionBytes[0], 0x33);
    EXPECT_EQ(TargetImages.FlashImage[kFlashImageSize - 1], 0x22);
    // "> Load OTP Data file of "<path>" at <short date>,<long time>", without a time prefix.
    ASSERT_FALSE(LogLines().isEmpty());
    const QString line = LogLines().first();
    const QString lead = QStringLiteral("> Load OTP Data file of \"%1\" at ").arg(path);
    ASSERT_TRUE(line.startsWith(lead)) << line.toStdString();
    EXPECT_TRUE(line.mid(lead.size()).startsWith(ShortDateStr() + QLatin1Char(',')))
        << line.toStdString();
}

TEST_F(OptOtpFilesTest, OtpCommandsRefusedOrCancelled) {
    TargetImages.DataAreaImage.fill(0x11);
    dialogs.CancelFile();
    form->LoadOTPDataFile1->trigger();
    EXPECT_EQ(Otp(0, 4096), Bytes(4096, 0x11));
    EXPECT_TRUE(LogLines().isEmpty());
    ChipParams.ChipSelected = 0;
    form->LoadOTPDataFile1->trigger();
    EXPECT_EQ(dialogs.Count(QStringLiteral("请先选择芯片型号！")), 1);
    EXPECT_EQ(dialogs.fileDialogsRun.size(), 1u);
    EXPECT_EQ(Otp(0, 4096), Bytes(4096, 0x11));
}

TEST_F(OptOtpFilesTest, OtpSaveWritesTheAreaInUse) {
    const Bytes data = Pattern(4096, 0x70);
    std::copy(data.begin(), data.end(), TargetImages.DataAreaImage.begin());
    ChipParams.ChipSelected = 0;  // no chip test for the save
    struct Case {
        uint16_t size;
        const char* name;
    } cases[] = {{512, "otp.bin"}, {4096, "otp4k.dat"}, {0, "none.bin"}, {5000, "over.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ChipParams.DataAreaSize = c.size;
        dialogs.ChooseFile(folder() + QString::fromLatin1(c.name), 2);
        form->SaveOTPDatatoFile1->trigger();
        const size_t n = std::min<size_t>(c.size, 4096);
        EXPECT_EQ(ReadFileBytes(folder() + QString::fromLatin1(c.name)),
                  Raw(Bytes(data.begin(), data.begin() + n)));
    }
    dialogs.CancelFile();
    form->SaveOTPDatatoFile1->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
}

// The saves write the format that the name's extension gives its loader: Intel HEX or
// S-records at the loaders' bases, raw bytes for any other name; each loads back to the
// bytes saved. The chosen filter entry plays no part.
TEST_F(OptOtpFilesTest, SavedFilesLoadBack) {
    const Bytes opt = Pattern(128, 0x31);
    const Bytes otp = Pattern(4096, 0x42);
    ChipParams.DataAreaSize = 512;
    // Heads of the files; empty: the raw bytes.
    const QByteArray optHex = ":020000041FFFDC\r\n:20F80000";  // above 64 KiB: a type-04 record
    const QByteArray optSRec = "S3251FFFF800";                 // above 16 MiB: S3 records
    const QByteArray otpHex = ":10000000";
    const QByteArray otpSRec = "S1230000";
    struct Case {
        const char* name;
        QByteArray optHead;
        QByteArray otpHead;
        bool optReads;  // else the option-byte loader takes no such file
    } cases[] = {
        {"f.hex", optHex, otpHex, true},    {"f.HEX", optHex, otpHex, true},
        {"f.s19", optSRec, otpSRec, true},  {"f.mot", optSRec, otpSRec, true},
        {"f.srec", optSRec, otpSRec, true}, {"f.bin", "", "", true},
        {"f.HEXA", optHex, "", true},       {"f.dat", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString optPath = folder() + QStringLiteral("opt_") + QLatin1String(c.name);
        const QString otpPath = folder() + QStringLiteral("otp_") + QLatin1String(c.name);
        std::copy(opt.begin(), opt.end(), TargetImages.OptionBytes.begin());
        std::copy(otp.begin(), otp.end(), TargetImages.DataAreaImage.begin());
        dialogs.ChooseFile(optPath, 1);
        form->SaveOptionByte1->trigger();
        dialogs.ChooseFile(otpPath, 1);
        form->SaveOTPDatatoFile1->trigger();
        const QByteArray optFile = ReadFileBytes(optPath);
        const QByteArray otpFile = ReadFileBytes(otpPath);
        if (c.optHead.isEmpty()) {
            EXPECT_EQ(optFile, Raw(opt));
        } else {
            EXPECT_TRUE(optFile.startsWith(c.optHead)) << optFile.left(40).toStdString();
        }
        if (c.otpHead.isEmpty()) {
            EXPECT_EQ(otpFile, Raw(Bytes(otp.begin(), otp.begin() + 512)));
        } else {
            EXPECT_TRUE(otpFile.startsWith(c.otpHead)) << otpFile.left(40).toStdString();
        }

        TargetImages.OptionBytes.fill(0x11);
        TargetImages.DataAreaImage.fill(0x11);
        dialogs.shown.clear();
        form->LoadOptionByteFile(optPath);
        EXPECT_EQ(Opt(0, 128), c.optReads ? opt : Bytes(128, 0x11));
        EXPECT_EQ(dialogs.shown.size(), c.optReads ? 0u : 1u);
        dialogs.ChooseFile(otpPath);
        form->LoadOTPDataFile1->trigger();
        EXPECT_EQ(Otp(0, 512), Bytes(otp.begin(), otp.begin() + 512));
        EXPECT_EQ(Otp(512, 4096), Bytes(4096 - 512, 0xFF));
    }
    // A chip without OTP area: a record file holds its end record alone.
    ChipParams.DataAreaSize = 0;
    for (const auto& [name, text] :
         {std::pair{"none.hex", ":00000001FF\r\n"}, std::pair{"none.mot", "S9030000FC\r\n"}}) {
        dialogs.ChooseFile(folder() + QLatin1String(name));
        form->SaveOTPDatatoFile1->trigger();
        EXPECT_EQ(ReadFileBytes(folder() + QLatin1String(name)), QByteArray(text));
    }
    EXPECT_TRUE(LogLines().filter(QStringLiteral("Error")).isEmpty());
}

// A file that stores no byte where its loader reads is refused with a box that names it:
// the option bytes and the OTP data stay as they were, and no line says the file loaded.
// One byte in the area is enough to load it.
TEST_F(OptOtpFilesTest, FilesWithoutDataForTheArea) {
    const auto hexAt = [](uint16_t upper, uint16_t offset, const Bytes& data) {
        return TextLines({HexRecord(0x04, 0, {uint8_t(upper >> 8), uint8_t(upper)}),
                          HexRecord(0, offset, data), ":00000001FF"});
    };
    const QByteArray appHex = TextLines({HexRecord(0, 0, Pattern(32)), ":00000001FF"});
    const QByteArray endOnly = ":00000001FF\r\n";
    constexpr uint32_t kNoWindow = 0xFFFFFFFF;
    constexpr uint32_t kWindow = 0x1FFFF800;  // a project's option-byte window
    struct Case {
        const char* what;
        bool otp;  // else the option bytes
        const char* name;
        QByteArray content;
        uint32_t optFileAddr;
        int loadedAt;  // the index of the one byte 0x5A loaded; -1: refused
    } cases[] = {
        {"application HEX", false, "app.hex", appHex, kNoWindow, -1},
        {"HEX for another base", false, "base.hex", hexAt(0x0800, 0xF800, Pattern(16)), kNoWindow,
         -1},
        {"S-records for another base", false, "base.s19",
         TextLines({SRecord('3', 4, 0x0800F800, Pattern(16))}), kNoWindow, -1},
        {"end record alone", false, "end.hex", endOnly, kNoWindow, -1},
        {"S-record header and end alone", false, "end.mot",
         TextLines({"S00600004844521B", "S9030000FC"}), kNoWindow, -1},
        {"empty raw file", false, "empty.bin", "", kNoWindow, -1},
        {"only past the 128 bytes in use", false, "high.hex", hexAt(0x1FFF, 0xF880, {1, 2}),
         kNoWindow, -1},
        {"one byte in use", false, "one.hex", hexAt(0x1FFF, 0xF87F, {0x5A}), kNoWindow, 127},
        {"one byte through the window", false, "win.hex", hexAt(0x1FFF, 0xF803, {0x5A}), kWindow,
         3},
        {"one raw byte", false, "one.bin", "\x5A", kNoWindow, 0},
        {"OTP: HEX for another base", true, "base.hex", hexAt(0x0800, 0xF800, Pattern(16)),
         kNoWindow, -1},
        {"OTP: HEX past the OTP image", true, "past.hex", hexAt(0, 0x1000, Pattern(16)), kNoWindow,
         -1},
        {"OTP: only option bytes", true, "opt.hex", hexAt(0x1FFF, 0xF800, Pattern(16)), kWindow,
         -1},
        {"OTP: end record alone", true, "end.hex", endOnly, kNoWindow, -1},
        {"OTP: empty raw file", true, "empty.dat", "", kNoWindow, -1},
        {"OTP: one byte", true, "one.s19", TextLines({SRecord('1', 2, 0xFFF, {0x5A})}), kNoWindow,
         0xFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipParams.OptFileAddr = c.optFileAddr;
        TargetImages.OptionBytes.fill(0x11);
        TargetImages.DataAreaImage.fill(0x22);
        ImageChecksums.OtpCrc = 0x1234;
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        const QString path = Write(QLatin1String(c.name), c.content);
        dialogs.ChooseFile(path);
        (c.otp ? form->LoadOTPDataFile1 : form->LoadOptionByteFile1)->trigger();
        const Bytes image = c.otp ? Otp(0, 4096) : Opt(0, 128);
        if (c.loadedAt >= 0) {
            Bytes want(image.size(), 0xFF);
            want[size_t(c.loadedAt)] = 0x5A;
            EXPECT_EQ(image, want);
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(LogLines().filter(QStringLiteral("> Load OTP Data file of")).size(),
                      c.otp ? 1 : 0);
            continue;
        }
        ExpectRefusedWithNothingChanged(
            (c.otp ? QStringLiteral("OTP数据文件\"%1\"中没有OTP数据范围内的数据，未加载！")
                   : QStringLiteral("选项字节文件\"%1\"中没有选项字节范围内的数据，未加载！"))
                .arg(QLatin1String(c.name)));
    }
}

// An OTP file must put data into the OTP data in use, the chip's or project's data area
// (at most the image); one that stores nothing there is refused and changes nothing, even
// when it fills the image beyond. A file that loads erases the whole image first, and the
// check values cover the area in use.
TEST_F(OptOtpFilesTest, OtpFilesNeedDataInTheAreaInUse) {
    const Bytes data = Pattern(16, 0x90);
    const auto hexAt = [](uint16_t offset, const Bytes& bytes) {
        return TextLines({HexRecord(0, offset, bytes), ":00000001FF"});
    };
    struct Case {
        const char* what;
        uint16_t dataAreaSize;
        const char* name;
        QByteArray content;
        int loadedAt;  // where the file's bytes lie in the image; -1: refused
        size_t count;  // how many
    } cases[] = {
        {"HEX past the 528 bytes in use", 528, "high.hex", hexAt(0x400, data), -1, 0},
        {"HEX right after them", 528, "next.hex", hexAt(0x210, data), -1, 0},
        {"S-records right after them", 528, "next.s19", TextLines({SRecord('1', 2, 0x210, data)}),
         -1, 0},
        {"HEX at 0", 528, "low.hex", hexAt(0, data), 0, 16},
        {"HEX whose first byte is the last in use", 528, "edge.hex", hexAt(0x20F, data), 0x20F, 16},
        {"raw file shorter than the area", 528, "short.bin", Raw(data), 0, 16},
        {"raw file longer than the area", 528, "long.bin", Raw(Pattern(1000, 0x90)), 0, 1000},
        {"no data area: HEX", 0, "none.hex", hexAt(0, data), -1, 0},
        {"no data area: raw", 0, "none.bin", Raw(data), -1, 0},
        {"the whole image in use", 4096, "top.hex", hexAt(0xFF0, data), 0xFF0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipParams.DataAreaSize = c.dataAreaSize;
        TargetImages.OptionBytes.fill(0x11);
        TargetImages.DataAreaImage.fill(0x22);
        ImageChecksums.OtpCrc = 0x1234;
        ImageChecksums.OtpSum16 = 0x5678;
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.ChooseFile(Write(QLatin1String(c.name), c.content));
        form->LoadOTPDataFile1->trigger();
        EXPECT_EQ(Opt(0, 256), Bytes(256, 0x11));
        if (c.loadedAt < 0) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Warning"));
            EXPECT_EQ(dialogs.shown[0].text,
                      QStringLiteral("OTP数据文件\"%1\"中没有OTP数据范围内的数据，未加载！")
                          .arg(QLatin1String(c.name)));
            EXPECT_EQ(Otp(0, 4096), Bytes(4096, 0x22));
            EXPECT_EQ(ImageChecksums.OtpCrc, 0x1234);
            EXPECT_EQ(ImageChecksums.OtpSum16, 0x5678);
            EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(QLatin1Char('\n')).toStdString();
            continue;
        }
        EXPECT_TRUE(dialogs.shown.empty());
        Bytes want(4096, 0xFF);
        const Bytes stored = Pattern(c.count, 0x90);  // data, or a longer raw file
        std::copy(stored.begin(), stored.end(), want.begin() + c.loadedAt);
        EXPECT_EQ(Otp(0, 4096), want);
        const uint16_t crc = CalcCrc16(want.data(), 0, c.dataAreaSize - 1u);
        EXPECT_EQ(ImageChecksums.OtpCrc, crc);
        EXPECT_EQ(LogLines().filter(QStringLiteral("> Load OTP Data file of")).size(), 1);
        EXPECT_EQ(LogTexts().count(QStringLiteral("OTP Data CRC  Sum = ") + Hex0x(crc, 4)), 1)
            << LogTexts().join(QLatin1Char('\n')).toStdString();
    }
}

// A raw option-byte file longer than the 128 option bytes in use, or a raw OTP data file
// longer than the OTP image, is refused with a box that names it and changes nothing. The
// length is what the file holds when read to its end: a pipe or a /proc file, whose size
// says 0, is read whole.
TEST_F(OptOtpFilesTest, RawFilesLongerThanTheirImage) {
    const QString procFile = QStringLiteral("/proc/self/status");  // far more than 128 bytes
    enum TSource { kPlain, kPipe, kProc };
    struct Case {
        const char* what;
        bool otp;  // else the option bytes
        TSource source;
        size_t size;  // of a plain file or a pipe
        bool loads;
    } cases[] = {
        {"128 option bytes", false, kPlain, 128, true},
        {"129 option bytes", false, kPlain, 129, false},
        {"the application's 8 KiB", false, kPlain, 0x2000, false},
        {"128 option bytes from a pipe", false, kPipe, 128, true},
        {"8 KiB from a pipe", false, kPipe, 0x2000, false},
        {"a /proc file", false, kProc, 0, false},
        {"4096 bytes of OTP data", true, kPlain, 4096, true},
        {"4097 bytes of OTP data", true, kPlain, 4097, false},
        {"5000 bytes of OTP data", true, kPlain, 5000, false},
        {"300 bytes of OTP data from a pipe", true, kPipe, 300, true},
        {"5000 bytes of OTP data from a pipe", true, kPipe, 5000, false},
    };
    std::list<TFedPipe> pipes;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray content = Raw(Pattern(c.size, 0x41));
        const QString path = folder() + QStringLiteral("f%1.bin").arg(made++);
        switch (c.source) {
            case kPlain:
                WriteFileBytes(path, content);
                break;
            case kPipe:
                ASSERT_TRUE(pipes.emplace_back(path, content).Made());
                break;
            case kProc:
                ASSERT_TRUE(QFile::link(procFile, path));
                break;
        }
        TargetImages.OptionBytes.fill(0x11);
        TargetImages.DataAreaImage.fill(0x22);
        ImageChecksums.OtpCrc = 0x1234;
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.ChooseFile(path);
        (c.otp ? form->LoadOTPDataFile1 : form->LoadOptionByteFile1)->trigger();
        const Bytes image = c.otp ? Otp(0, 4096) : Opt(0, 128);
        if (c.loads) {
            EXPECT_TRUE(dialogs.shown.empty());
            Bytes want(image.size(), 0xFF);
            std::copy(content.begin(), content.end(), want.begin());
            EXPECT_EQ(image, want);
            continue;
        }
        ExpectRefusedWithNothingChanged(
            (c.otp ? QStringLiteral("OTP数据文件\"%1\"的长度超出OTP数据范围，未加载！")
                   : QStringLiteral("选项字节文件\"%1\"的长度超出选项字节范围，未加载！"))
                .arg(QFileInfo(path).fileName()));
    }
}

// A file that cannot be read whole is told in the error box with its name and the reason,
// and changes neither image, not even by the erase fill; nor does Abort at a faulty record.
// The record files are read short too, not only raw ones. Neither failure logs the OTP load.
TEST_F(OptOtpFilesTest, FilesNotReadWhole) {
    const QString kernelFile = KernelFileThatReadsShort();
    const bool readsShort = !kernelFile.isEmpty();
    ASSERT_TRUE(!readsShort || QFile::link(kernelFile, folder() + QStringLiteral("short.bin")));
    for (const char* name : {"short.dat", "short.hex", "short.mot", "short.s19"}) {
        ASSERT_TRUE(!readsShort || QFile::link(kernelFile, folder() + QLatin1String(name)));
    }
    const Bytes data = Pattern(48, 0x55);
    const auto part = [&data](size_t i) { return Bytes(data.begin() + i, data.begin() + i + 16); };
    // Three records from Base; the second has a wrong checksum.
    const auto faulty = [&](uint16_t base, bool typeFour) {
        std::string bad = HexRecord(0, uint16_t(base + 16), part(16));
        bad.back() = bad.back() == '0' ? '1' : '0';
        QByteArray text;
        if (typeFour) text += QByteArray::fromStdString(HexRecord(0x04, 0, {0x1F, 0xFF})) + "\r\n";
        for (const std::string& line :
             {HexRecord(0, base, part(0)), bad, HexRecord(0, uint16_t(base + 32), part(32))}) {
            text += QByteArray::fromStdString(line) + "\r\n";
        }
        return text;
    };
    Write(QStringLiteral("faulty_opt.hex"), faulty(0xF800, true));
    Write(QStringLiteral("faulty_otp.hex"), faulty(0, false));

    struct Case {
        const char* what;
        bool otp;  // else the option bytes
        const char* name;
        const char* error;  // the error box begins so; null: Abort at the faulty record
        bool needsShortRead;
    } cases[] = {
        {"option bytes, short read", false, "short.bin", "Cannot read file", true},
        {"OTP data, short read", true, "short.bin", "Cannot read file", true},
        {"OTP data, short read of another name", true, "short.dat", "Cannot read file", true},
        {"option bytes, HEX read short", false, "short.hex", "Cannot read file", true},
        {"option bytes, S-records read short", false, "short.mot", "Cannot read file", true},
        {"OTP data, HEX read short", true, "short.hex", "Cannot read file", true},
        {"OTP data, S-records read short", true, "short.s19", "Cannot read file", true},
        {"option bytes, missing raw file", false, "missing.bin", "Cannot open file", false},
        {"OTP data, missing raw file", true, "missing.dat", "Cannot open file", false},
        {"option bytes, missing record file", false, "missing.mot", "Cannot open file", false},
        {"OTP data, missing record file", true, "missing.hex", "Cannot open file", false},
        {"option bytes, Abort", false, "faulty_opt.hex", nullptr, false},
        {"OTP data, Abort", true, "faulty_otp.hex", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsShortRead && !readsShort) continue;
        TargetImages.OptionBytes.fill(0x11);
        TargetImages.DataAreaImage.fill(0x22);
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.answers = {false};  // Abort
        const QString path = folder() + QLatin1String(c.name);
        dialogs.ChooseFile(path);
        (c.otp ? form->LoadOTPDataFile1 : form->LoadOptionByteFile1)->trigger();
        const Bytes image = c.otp ? Otp(0, 4096) : Opt(0, 256);
        const Bytes other = c.otp ? Opt(0, 256) : Otp(0, 4096);
        EXPECT_EQ(other, Bytes(other.size(), c.otp ? 0x11 : 0x22));
        EXPECT_TRUE(LogLines().filter(QStringLiteral("> Load OTP Data file of")).isEmpty());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        if (c.error) {
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
            EXPECT_TRUE(dialogs.shown[0].text.startsWith(
                QStringLiteral("%1 \"%2\": ").arg(QLatin1String(c.error), path)))
                << dialogs.shown[0].text.toStdString();
            EXPECT_EQ(image, Bytes(image.size(), c.otp ? 0x22 : 0x11));
            continue;
        }
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("OkAbort"));
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("Line %1 Data Error : 4.").arg(c.otp ? 2 : 3));
        EXPECT_EQ(image, Bytes(image.size(), c.otp ? 0x22 : 0x11));
        // Only the record error's line is logged.
        EXPECT_EQ(LogTexts(), QStringList{dialogs.shown[0].text});
    }
    if (!readsShort) GTEST_SKIP() << "no kernel file that reads short here";
}

}  // namespace
