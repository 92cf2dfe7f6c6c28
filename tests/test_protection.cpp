// Option bytes and read protection: the protection dialog, the rules applied before
// every command, the protection words of an HC32F460 image, the option-byte sum and the
// security code texts.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "ObjFileTestUtil.h"
#include "platform/LogMemo.h"
#include "platform/RadioGroup.h"
#include "support/MainFixture.h"
#include "target/ProjectFile.h"
#include "target/SharedRecords.h"

namespace {

const QString kDefaultCode = QStringLiteral("3C 0D 71 A4 E9 26 8B 50 D7 1F 62 B8");
const Bytes kDefaultCodeBytes = {0x3C, 0x0D, 0x71, 0xA4, 0xE9, 0x26,
                                 0x8B, 0x50, 0xD7, 0x1F, 0x62, 0xB8};
const Bytes kLevel1 = {0x11, 0x11, 0x5A, 0x5A};
const Bytes kLevel2 = {0x22, 0x22, 0x5A, 0x5A};
const Bytes kEncrypt = {0x33, 0x33, 0x5A, 0x5A};

Bytes OptionBytes(int from, int to) {
    return Bytes(TargetImages.OptionBytes.begin() + from, TargetImages.OptionBytes.begin() + to);
}
Bytes Filled(int count, uint8_t value) {
    return Bytes(count, value);
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A recognisable option-byte image: byte i = i XOR 0xA5.
void PatternOptionBytes() {
    for (int i = 0; i < 256; ++i) TargetImages.OptionBytes[i] = uint8_t(i ^ 0xA5);
}
Bytes Pattern(int from, int to) {
    Bytes b;
    for (int i = from; i < to; ++i) b.push_back(uint8_t(i ^ 0xA5));
    return b;
}

}  // namespace

class ProtectionTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        // Keep the user's own settings out of the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrin410KVQ"),
                  QStringLiteral("Tavrin410KVQ"))
            .remove(kSecurityCodeSettingKey);
    }

    // An HC32F4 model as the chip dialog leaves it.
    void ChooseF460() {
        dialogs.forms.push_back([](QDialog&) {
            THC32xChipSelFm& d = *HC32xChipSelFm;
            d.ListBoxSeries->setCurrentRow(4);
            d.ListBoxChips->setCurrentRow(3);
            d.BitBtnOK->click();
        });
        form->DevButtonClick();
        ASSERT_EQ(ChipParams.ChipName, QStringLiteral("HC32F460PETB"));
    }

    THC32xOptSetFrm& Dialog() { return *HC32xOptSetFrm; }

    // The protection button with a level, encryption and code confirmed by OK. A null
    // code keeps the text that the level brought.
    void Confirm(int level, bool encrypt, const char* code = nullptr) {
        dialogs.forms.push_back([=, this](QDialog&) {
            Dialog().RadioGroupROP->SetItemIndex(level);
            Dialog().ChkBoxEnCryp->setChecked(encrypt);
            if (code) Dialog().EditSecuKey->setText(QString::fromLatin1(code));
            Dialog().BitBtnOK->click();
        });
        form->ButtonOpt->click();
    }

    // An Intel HEX file of these records in the test's folder.
    QString HexFile(const char* name, std::initializer_list<std::string> records) const {
        const QString path = folder() + QString::fromLatin1(name);
        WriteFileBytes(path, TextLines(records));
        return path;
    }

    // The log lines that speak of protection.
    QStringList ProtectionLines() const { return LogTexts().filter(QStringLiteral("保护")); }

  private:
    QTemporaryDir settingsDir_;
};

TEST_F(ProtectionTest, LevelOneWithEncryptionAndTheDefaultCode) {
    StartUp();
    ChooseF460();
    ASSERT_FALSE(form->ButtonOpt->isHidden());
    Confirm(1, true);
    EXPECT_EQ(OptionBytes(0, 4), kLevel1);
    EXPECT_EQ(OptionBytes(4, 28), Filled(24, 0xFF));
    EXPECT_EQ(OptionBytes(28, 40), kDefaultCodeBytes);
    EXPECT_EQ(OptionBytes(40, 48), Filled(8, 0xFF));
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0x81);
    EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x30, 0x30);
    // The security code is a secret of the line: never in the log.
    for (const QString& line : LogLines()) EXPECT_FALSE(line.contains(QStringLiteral("3C 0D")));

    // Before the next command the level's marker stays and bytes 16..27 are 0xFF.
    CtrlSettings.ReadProtectEnabled = 0;
    ApplyProtectOption();
    EXPECT_EQ(OptionBytes(0, 4), kLevel1);
    EXPECT_EQ(OptionBytes(16, 28), Filled(12, 0xFF));
    EXPECT_EQ(OptionBytes(28, 40), kDefaultCodeBytes);
}

