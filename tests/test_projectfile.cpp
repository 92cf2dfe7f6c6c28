// The project file: its layout as written, the text fields and the kind byte, the codes
// of damaged, cut and foreign files, the sizes no file of this program has, and that a
// refused file changes nothing.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "ProjectTestUtil.h"
#include "platform/Errors.h"
#include "platform/LogMemo.h"
#include "support/QtPrinters.h"
#include "support/ScriptedDialogs.h"
#include "target/ConfigRecord.h"
#include "target/MainFormApi.h"
#include "target/ObjectFiles.h"
#include "target/ProjectFile.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

using namespace prjtest;

namespace {

const QString kCorrupted = QStringLiteral("Project File Data Has Been Corrupted!");
const QString kNotProject = QStringLiteral("Not Valid Quorel Project File");
const QString kSuccess = QStringLiteral("Project File Open Success!");

// The two texts the writer takes from the main window.
class FakeForm : public TMainFormApi {
  public:
    QString chip = QStringLiteral("HC32L136K8TA");
    QString product = QStringLiteral("blinky.hex");
    void FillHexViewer(uint32_t, uint32_t) override {}
    void RedrawHexRows(uint32_t) override {}
    void FillDataView() override {}
    void ShowOtpData() override {}
    void ShowImageChecksums(uint32_t, uint32_t) override {}
    void ShowLoadedImage() override {}
    void AdvanceSerialNumbers(uint8_t, const TSlotSerial&) override {}
    QString SerialValueText(uint32_t) const override { return {}; }
    QComboBox* PortList() override { return nullptr; }
    QLabel* InfoPanelLabel() override { return nullptr; }
    void SetStatusPanel(int, const QString&) override {}
    QString ChipFieldText() const override { return chip; }
    QString ProductText() const override { return product; }
};

uint8_t Pattern(uint32_t i) {
    return static_cast<uint8_t>(i * 7 + (i >> 10) + 3);
}

}  // namespace

class PrjFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedRecords(true);
        AppContext.TavrinKVQxFRM = &form;
        AppContext.LogMemo = &log;
        SeedRandom(20240611);
    }
    void TearDown() override { ResetSharedRecords(true); }

    // A chip of kb KiB with otp bytes of OTP data (none when 0), and settings that differ
    // from the program-start values.
    void SetProject(uint16_t kb, uint16_t otp) {
        TChipParams& c = ChipParams;
        c.ChipName = form.chip;
        c.ProgTypeCode = 0x1C;
        c.ChipSeriesCode = 0x10;
        c.ChipModelIndex = 9;
        c.DevKind = 4;
        c.FlashSizeKB = kb;
        c.ProgSizeKB = kb;
        c.DataAreaSize = otp;
        c.ChipHasOtp = otp ? 0x80 : 0;
        c.FlashStartAddr = 0;
        c.DataAreaStartAddr = 0x0C00;
        c.OptFileAddr = 0x00100C00;
        for (uint32_t i = 0; i < uint32_t{kb} * 1024; ++i) TargetImages.FlashImage[i] = Pattern(i);
        for (uint32_t i = 0; i < otp; ++i) TargetImages.DataAreaImage[i] = Pattern(i + 77);
        for (uint32_t i = 0; i < 128; ++i) TargetImages.OptionBytes[i] = uint8_t(0xC0 + i);
        ProductionSettings.SerialValue = {0, 0x11111111, 0x22222222, 0x33333333, 0x44444444};
        ProductionSettings.SerialViewFlags = 0x05;
        ProductionSettings.CountLimit = 777;
        ImageChecksums = {0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0xA987, 0, 0};
    }

    // Other values in every record a load could touch.
    static void Disturb() {
        ChipParams.ChipName = QStringLiteral("HC32F005C6UA");
        ChipParams.ProgTypeCode = 0x1C;
        ChipParams.FlashSizeKB = 32;
        ChipParams.DataAreaSize = 16;
        ChipParams.DevKind = 4;
        ChipParams.ChipSelected = 1;
        ProductionSettings.SerialValue = {0, 1, 2, 3, 4};
        ProductionSettings.SerialViewFlags = 0;
        ProjectInfo.ObjFileName = QStringLiteral("before.hex");
        ImageChecksums = {1, 2, 3, 4, 5, 6, 7, 8};
        TargetImages.FlashImage.fill(0x5A);
        TargetImages.DataAreaImage.fill(0x6B);
        TargetImages.CfgBlock.fill(0x7C);
        TargetImages.ImageLoaded = 1;
    }

    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QByteArray Save(uint16_t kb, uint16_t otp) {
        SetProject(kb, otp);
        SaveProjectFile(Path(QStringLiteral("p.tvj")), ChipParams.ProgTypeCode);
        return ReadFile(Path(QStringLiteral("p.tvj")));
    }

    uint8_t Load(const QByteArray& bytes) {
        EXPECT_TRUE(WriteFile(Path(QStringLiteral("in.tvj")), bytes));
        return LoadProjectFile(Path(QStringLiteral("in.tvj")));
    }

    // Loads a file that must be refused: the code, its message, and nothing changed.
    void ExpectRefused(const QByteArray& bytes, uint8_t code, const QString& message) {
        Disturb();
        const QStringList before = Fingerprint();
        dialogs.shown.clear();
        EXPECT_EQ(Load(bytes), code);
        EXPECT_EQ(dialogs.Texts(), QStringList{message});
        EXPECT_EQ(Fingerprint(), before);
    }

    FakeForm form;
    TMemo log;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(PrjFileTest, LayoutOfA128KiBChipWithoutOtp) {
    const QByteArray b = Save(128, 0);
    const Layout l{128, 0};
    ASSERT_EQ(uint32_t(b.size()), l.FileSize());
    EXPECT_EQ(l.EepTag(), 3435u + 1025u * 128u);

    EXPECT_EQ(b.left(6), QByteArray("Quorel"));
    EXPECT_EQ(U8(b, 6), 1);
    EXPECT_EQ(U8(b, 7), 0x1C);
    EXPECT_EQ(U32(b, 244), 0x22222222u);
    EXPECT_EQ(U32(b, 252), 0x44444444u);
    EXPECT_EQ(U8(b, 256), 0x05);
    EXPECT_EQ(U32(b, 258), 128u * 1024u);
    EXPECT_EQ(U32(b, 284), 0x0C00u);
    EXPECT_EQ(U32(b, 306), 0x2345u);  // FlashSum16 first, then FlashCrc
    EXPECT_EQ(U32(b, 310), 0x1234u);
    for (uint32_t at : {92u, 200u, 264u, 292u, 304u, 330u, 353u}) EXPECT_EQ(U8(b, at), 0) << at;

    const char* tags[] = {"CFG", "MFM", "EEP"};
    const uint32_t tagAt[] = {l.CfgTag(), l.MfmTag(), l.EepTag()};
    const uint8_t masks[] = {0x13, 0x27, 0x39};
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(U8(b, tagAt[t] + i), uint8_t(tags[t][i] ^ masks[t])) << tags[t];
        }
    }
    EXPECT_EQ(U16(b, l.EepTag() + 3), 0);  // count 0, no salt
    EXPECT_EQ(U32(b, l.SumAt()), ByteSum(b, l.SumAt()));

    // The sections decode with the stored key and salts: the record, then the image.
    const std::vector<uint8_t> cfg = DecodeSection(b, l.CfgSalt(), 1024, false);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(cfg.data()), 4), QByteArray("ZWLP"));
    EXPECT_EQ(cfg[0x1FC] | (cfg[0x1FD] << 8), CalcCrc16(cfg.data(), 0, 0x1FB));
    const std::vector<uint8_t> mfm = DecodeSection(b, l.MfmSalt(), 128 * 1024, true);
    EXPECT_TRUE(std::equal(mfm.begin(), mfm.end(), TargetImages.FlashImage.begin()));
}

TEST_F(PrjFileTest, SaltsOfTheFlashAndOtpSections) {
    struct Case {
        uint16_t kb;
        uint16_t n;
        uint32_t eepLength;
    };
    // K + 1 salts in the flash section; an OTP section of N bytes has a salt after every
    // 1024th, also when no byte follows it.
    const Case cases[] = {{1, 528, 534}, {2, 1024, 1031}, {3, 1025, 1032}, {4, 4096, 4106}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const QByteArray b = Save(c.kb, c.n);
        const Layout l{c.kb, c.n};
        EXPECT_EQ(l.EepLength(), c.eepLength);
        ASSERT_EQ(uint32_t(b.size()), l.FileSize());
        EXPECT_EQ(U16(b, l.EepTag() + 3), c.n);
        const std::vector<uint8_t> mfm = DecodeSection(b, l.MfmSalt(), c.kb * 1024u, true);
        EXPECT_TRUE(std::equal(mfm.begin(), mfm.end(), TargetImages.FlashImage.begin()));
        const std::vector<uint8_t> otp = DecodeSection(b, l.EepTag() + 5, c.n, true);
        EXPECT_TRUE(std::equal(otp.begin(), otp.end(), TargetImages.DataAreaImage.begin()));
        EXPECT_EQ(U32(b, l.SumAt()), ByteSum(b, l.SumAt()));
    }
}