TEST_F(ProtectionTest, LevelTwoDropsTheCodeBeforeTheCommand) {
    StartUp();
    ChooseF460();
    Confirm(2, false, "01 02 03 04 05 06 07 08 09 0A 0B 0C");
    EXPECT_EQ(OptionBytes(4, 8), kLevel2);
    EXPECT_EQ(OptionBytes(8, 12), kEncrypt);
    EXPECT_EQ(OptionBytes(28, 40), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(CtrlSettings.ProtectFlags, 2);
    ApplyProtectOption();
    EXPECT_EQ(OptionBytes(16, 28), Filled(12, 0x00));
    EXPECT_EQ(OptionBytes(28, 40), Filled(12, 0xFF));
    EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x30, 0x10);
}

TEST_F(ProtectionTest, LevelZeroWithoutEncryption) {
    StartUp();
    ChooseF460();
    CtrlSettings.CtrlFlags2 = 0x30;
    PatternOptionBytes();
    Confirm(0, false, "AA BB");
    EXPECT_EQ(OptionBytes(0, 8), Filled(8, 0xFF));
    EXPECT_EQ(OptionBytes(8, 12), kEncrypt);
    EXPECT_EQ(OptionBytes(12, 28), Filled(16, 0xFF));
    EXPECT_EQ(OptionBytes(28, 30), Bytes({0xAA, 0xBB}));
    EXPECT_EQ(OptionBytes(30, 48), Filled(18, 0xFF));
    EXPECT_EQ(OptionBytes(48, 256), Pattern(48, 256));  // beyond the dialog's bytes
    EXPECT_EQ(CtrlSettings.CtrlFlags2, 0);
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
}

TEST_F(ProtectionTest, ShowingAgainShowsTheConfirmedChoice) {
    StartUp();
    ChooseF460();
    Confirm(1, true, "12 34 56 78 9A BC DE F0 11 22 33 44");
    int level = -1;
    bool encrypt = false;
    QString code;
    dialogs.forms.push_back([&](QDialog&) {
        level = Dialog().RadioGroupROP->ItemIndex();
        encrypt = Dialog().ChkBoxEnCryp->isChecked();
        code = Dialog().EditSecuKey->text();
    });
    form->ButtonOpt->click();
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(encrypt);
    EXPECT_EQ(code, QStringLiteral("12 34 56 78 9A BC DE F0 11 22 33 44 "));
}

// A level that changes when shown brings its code text; a protection request from an
// image selects the level on show.
TEST_F(ProtectionTest, LevelTextsAndTheDefaultCodeSetting) {
    StartUp();
    ChooseF460();
    QStringList texts;
    auto script = [&](QDialog&) {
        for (int item : {1, 0, 2, 1}) {
            Dialog().RadioGroupROP->SetItemIndex(item);
            texts << Dialog().EditSecuKey->text();
        }
    };
    dialogs.forms.push_back(script);
    form->ButtonOpt->click();
    const QString blank = QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(texts, QStringList({kDefaultCode, blank, blank, kDefaultCode}));

    // The operator's own default code, from the user's settings.
    const QString own = QStringLiteral("01 23 45 67 89 AB CD EF 10 32 54 76");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrin410KVQ"),
              QStringLiteral("Tavrin410KVQ"))
        .setValue(kSecurityCodeSettingKey, own);
    EXPECT_EQ(DefaultSecurityCode(), own);
    texts.clear();
    dialogs.forms.push_back(script);
    form->ButtonOpt->click();
    EXPECT_EQ(texts, QStringList({own, blank, blank, own}));

    // Shown with a level from elsewhere (an image's words): the show selects it.
    CtrlSettings.ProtectFlags = 0x82;
    int shownLevel = -1;
    bool encrypt = false;
    dialogs.forms.push_back([&](QDialog&) {
        shownLevel = Dialog().RadioGroupROP->ItemIndex();
        encrypt = Dialog().ChkBoxEnCryp->isChecked();
    });
    form->ButtonOpt->click();
    EXPECT_EQ(shownLevel, 2);
    EXPECT_TRUE(encrypt);
}

// The 36-character limit binds the operator's typing only: a longer default code from
// the settings is taken whole, and a new dialog starts with the default code.
TEST_F(ProtectionTest, CodeLengthLimitBindsTypingOnly) {
    const QString longCode = QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrin410KVQ"),
              QStringLiteral("Tavrin410KVQ"))
        .setValue(kSecurityCodeSettingKey, longCode);
    {
        const THC32xOptSetFrm fresh;
        EXPECT_EQ(fresh.EditSecuKey->text(), longCode);
    }
    StartUp();
    ChooseF460();
    QString shown, typed;
    dialogs.forms.push_back([&](QDialog&) {
        Dialog().RadioGroupROP->SetItemIndex(1);
        shown = Dialog().EditSecuKey->text();
        Dialog().EditSecuKey->clear();
        QTest::keyClicks(Dialog().EditSecuKey, QString(40, QLatin1Char('A')));
        typed = Dialog().EditSecuKey->text();
        Dialog().EditSecuKey->setText(longCode);
        Dialog().BitBtnOK->click();
    });
    form->ButtonOpt->click();
    EXPECT_EQ(shown, longCode);
    EXPECT_EQ(typed, QString(36, QLatin1Char('A')));
    EXPECT_EQ(OptionBytes(28, 41), Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(OptionBytes(41, 48), Filled(7, 0xFF));
}

TEST_F(ProtectionTest, CancelAndCloseBoxChangeNothing) {
    StartUp();
    ChooseF460();
    PatternOptionBytes();
    CtrlSettings.CtrlFlags2 = 0x04;
    CtrlSettings.ProtectFlags = 0;
    dialogs.forms.push_back([this](QDialog&) {
        Dialog().RadioGroupROP->SetItemIndex(2);
        Dialog().ChkBoxEnCryp->setChecked(true);
        Dialog().BitBtnNO->click();
    });
    dialogs.forms.push_back([this](QDialog& d) {
        Dialog().RadioGroupROP->SetItemIndex(1);
        d.close();
    });
    form->ButtonOpt->click();
    form->ButtonOpt->click();
    EXPECT_EQ(OptionBytes(0, 256), Pattern(0, 256));
    EXPECT_EQ(CtrlSettings.CtrlFlags2, 0x04);
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
}

TEST_F(ProtectionTest, DialogOnlyForSeries30AfterAChoice) {
    StartUp();
    struct Case {
        uint8_t selected;
        uint8_t code;
    };
    for (const Case c : {Case{0, 0x30}, Case{1, 0x32}, Case{1, 0x40}, Case{1, 0x80}}) {
        SCOPED_TRACE(c.code);
        ChipParams.ChipSelected = c.selected;
        ChipParams.ChipSeriesCode = c.code;
        dialogs.forms.push_back([](QDialog&) { ADD_FAILURE() << "dialog shown"; });
        form->ButtonOptClick();
        dialogs.forms.clear();
    }
}

TEST_F(ProtectionTest, MoreThanTwelveCodeBytesContinueAfterTheCode) {
    StartUp();
    ChooseF460();
    Confirm(0, true, "112233445566778899AABBCCDDEEFF0102");  // 34 digits, 17 bytes
    EXPECT_EQ(OptionBytes(28, 45), Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                          0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02}));
    EXPECT_EQ(OptionBytes(45, 48), Filled(3, 0xFF));
}

TEST(SecurityCodeText, Bytes) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"F5 1 2C", {0xF5, 0x01, 0x2C}},
        {"ABC", {0xAB, 0x0C}},
        {"G7", {0x07}},
        {"", {}},
        {"F512", {0xF5, 0x12}},
        {"3c 0d", {0x3C, 0x0D}},
        {"  A  ", {0x0A}},
        {"3C 0D 71 A4 E9 26 8B 50 D7 1F 62 B8 ", kDefaultCodeBytes},
        {"0123456789abcdefABCDEF0123456789ABCD",
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67,
          0x89, 0xAB, 0xCD}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecurityCodeBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
}

TEST(SecurityCodeText, HexDigitsToByte) {
    struct Case {
        char lo, hi;
        uint8_t value;
    };
    const Case cases[] = {{'0', '0', 0x00}, {'F', 'F', 0xFF}, {'a', '1', 0x1A},
                          {'1', 'a', 0xA1}, {'G', '2', 0x20}, {'2', 'z', 0x02}};
    for (const Case& c : cases) {
        EXPECT_EQ(THC32xOptSetFrm::HexDigitsToByte(QLatin1Char(c.lo), QLatin1Char(c.hi)), c.value)
            << c.lo << c.hi;
    }
}

TEST(OptionByteSum, FreshAndWhichBytes) {
    ClearOptionBytes();
    EXPECT_EQ(OptionBytes(0, 128), Filled(128, 0xFF));
    CalcOptSum();
    EXPECT_EQ(ImageChecksums.OptSum, 0x08F7);
    EXPECT_EQ(ImageChecksums.OptSumInv, 0xF708);

    // Byte 0 and the odd bytes up to 15 only: 0 + 1 + 3 + ... + 15 = 64.
    for (int i = 0; i < 128; ++i) TargetImages.OptionBytes[i] = uint8_t(i);
    CalcOptSum();
    EXPECT_EQ(ImageChecksums.OptSum, 64);
    EXPECT_EQ(ImageChecksums.OptSumInv, 0xFFBF);
}

TEST(ClearOptionBytes, LeavesTheUnusedHalf) {
    std::fill(TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.end(), 0x00);
    ClearOptionBytes();
    EXPECT_EQ(OptionBytes(0, 128), Filled(128, 0xFF));
    EXPECT_EQ(OptionBytes(128, 256), Filled(128, 0x00));
}