TEST_F(PrjFileTest, EditionNames) {
    struct Case {
        uint8_t code;
        const char* name;
    };
    const Case cases[] = {{28, "Tavrin410XXX"}, {0, "Tavrin410XXX"}, {255, "Tavrin410XXX"},
                          {27, "Tavrin410QL"},  {43, "Tavrin410QL"}, {59, "Tavrin410UQL"},
                          {15, "Tavrin410KN"},  {31, "Tavrin410KN"}, {35, "Tavrin410IH"},
                          {45, "Tavrin410IH"},  {3, "Tavrin410QE"},  {61, "Tavrin410JUT"},
                          {11, "Tavrin410VR4"}, {16, "Tavrin410JA"}, {17, "Tavrin410XXX"}};
    for (const Case& c : cases) EXPECT_EQ(GetEditionName(c.code), QLatin1String(c.name)) << +c.code;

    // This program's own type code writes "Tavrin410XXX", masked, then zero bytes.
    const QByteArray b = Save(1, 0);
    QByteArray edition;
    for (int i = 0; i < 16; ++i) {
        edition += U8(b, 8 + i) == 0 ? '\0' : char(U8(b, 8 + i) ^ PrjTextMask);
    }
    EXPECT_EQ(edition, QByteArray("Tavrin410XXX\0\0\0\0", 16));
}

TEST_F(PrjFileTest, TextFieldsOfTheHeader) {
    struct Case {
        QString chip;
        QString product;
        QString chipBack;
        QString productBack;
    };
    const QString sixty =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUV.hex");
    const Case cases[] = {
        {QStringLiteral("HC32F460PETB"), QStringLiteral("app.hex"), QStringLiteral("HC32F460PETB"),
         QStringLiteral("app.hex")},
        {QStringLiteral("HC32F460PETB"), sixty.left(60), QStringLiteral("HC32F460PETB"),
         sixty.left(48)},
        {QStringLiteral("HC32L136K8TA"), QString(), QStringLiteral("HC32L136K8TA"), QString()},
        // A character equal to the mask is stored as zero and ends the text.
        {QStringLiteral("HC32\x1F"
                        "F460"),
         QStringLiteral("ab\x1F"
                        "cd.hex"),
         QStringLiteral("HC32"), QStringLiteral("ab")},
        // A name longer than the field keeps its first 20 characters.
        {QStringLiteral("HC32F460PETB-0123456789"), QStringLiteral("固件.hex"),
         QStringLiteral("HC32F460PETB-0123456"), QStringLiteral("固件.hex")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip.toStdString());
        form.chip = c.chip;
        form.product = c.product;
        const QByteArray b = Save(1, 0);
        Disturb();
        EXPECT_EQ(Load(b), PrjOk);
        EXPECT_EQ(ChipParams.ChipName, c.chipBack);
        EXPECT_EQ(ProjectInfo.ObjFileName, c.productBack);
    }

    // "HC32F460PETB": 12 masked bytes and 8 zero bytes.
    form.chip = QStringLiteral("HC32F460PETB");
    const QByteArray b = Save(1, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(U8(b, 24 + i), uint8_t("HC32F460PETB"[i] ^ 0x1F));
    for (int i = 12; i < 20; ++i) EXPECT_EQ(U8(b, 24 + i), 0);
}

TEST_F(PrjFileTest, KindByte) {
    QByteArray b = Save(1, 16);
    EXPECT_EQ(U8(b, kPrjKindByteAt), 0x84);
    EXPECT_EQ(ChipParams.DevKind, 4);  // writing changes neither field
    EXPECT_EQ(ChipParams.ChipHasOtp, 0x80);
    Disturb();
    ASSERT_EQ(Load(b), PrjOk);
    EXPECT_EQ(ChipParams.DevKind, 4);
    EXPECT_EQ(ChipParams.ChipHasOtp, 0x80);

    b[kPrjKindByteAt] = char(0x7F);
    Reseal(b, Layout{1, 16}.SumAt());
    ASSERT_EQ(Load(b), PrjOk);
    EXPECT_EQ(ChipParams.DevKind, 15);
    EXPECT_EQ(ChipParams.ChipHasOtp, 0);
}

TEST_F(PrjFileTest, GoodFileFillsEveryFieldAndKeepsTheImageBeyondIt) {
    const QByteArray b = Save(2, 40);
    ResetSharedRecords();
    TargetImages.FlashImage.fill(0xEE);
    ASSERT_EQ(Load(b), PrjOk);
    EXPECT_EQ(dialogs.LastText(), kSuccess);

    EXPECT_EQ(ChipParams.ProgTypeCode, 0x1C);
    EXPECT_EQ(ChipParams.ChipName, QStringLiteral("HC32L136K8TA"));
    EXPECT_EQ(ProjectInfo.ObjFileName, QStringLiteral("blinky.hex"));
    EXPECT_EQ(ProductionSettings.SerialValue[1], 0u);  // the first comes from the record
    EXPECT_EQ(ProductionSettings.SerialValue[2], 0x22222222u);
    EXPECT_EQ(ProductionSettings.SerialValue[4], 0x44444444u);
    EXPECT_EQ(ProductionSettings.SerialViewFlags, 0x05);
    EXPECT_EQ(ProductionSettings.CountLimit, 0u);  // the header's copy is not taken
    EXPECT_EQ(ChipParams.FlashSizeKB, 2);
    EXPECT_EQ(ChipParams.DataAreaSize, 40);
    EXPECT_EQ(ChipParams.DataAreaStartAddr, 0x0C00u);
    EXPECT_EQ(ChipParams.OptFileAddr, 0x00100C00u);
    EXPECT_EQ(ImageChecksums.FlashCrc, 0x1234);
    EXPECT_EQ(ImageChecksums.FlashSum16, 0x2345);
    EXPECT_EQ(ImageChecksums.OtpCrc, 0x3456);
    EXPECT_EQ(ImageChecksums.OtpSum16, 0x4567);
    EXPECT_EQ(ImageChecksums.OptSum, 0x5678);
    EXPECT_EQ(ImageChecksums.OptSumInv, 0xA987);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(TargetImages.CfgBlock.data()), 4),
              QByteArray("ZWLP"));
    for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(TargetImages.FlashImage[i], Pattern(i)) << i;
    EXPECT_EQ(TargetImages.FlashImage[2048], 0xEE);
    EXPECT_EQ(TargetImages.FlashImage[kFlashImageSize - 1], 0xEE);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(PrjOtpStageBytes()[i], Pattern(i + 77));
}