TEST(ApplyProtectOption, PerSeriesAndLevel) {
    struct Case {
        const char* what;
        uint8_t code;
        uint8_t protect;
        uint8_t ropTicked;
        uint8_t flags2;
        uint8_t protectAfter;
        uint8_t flags2After;
        // Option bytes 0..47 afterwards; unchanged bytes keep the pattern.
        std::vector<std::pair<int, Bytes>> written;
    };
    const Case cases[] = {
        {"0x30 level 0", 0x30, 0x80, 0, 0x35, 0x80, 0x25, {}},
        {"0x30 level 1", 0x30, 0x01, 0, 0x00, 0x01, 0x10, {{0, kLevel1}, {16, Filled(12, 0xFF)}}},
        {"0x30 level 2",
         0x30,
         0x82,
         1,
         0x20,
         0x82,
         0x30,
         {{4, kLevel2}, {16, Filled(12, 0x00)}, {28, Filled(12, 0xFF)}}},
        {"0x30 level 3",
         0x30,
         0x03,
         0,
         0x00,
         0x03,
         0x10,
         {{4, kLevel2}, {16, Filled(12, 0x00)}, {28, Filled(12, 0xFF)}}},
        {"0x40 ticked", 0x40, 0x00, 1, 0x08, 0x04, 0x18, {}},
        {"0x40 unticked", 0x40, 0x04, 0, 0x18, 0x04, 0x08, {}},
        {"0x42 ticked", 0x42, 0x00, 1, 0x00, 0x04, 0x10, {}},
        {"0x80 ticked", 0x80, 0x81, 1, 0x00, 0x04, 0x10, {}},
        {"0x32", 0x32, 0x81, 1, 0x10, 0x00, 0x10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipParams.ChipSeriesCode = c.code;
        CtrlSettings.ProtectFlags = c.protect;
        CtrlSettings.ReadProtectEnabled = c.ropTicked;
        CtrlSettings.CtrlFlags2 = c.flags2;
        PatternOptionBytes();
        ApplyProtectOption();
        EXPECT_EQ(CtrlSettings.ProtectFlags, c.protectAfter);
        EXPECT_EQ(CtrlSettings.CtrlFlags2, c.flags2After);
        Bytes expected = Pattern(0, 256);
        for (const auto& [at, bytes] : c.written) {
            std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
        }
        EXPECT_EQ(OptionBytes(0, 256), expected);
    }
}

// A series 0x40 chip with the box ticked for one command and not for the next.
TEST(ApplyProtectOption, Series40KeepsTheRequestButDropsTheBit) {
    ChipParams.ChipSeriesCode = 0x40;
    CtrlSettings.ProtectFlags = 0;
    CtrlSettings.CtrlFlags2 = 0;
    CtrlSettings.ReadProtectEnabled = 1;
    ApplyProtectOption();
    CtrlSettings.ReadProtectEnabled = 0;
    ApplyProtectOption();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 4);
    EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x10, 0);
}