TEST_F(PrjFileTest, SingleByteDamage) {
    const Layout l{3, 528};
    const QByteArray good = Save(l.K, l.N);
    struct Case {
        const char* what;
        uint32_t at;
        uint8_t code;
    };
    const Case cases[] = {
        {"signature", 0, PrjBadSignature},
        {"version", 6, PrjBadSum},
        {"chip name", 26, PrjBadSum},
        {"a zero byte of the header", 100, PrjBadSum},
        {"the header's count limit", 157, PrjBadSum},
        {"serial value", 250, PrjBadSum},
        {"checksum field", 323, PrjBadSum},
        {"key block", kPrjKeyAt + 17, PrjBadSum},
        {"unused key byte", kPrjKeyAt + 2000, PrjBadSum},
        {"CFG salt", l.CfgSalt(), PrjBadSum},
        {"CFG filler", l.CfgSalt() + 900, PrjBadSum},
        {"MFM first salt", l.MfmSalt(), PrjBadSum},
        {"MFM renewed salt", l.MfmSalt() + 1025, PrjBadSum},
        {"MFM last salt", l.EepTag() - 1, PrjBadSum},
        {"MFM data", l.MfmSalt() + 2000, PrjBadSum},
        {"EEP salt", l.EepTag() + 5, PrjBadSum},
        {"EEP data", l.EepTag() + 6 + 527, PrjBadSum},
        {"stored sum", l.SumAt() + 3, PrjBadSum},
        // A damaged tag: the next tags are read from the bytes right behind it, which do
        // not match either, so the code is the EEP one.
        {"CFG tag", l.CfgTag(), PrjBadEepTag},
        {"MFM tag", l.MfmTag() + 2, PrjBadEepTag},
        {"EEP tag", l.EepTag() + 1, PrjBadEepTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        b[c.at] = char(U8(b, c.at) ^ 0x40);
        ExpectRefused(b, c.code, c.code == PrjBadSignature ? kNotProject : kCorrupted);
    }
}

TEST_F(PrjFileTest, SectionBehindAFailedTagIsNotRead) {
    // With the failed section's body removed the later tags line up again, so the code is
    // the failed section's own: its salt and data were not read.
    const Layout l{2, 100};
    const QByteArray good = Save(l.K, l.N);
    struct Case {
        const char* what;
        uint32_t tagAt;
        uint32_t bodyLength;
        uint8_t code;
    };
    const Case cases[] = {
        {"CFG", l.CfgTag(), 1 + 1024, PrjBadCfgTag},
        {"MFM", l.MfmTag(), 1 + 1025 * 2, PrjBadMfmTag},
        {"EEP", l.EepTag(), 2 + 1 + 100, PrjBadEepTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        b[c.tagAt] = 'x';
        b.remove(c.tagAt + 3, c.bodyLength);
        ExpectRefused(b, c.code, kCorrupted);
    }
}

TEST_F(PrjFileTest, ClosingBytesAreNeverRead) {
    const Layout l{1, 0};
    const QByteArray good = Save(1, 0);
    for (uint32_t keep : {l.SumAt() + 4, l.SumAt() + 5, l.FileSize() - 1}) {
        SCOPED_TRACE(keep);
        Disturb();
        EXPECT_EQ(Load(good.left(keep)), PrjOk);
        EXPECT_EQ(ChipParams.ChipName, QStringLiteral("HC32L136K8TA"));
    }
    QByteArray changed = good;
    changed[l.SumAt() + 100] = char(U8(changed, l.SumAt() + 100) ^ 0xFF);
    EXPECT_EQ(Load(changed), PrjOk);

    // Cut before the closing bytes, the missing bytes read as 0: the sum fails, or a tag
    // of zero bytes does, or the flash length of 0.
    struct Cut {
        uint32_t keep;
        uint8_t code;
    };
    const Cut cuts[] = {{l.SumAt() + 2, PrjBadSum},
                        {l.EepTag() + 4, PrjBadSum},
                        {l.MfmTag() + 100, PrjBadEepTag},
                        {l.MfmTag() + 1, PrjBadEepTag},
                        {l.CfgTag() + 1, PrjBadEepTag},
                        {kPrjKeyAt, PrjBadEepTag},
                        {kPrjFlashBytesAt, PrjBadFlashLength},
                        {6, PrjBadFlashLength}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.keep);
        ExpectRefused(good.left(c.keep), c.code, kCorrupted);
    }
}

TEST_F(PrjFileTest, ForeignFilesAreNotProjects) {
    const QByteArray good = Save(1, 0);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("Quore"),
        QByteArray(":020000040000FA\r\n:00000001FF\r\n"),
        QByteArray("quorel") + good.mid(6),
        QByteArray("Quo\0el", 6) + good.mid(6),
    };
    for (const QByteArray& b : cases) {
        SCOPED_TRACE(b.left(16).toStdString());
        ExpectRefused(b, PrjBadSignature, kNotProject);
    }
}