// A loaded project's protection (series 0x30): with a marker in its option bytes, the
// level from the markers (the other one erased) and encryption from bytes 8..11; without
// one, no level and encryption from either of the record's two encryption bits. The other
// bits of CtrlFlags2 stay. Other series keep what their own rules set.
TEST(TakeProtectFromProject, MarkersGiveTheLevelAndTheEncryption) {
    const Bytes ff = Filled(4, 0xFF);
    struct Case {
        const char* what;
        uint8_t code;
        Bytes head;  // option bytes 0..11; the rest 0xFF
        uint8_t savedProtect;
        uint8_t savedFlags2;
        uint8_t protectAfter;
        uint8_t flags2After;  // from 0x4B: bits 0, 1, 3 and 6 set, 4 clear, 5 clear
        Bytes headAfter;
    };
    const Case cases[] = {
        {"level-1 marker, ProtectFlags 0", 0x30, Cat({kLevel1, ff, kEncrypt}), 0x00, 0x00, 0x01,
         0x5B, Cat({kLevel1, ff, kEncrypt})},
        {"both markers", 0x30, Cat({kLevel1, kLevel2, kEncrypt}), 0x02, 0x00, 0x01, 0x5B,
         Cat({kLevel1, ff, kEncrypt})},
        {"level-2 marker, encryption in CtrlFlags2", 0x30, Cat({ff, kLevel2, ff}), 0x00, 0x20, 0x82,
         0x7B, Cat({ff, kLevel2, ff})},
        {"a marker without the encryption marker, the record unencrypted", 0x30,
         Cat({kLevel1, ff, ff}), 0x01, 0x10, 0x81, 0x7B, Cat({kLevel1, ff, ff})},
        {"the encryption marker, the record encrypted", 0x30, Cat({kLevel1, ff, kEncrypt}), 0x81,
         0x30, 0x01, 0x5B, Cat({kLevel1, ff, kEncrypt})},
        {"no marker, ProtectFlags 0x83", 0x30, Cat({ff, ff, ff}), 0x83, 0x10, 0x80, 0x6B,
         Cat({ff, ff, ff})},
        {"no marker, encryption in CtrlFlags2", 0x30, Cat({ff, ff, kEncrypt}), 0x00, 0x20, 0x80,
         0x6B, Cat({ff, ff, kEncrypt})},
        {"0x32", 0x32, Cat({kLevel1, kLevel2, ff}), 0x81, 0x20, 0x00, 0x4B,
         Cat({kLevel1, kLevel2, ff})},
        {"0x40", 0x40, Cat({kLevel1, ff, ff}), 0x81, 0x20, 0x00, 0x4B, Cat({kLevel1, ff, ff})},
        {"0x10", 0x10, Cat({ff, kLevel2, ff}), 0x82, 0x20, 0x00, 0x4B, Cat({ff, kLevel2, ff})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipParams.ChipSeriesCode = c.code;
        CtrlSettings.ProtectFlags = 0;  // as the chip change leaves it
        CtrlSettings.CtrlFlags2 = 0x4B;
        std::fill(TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.end(), 0xFF);
        std::copy(c.head.begin(), c.head.end(), TargetImages.OptionBytes.begin());
        TakeProtectFromProject(c.savedProtect, c.savedFlags2);
        EXPECT_EQ(CtrlSettings.ProtectFlags, c.protectAfter);
        EXPECT_EQ(CtrlSettings.CtrlFlags2, c.flags2After);
        EXPECT_EQ(OptionBytes(0, 12), c.headAfter);
        EXPECT_EQ(OptionBytes(12, 256), Filled(244, 0xFF));
    }
}

// The words of the image replace the dialog's choice: option-byte markers, ProtectFlags
// and CtrlFlags2 describe the same protection; the log says so.
TEST_F(ProtectionTest, TakeProtectWordsFromImage) {
    struct Case {
        const char* what;
        Bytes at410;  // the 16 bytes at 0x410
        uint8_t protect;
        Bytes markers;  // option bytes 0..11 afterwards
        uint8_t flags2;
        const char* log;
    };
    auto words = [](Bytes a, Bytes b, Bytes c) {
        Bytes all = a;
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), c.begin(), c.end());
        all.insert(all.end(), {0x44, 0x55, 0x66, 0x77});
        return all;
    };
    auto markers = [](Bytes a, Bytes b, Bytes c) {
        Bytes all = a;
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), c.begin(), c.end());
        return all;
    };
    const Bytes none = {0x00, 0x00, 0x00, 0x00};
    const Bytes ff = Filled(4, 0xFF);
    const Case cases[] = {
        {"erased", Filled(16, 0xFF), 0x00, markers(ff, ff, kEncrypt), 0x08, "未保护"},
        {"level 1 and level 2", words(kLevel1, kLevel2, none), 0x01, markers(kLevel1, ff, kEncrypt),
         0x18, "一级读保护"},
        {"level 2", words(none, kLevel2, none), 0x02, markers(ff, kLevel2, kEncrypt), 0x18,
         "二级读保护"},
        {"encryption only", words(none, none, kEncrypt), 0x80, markers(ff, ff, ff), 0x28,
         "未保护，启用数据加密功能"},
        {"level 1 encrypted", words(kLevel1, none, kEncrypt), 0x81, markers(kLevel1, ff, ff), 0x38,
         "一级读保护，启用数据加密功能"},
        {"level 2 encrypted", words(kEncrypt, kLevel2, kEncrypt), 0x82, markers(ff, kLevel2, ff),
         0x38, "二级读保护，启用数据加密功能"},
        {"byte order", words({0x5A, 0x5A, 0x11, 0x11}, none, none), 0x00, markers(ff, ff, kEncrypt),
         0x08, "未保护"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& image = TargetImages.FlashImage;
        std::fill(image.begin() + 0x400, image.begin() + 0x430, 0xA5);
        std::copy(c.at410.begin(), c.at410.end(), image.begin() + 0x410);
        PatternOptionBytes();
        CtrlSettings.ProtectFlags = 0x02;
        CtrlSettings.CtrlFlags2 = 0x38;
        form->InfoMemo->ClearLines();
        TakeProtectWordsFromImage();
        EXPECT_EQ(CtrlSettings.ProtectFlags, c.protect);
        EXPECT_EQ(Bytes(image.begin() + 0x410, image.begin() + 0x420), Filled(16, 0xFF));
        EXPECT_EQ(image[0x40F], 0xA5);
        EXPECT_EQ(image[0x420], 0xA5);
        EXPECT_EQ(OptionBytes(0, 12), c.markers);
        EXPECT_EQ(OptionBytes(12, 256), Pattern(12, 256));
        // Bits 4 and 5 follow the protection; bit 3 stays.
        EXPECT_EQ(CtrlSettings.CtrlFlags2, c.flags2);
        EXPECT_EQ(LogTexts(),
                  QStringList(QStringLiteral("目标文件的保护字取代了保护配置的设置：%1；目标文件 "
                                             "0x00000410 ~ 0x0000041F 已置为0xFF.")
                                  .arg(QString::fromUtf8(c.log))));
    }
}