TEST_F(PrjFileTest, VersionByteIsNotTested) {
    const Layout l{1, 0};
    QByteArray b = Save(1, 0);
    b[6] = 2;
    Reseal(b, l.SumAt());
    Disturb();
    EXPECT_EQ(Load(b), PrjOk);
    EXPECT_EQ(dialogs.LastText(), kSuccess);
}

TEST_F(PrjFileTest, SizesNoFileOfThisProgramHasAreRefused) {
    const Layout l{1, 64};
    const QByteArray good = Save(l.K, l.N);
    auto header32 = [&](uint32_t at, uint32_t v) {
        QByteArray b = good;
        Put32(b, at, v);
        Reseal(b, l.SumAt());
        return b;
    };
    auto header16 = [&](uint32_t at, uint16_t v) {
        QByteArray b = good;
        Put16(b, at, v);
        Reseal(b, l.SumAt());
        return b;
    };
    // The record's data area size, inside the encoded CFG section.
    std::vector<uint8_t> cfg = DecodeSection(good, l.CfgSalt(), 1024, false);
    cfg[0x1E] = 0x01;
    cfg[0x1F] = 0x10;  // 4097
    QByteArray recordSize = good;
    EncodeSection(recordSize, l.CfgSalt(), cfg, false);
    Reseal(recordSize, l.SumAt());

    struct Case {
        const char* what;
        QByteArray bytes;
        uint8_t code;
    };
    const Case cases[] = {
        {"flash length 0", header32(kPrjFlashBytesAt, 0), PrjBadFlashLength},
        {"flash length above 4 MiB", header32(kPrjFlashBytesAt, 0x400400), PrjBadFlashLength},
        {"flash length of no whole KiB", header32(kPrjFlashBytesAt, 1000), PrjBadFlashLength},
        {"flash length 0xFFFFFFFF", header32(kPrjFlashBytesAt, 0xFFFFFFFF), PrjBadFlashLength},
        {"data area size 4097", header16(kPrjDataAreaSizeAt, 4097), PrjBadOtpSize},
        {"OTP count 4097", header16(l.EepTag() + 3, 4097), PrjBadOtpSize},
        {"OTP count 0xFFFF", header16(l.EepTag() + 3, 0xFFFF), PrjBadOtpSize},
        {"record data area size 4097", recordSize, PrjBadOtpSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.bytes, c.code, kCorrupted);
    }
}