// Seen on the line: level 2 without encryption chosen in the dialog, then an image with
// level 1 and encryption. Before the next command the three agree on level 1 encrypted.
TEST_F(ProtectionTest, ImageWordsAfterTheDialogsChoice) {
    StartUp();
    ChooseF460();
    Confirm(2, false);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.hex"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":1004100011115A5AFFFFFFFF33335A5AFFFFFFFFF4\r\n:00000001FF\r\n");
    }
    // Level 1 at 0x410, encryption at 0x418.
    TargetImages.FlashImage.fill(0xFF);
    form->LoadObjectFile(path);
    ASSERT_EQ(TargetImages.FlashImage[0x410], 0xFF);
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0x81);
    EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x30, 0x30);
    EXPECT_EQ(OptionBytes(0, 12),
              Bytes({0x11, 0x11, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The dialog shows what is in force.
    dialogs.forms.push_back([this](QDialog& d) {
        EXPECT_EQ(Dialog().RadioGroupROP->ItemIndex(), 1);
        EXPECT_TRUE(Dialog().ChkBoxEnCryp->isChecked());
        d.reject();
    });
    form->ButtonOpt->click();
}

// A file loaded with load more brings protection words only when it puts data at 0x410 to
// 0x41F, also when it covers that range in part (the bytes it leaves there are those of
// the image, 0xFF after the words of the opened file were taken). A file that puts none
// there keeps the protection in force, its option bytes and flags, and says nothing of it.
TEST_F(ProtectionTest, LoadMoreTakesWordsOnlyFromAFileThatPutsThemThere) {
    StartUp();
    const Bytes ff = Filled(4, 0xFF);
    const QString opened = HexFile("opened.hex", {HexRecord(0, 0x410, Cat({kLevel1, ff, ff, ff}))});
    const QString raw = folder() + QStringLiteral("words.bin");
    {
        const Bytes b = Cat({Filled(16, 0x12), ff, kLevel2, ff, ff});  // 0x400..0x41F at 0x400
        WriteFileBytes(raw,
                       QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
    }
    struct Case {
        const char* what;
        QString file;
        const char* offset;  // typed into the offset dialog of a raw file
        int protect;         // -1: the protection of the opened file stays
        const char* log;     // the protection named in the log
    } cases[] = {
        {"data at 0x8000", HexFile("far.hex", {HexRecord(0, 0x8000, {1, 2, 3, 4})}), nullptr, -1,
         nullptr},
        {"data around the words",
         HexFile("around.hex",
                 {HexRecord(0, 0x400, Filled(16, 0x12)), HexRecord(0, 0x420, Filled(16, 0x34))}),
         nullptr, -1, nullptr},
        {"a raw file after the words", raw, "0x420", -1, nullptr},
        {"level 2 words of its own", HexFile("l2.hex", {HexRecord(0, 0x410, Cat({ff, kLevel2}))}),
         nullptr, 2, "二级读保护"},
        {"erased words of its own", HexFile("ff.hex", {HexRecord(0, 0x410, Filled(16, 0xFF))}),
         nullptr, 0, "未保护"},
        {"the encryption word only", HexFile("enc.hex", {HexRecord(0, 0x418, kEncrypt)}), nullptr,
         0x80, "未保护，启用数据加密功能"},
        {"a raw file over the words", raw, "0x400", 2, "二级读保护"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseF460();
        dialogs.ChooseFile(opened);
        form->SpdBtnOpen->click();
        ASSERT_EQ(CtrlSettings.ProtectFlags, 1);
        const std::array<uint8_t, kOptionBytesSize> options = TargetImages.OptionBytes;
        const uint8_t flags2 = CtrlSettings.CtrlFlags2;
        form->InfoMemo->ClearLines();
        dialogs.ChooseFile(c.file);
        if (c.offset) {
            dialogs.forms.push_back([&c](QDialog&) {
                FormOfsAddr->EditOfsAddr->setText(QString::fromLatin1(c.offset));
                FormOfsAddr->BitBtn1->click();
            });
        }
        form->SpdBtnLoadMore->click();
        ASSERT_TRUE(dialogs.forms.empty());
        const QStringList said = ProtectionLines();
        EXPECT_EQ(
            Bytes(TargetImages.FlashImage.begin() + 0x410, TargetImages.FlashImage.begin() + 0x420),
            Filled(16, 0xFF));
        if (c.protect < 0) {
            EXPECT_EQ(CtrlSettings.ProtectFlags, 1);
            EXPECT_EQ(CtrlSettings.CtrlFlags2, flags2);
            EXPECT_TRUE(TargetImages.OptionBytes == options);
            EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(CtrlSettings.ProtectFlags, c.protect);
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains(QStringLiteral("：%1；").arg(QString::fromUtf8(c.log))));
        }
        // What the next command writes: the marker of the level in force.
        form->CollectCtrlSettings();
        const int level = c.protect < 0 ? 1 : c.protect & 3;
        EXPECT_EQ(OptionBytes(0, 4), level == 1 ? kLevel1 : ff);
        EXPECT_EQ(OptionBytes(4, 8), level == 2 ? kLevel2 : ff);
    }
}

// An open, too, takes the words only from a file that puts data at 0x410 to 0x41F: the
// words of a file replace the protection settings, a file without words leaves them as an
// earlier file (or the protection dialog) set them, and says nothing of protection. Words
// of no protection, all 0xFF, are words all the same.
TEST_F(ProtectionTest, OpenTakesWordsOnlyFromAFileThatPutsThemThere) {
    StartUp();
    ChooseF460();
    const Bytes ff = Filled(4, 0xFF);
    struct Step {
        const char* what;
        QString file;
        int protect;      // the protection in force after the open
        const char* log;  // the protection named in the log; none: nothing said of it
    } steps[] = {
        {"level-1 words", HexFile("a.hex", {HexRecord(0, 0x410, Cat({kLevel1, ff, ff, ff}))}), 1,
         "一级读保护"},
        {"no words", HexFile("b.hex", {HexRecord(0, 0x8000, {1, 2, 3, 4})}), 1, nullptr},
        {"erased words", HexFile("c.hex", {HexRecord(0, 0x410, Filled(16, 0xFF))}), 0, "未保护"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::array<uint8_t, kOptionBytesSize> options = TargetImages.OptionBytes;
        const uint8_t flags2 = CtrlSettings.CtrlFlags2;
        form->InfoMemo->ClearLines();
        dialogs.ChooseFile(s.file);
        form->SpdBtnOpen->click();
        ASSERT_EQ(TargetImages.ImageLoaded, 1);
        EXPECT_EQ(CtrlSettings.ProtectFlags, s.protect);
        const QStringList said = ProtectionLines();
        if (s.log) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains(QStringLiteral("：%1；").arg(QString::fromUtf8(s.log))))
                << said[0].toStdString();
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(CtrlSettings.CtrlFlags2, flags2);
            EXPECT_TRUE(TargetImages.OptionBytes == options);
        }
        // What the next command writes: the marker of the level in force.
        form->CollectCtrlSettings();
        EXPECT_EQ(OptionBytes(0, 4), s.protect == 1 ? kLevel1 : ff);
    }
}

// Whatever brings HC32F4 option bytes in (an option-byte file, records of the option-byte
// window in an object or OTP file, a project), the protection dialog, ProtectFlags,
// CtrlFlags2 bits 4 and 5 and the option bytes sent tell one protection. A level's marker
// sets the level (level 1 wins), and encryption is off exactly when bytes 8..11 hold
// EncryptMarker; without a marker the protection stays as set, and at a level bytes 8..11
// follow its encryption. A project's level, which the chip change has reset, comes from
// its markers alone. The log names a change, except for a project.
TEST_F(ProtectionTest, EveryLoadOfOptionBytesSetsTheProtectionTheyTell) {
    StartUp();
    ChooseF460();
    const Bytes ff = Filled(4, 0xFF);
    constexpr uint32_t kWindow = 0x1FFFF800;
    struct Protection {
        int level;
        bool encrypt;
    };
    struct Outcome {
        Protection protection;
        Bytes sent;         // option bytes 0..11 that the next command sends
        const char* named;  // the protection named in the log; none: nothing said
    };
    struct Case {
        const char* what;
        Protection set;  // in the dialog, or in the project's record
        Bytes head;      // option bytes 0..11 that the load brings
        Outcome after;
        std::optional<Outcome> project = std::nullopt;  // where a project differs
    };
    const Case cases[] = {
        {"level 1, encryption marker, dialog encrypted",
         {0, true},
         Cat({kLevel1, ff, kEncrypt}),
         {{1, false}, Cat({kLevel1, ff, kEncrypt}), "一级读保护"}},
        {"level 1, no encryption marker",
         {0, false},
         Cat({kLevel1, ff, ff}),
         {{1, true}, Cat({kLevel1, ff, ff}), "一级读保护，启用数据加密功能"}},
        {"level 2 over level 1 encrypted",
         {1, true},
         Cat({ff, kLevel2, kEncrypt}),
         {{2, false}, Cat({ff, kLevel2, kEncrypt}), "二级读保护"}},
        {"both markers over level 2",
         {2, false},
         Cat({kLevel1, kLevel2, kEncrypt}),
         {{1, false}, Cat({kLevel1, ff, kEncrypt}), "一级读保护"}},
        {"both markers over none",
         {0, false},
         Cat({kLevel1, kLevel2, ff}),
         {{1, true}, Cat({kLevel1, ff, ff}), "一级读保护，启用数据加密功能"}},
        {"the protection already set",
         {1, false},
         Cat({kLevel1, ff, kEncrypt}),
         {{1, false}, Cat({kLevel1, ff, kEncrypt}), nullptr}},
        {"the level set, encryption from the bytes",
         {2, false},
         Cat({ff, kLevel2, {0, 0, 0, 0}}),
         {{2, true}, Cat({ff, kLevel2, {0, 0, 0, 0}}), "二级读保护，启用数据加密功能"}},
        {"no marker keeps level 1 encrypted",
         {1, true},
         Cat({ff, ff, kEncrypt}),
         {{1, true}, Cat({kLevel1, ff, ff}), nullptr},
         Outcome{{0, true}, Cat({ff, ff, kEncrypt}), nullptr}},
        {"no marker keeps level 2",
         {2, false},
         Cat({ff, ff, ff}),
         {{2, false}, Cat({ff, kLevel2, kEncrypt}), nullptr},
         Outcome{{0, false}, Cat({ff, ff, ff}), nullptr}},
        {"no marker keeps no protection",
         {0, true},
         Cat({ff, ff, kEncrypt}),
         {{0, true}, Cat({ff, ff, kEncrypt}), nullptr}},
        {"a marker in the wrong byte order",
         {0, false},
         Cat({{0x5A, 0x5A, 0x11, 0x11}, ff, ff}),
         {{0, false}, Cat({{0x5A, 0x5A, 0x11, 0x11}, ff, ff}), nullptr}},
    };
    enum Source { OptionByteFile, ObjectFile, OtpFile, Project };
    // The log line's start by what brought the bytes.
    const QString said[] = {QStringLiteral("选项字节文件的保护字"),
                            QStringLiteral("目标文件的选项字节"),
                            QStringLiteral("OTP数据文件的选项字节"), QString()};
    const auto load = [&](Source source, const Case& c) {
        ChipParams.OptFileAddr = kWindow;
        const std::string window = HexRecord(0x04, 0, {0x1F, 0xFF});
        const std::string head = HexRecord(0, 0xF800, c.head);
        const std::string end = ":00000001FF";
        switch (source) {
            case OptionByteFile: {
                Bytes file = Filled(128, 0xFF);
                std::copy(c.head.begin(), c.head.end(), file.begin());
                const QString path = folder() + QStringLiteral("opt.bin");
                WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(file.data()), 128));
                form->LoadOptionByteFile(path);
                break;
            }
            case ObjectFile:
                form->LoadObjectFile(
                    HexFile("app.hex", {HexRecord(0, 0x8000, {1, 2, 3, 4}), window, head, end}));
                break;
            case OtpFile:
                ChipParams.DataAreaSize = 528;  // an OTP area in use, as a project brings it
                dialogs.ChooseFile(
                    HexFile("otp.hex", {HexRecord(0, 0, {1, 2, 3, 4}), window, head, end}));
                form->LoadOTPDataFile1->trigger();
                break;
            case Project: {
                // A project stored with the case's bytes beside the protection of its record.
                const QString path = folder() + QStringLiteral("line.tvj");
                std::copy(c.head.begin(), c.head.end(), TargetImages.OptionBytes.begin());
                SaveProjectFile(path, ChipParams.ProgTypeCode);
                ChooseInChipDialog(SeriesOfModel(QStringLiteral("HC32L072PATA")),
                                   QStringLiteral("HC32L072PATA"));
                form->InfoMemo->ClearLines();
                dialogs.ChooseFile(path);
                form->LoadFromProjectFile1->trigger();
                ASSERT_EQ(ChipParams.ChipName, QStringLiteral("HC32F460PETB"));
                break;
            }
        }
    };
    for (const Source source : {OptionByteFile, ObjectFile, OtpFile, Project}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", source " << source);
            ChooseF460();
            Confirm(c.set.level, c.set.encrypt);
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            load(source, c);
            ASSERT_TRUE(dialogs.forms.empty());
            const Outcome& want = source == Project && c.project ? *c.project : c.after;
            const QStringList lines = ProtectionLines();
            if (want.named && source != Project) {
                EXPECT_EQ(lines,
                          QStringList(QStringLiteral("%1取代了保护配置的设置：%2.")
                                          .arg(said[source], QString::fromUtf8(want.named))));
            } else {
                EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
            }

            form->CollectCtrlSettings();  // as before every command
            const Protection p = want.protection;
            EXPECT_EQ(CtrlSettings.ProtectFlags, p.level | (p.encrypt ? 0x80 : 0));
            EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x30,
                      (p.level ? 0x10 : 0) | (p.encrypt ? 0x20 : 0));
            EXPECT_EQ(OptionBytes(0, 12), want.sent);
            dialogs.forms.push_back([this, p](QDialog& d) {
                EXPECT_EQ(Dialog().RadioGroupROP->ItemIndex(), p.level);
                EXPECT_EQ(Dialog().ChkBoxEnCryp->isChecked(), p.encrypt);
                d.reject();
            });
            form->ButtonOpt->click();
        }
    }
    // Other series take no protection from the bytes.
    ChooseInChipDialog(SeriesOfModel(QStringLiteral("HC32L072PATA")),
                       QStringLiteral("HC32L072PATA"));
    ASSERT_NE(ChipParams.ChipSeriesCode, 0x30);
    const uint8_t protect = CtrlSettings.ProtectFlags;
    const uint8_t flags2 = CtrlSettings.CtrlFlags2;
    form->InfoMemo->ClearLines();
    WriteFileBytes(folder() + QStringLiteral("l1.bin"),
                   QByteArray(reinterpret_cast<const char*>(kLevel1.data()), 4));
    form->LoadOptionByteFile(folder() + QStringLiteral("l1.bin"));
    ChipParams.OptFileAddr = kWindow;
    form->LoadObjectFile(
        HexFile("l1.hex", {HexRecord(0, 0x8000, {1, 2, 3, 4}), HexRecord(0x04, 0, {0x1F, 0xFF}),
                           HexRecord(0, 0xF800, kLevel1), ":00000001FF"}));
    EXPECT_EQ(OptionBytes(0, 4), kLevel1);
    EXPECT_EQ(CtrlSettings.ProtectFlags, protect);
    EXPECT_EQ(CtrlSettings.CtrlFlags2, flags2);
    EXPECT_TRUE(ProtectionLines().isEmpty());
}