TEST_F(PrjFileTest, LargestSizesLoad) {
    const QByteArray b = Save(4096, 4096);
    Disturb();
    ASSERT_EQ(Load(b), PrjOk);
    EXPECT_EQ(ChipParams.FlashSizeKB, 4096);
    EXPECT_EQ(TargetImages.FlashImage[kFlashImageSize - 1], Pattern(kFlashImageSize - 1));
    EXPECT_EQ(PrjOtpStageBytes()[4095], Pattern(4095 + 77));
}

TEST_F(PrjFileTest, InputAndOutputErrors) {
    EXPECT_THROW(LoadProjectFile(Path(QStringLiteral("missing.tvj"))), EInOutError);
    SetProject(1, 0);
    EXPECT_THROW(SaveProjectFile(Path(QStringLiteral("no/such/folder/p.tvj")), 0x1C), EInOutError);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(log.LineCount(), 0);
}

TEST_F(PrjFileTest, SaveEndsWithMessageAndLogLine) {
    Save(1, 0);
    const QString text = QStringLiteral("Created Project File : ") + Path(QStringLiteral("p.tvj"));
    EXPECT_EQ(dialogs.Texts(), QStringList{text});
    ASSERT_EQ(log.LineCount(), 1);
    EXPECT_TRUE(log.Line(0).startsWith(QStringLiteral("> ")));
    EXPECT_TRUE(log.Line(0).endsWith(QStringLiteral(" ") + text));
}

// Seeded mutations, cuts and random bytes: the reader never crashes or writes outside its
// buffers (run under the sanitizers), answers with one of its codes, and a refused file
// leaves every record as it was.
TEST_F(PrjFileTest, RandomInputs) {
    const QByteArray small = Save(4, 0);
    const QByteArray withOtp = Save(2, 1100);
    const uint32_t sizeFields[] = {kPrjFlashBytesAt, kPrjDataAreaSizeAt,
                                   Layout{2, 1100}.EepTag() + 3};
    std::mt19937 rng(7);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };

    for (int round = 0; round < 240; ++round) {
        SCOPED_TRACE(round);
        QByteArray b = pick(2) ? small : withOtp;
        switch (round % 4) {
            case 0:  // a few bytes changed, mostly behind the signature
                for (uint32_t k = 0, n = 1 + pick(6); k < n; ++k) {
                    const uint32_t at = pick(10) ? 6 + pick(uint32_t(b.size()) - 6) : pick(6);
                    b[at] = char(rng());
                }
                break;
            case 1:  // cut anywhere
                b.truncate(pick(uint32_t(b.size())));
                break;
            case 2:  // random bytes, half of them behind a signature
                b = QByteArray(pick(6000), '\0');
                for (char& c : b) c = char(rng());
                if (pick(2)) b.prepend("Quorel");
                break;
            default:  // a size field set to anything, the sum made good again
                b = withOtp;
                Put32(b, sizeFields[pick(3)], rng());
                Reseal(b, Layout{2, 1100}.SumAt());
                break;
        }
        Disturb();
        const QStringList before = Fingerprint();
        const uint8_t code = Load(b);
        const uint8_t codes[] = {PrjOk,        PrjBadSignature, PrjBadCfgTag,
                                 PrjBadMfmTag, PrjBadEepTag,    PrjBadSum};
        EXPECT_NE(std::find(std::begin(codes), std::end(codes), code), std::end(codes)) << +code;
        if (code != PrjOk) {
            EXPECT_EQ(Fingerprint(), before);
        }
    }
}
