#include "target/OptionBytes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStringList>
#include <algorithm>

#include "platform/ByteOrder.h"
#include "platform/ErrorBoundary.h"
#include "platform/HexText.h"
#include "platform/RadioGroup.h"
#include "platform/TypedLength.h"
#include "target/InfoLog.h"
#include "target/LoadedBytes.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"

THC32xOptSetFrm* HC32xOptSetFrm = nullptr;

const QString kSecurityCodeSettingKey = QStringLiteral("Protection/DefaultSecurityCode");

namespace {

// Option-byte offsets of the protection rules.
constexpr int kLevel1At = 0;
constexpr int kLevel2At = 4;
constexpr int kEncryptAt = 8;
constexpr int kFillAt = 16;      // 16..27
constexpr int kSecurityAt = 28;  // 28..39
constexpr int kSecurityLen = 12;
constexpr int kDialogEnd = 48;  // the dialog rewrites 0..47

// Offsets of the protection words in an HC32F460 flash image.
constexpr uint32_t kImageLevel1At = kProtectWordsAt;
constexpr uint32_t kImageLevel2At = kProtectWordsAt + 4;
constexpr uint32_t kImageEncryptAt = kProtectWordsAt + 8;
constexpr uint32_t kImageWordsEnd = kProtectWordsEnd;

const QString kDefaultSecurityCode = QStringLiteral("3C 0D 71 A4 E9 26 8B 50 D7 1F 62 B8");
const QString kBlankSecurityCode = QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF");

void FillOptionBytes(int from, int to, uint8_t value) {
    std::fill(TargetImages.OptionBytes.begin() + from, TargetImages.OptionBytes.begin() + to,
              value);
}

void PutOptionWord(int at, uint32_t word) {
    for (int i = 0; i < 4; ++i) TargetImages.OptionBytes[at + i] = uint8_t(word >> (8 * i));
}

uint32_t OptionWord(int at) {
    return Get32(TargetImages.OptionBytes.data() + at);
}

uint32_t ImageWord(uint32_t at) {
    return Get32(TargetImages.FlashImage.data() + at);
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return 0;
}

constexpr uint8_t kProtectOn = 0x10;    // CtrlFlags2 bit 4
constexpr uint8_t kEncryptOn = 0x20;    // CtrlFlags2 bit 5
constexpr uint8_t kEncryptFlag = 0x80;  // ProtectFlags bit 7

// The items of RadioGroupROP, by protection level.
const QStringList kLevelNames = {QStringLiteral("未保护"), QStringLiteral("一级读保护"),
                                 QStringLiteral("二级读保护")};

// The level that two marker words give; level 1 wins over level 2.
int MarkedLevel(uint32_t level1Word, uint32_t level2Word) {
    if (level1Word == Level1Marker) return 1;
    if (level2Word == Level2Marker) return 2;
    return 0;
}

// Puts one protection into ProtectFlags and into CtrlFlags2 bits 4 and 5.
void SetProtectFlags(int level, bool encrypt) {
    uint8_t& flags2 = CtrlSettings.CtrlFlags2;
    CtrlSettings.ProtectFlags = uint8_t(level | (encrypt ? kEncryptFlag : 0));
    flags2 = level == 0 ? uint8_t(flags2 & ~kProtectOn) : uint8_t(flags2 | kProtectOn);
    flags2 = encrypt ? uint8_t(flags2 | kEncryptOn) : uint8_t(flags2 & ~kEncryptOn);
}

// Option bytes 8..11 as the dialog writes them: EncryptMarker when encryption is off.
uint32_t EncryptWord(bool encrypt) {
    return encrypt ? 0xFFFFFFFF : EncryptMarker;
}

// Puts one protection into the flags and into the marker words of the option bytes
// (erased before): the level's marker, and EncryptMarker when encryption is off.
void SetProtection(int level, bool encrypt) {
    SetProtectFlags(level, encrypt);
    if (level != 0) {
        PutOptionWord(level == 1 ? kLevel1At : kLevel2At, level == 1 ? Level1Marker : Level2Marker);
    }
    PutOptionWord(kEncryptAt, EncryptWord(encrypt));
}

// Writes the level's marker (level 1 or 2) and erases the other level's, so that a chip is
// never sent two levels.
void PutLevelMarker(int level) {
    const bool one = level == 1;
    PutOptionWord(one ? kLevel1At : kLevel2At, one ? Level1Marker : Level2Marker);
    const int otherAt = one ? kLevel2At : kLevel1At;
    if (OptionWord(otherAt) == (one ? Level2Marker : Level1Marker))
        FillOptionBytes(otherAt, otherAt + 4, 0xFF);
}

// The protection as the log names it.
QString ProtectionName(int level, bool encrypt) {
    return kLevelNames[level] + (encrypt ? QStringLiteral("，启用数据加密功能") : QString());
}

// The log line of a load whose option bytes changed the protection, by what brought them;
// %1: the protection now in force. A project changes it silently.
QString LoadedProtectionText(TOptionBytesLoad from) {
    switch (from) {
        case TOptionBytesLoad::OptionByteFile:
            return QStringLiteral("选项字节文件的保护字取代了保护配置的设置：%1.");
        case TOptionBytesLoad::ObjectFile:
            return QStringLiteral("目标文件的选项字节取代了保护配置的设置：%1.");
        case TOptionBytesLoad::OtpFile:
            return QStringLiteral("OTP数据文件的选项字节取代了保护配置的设置：%1.");
        case TOptionBytesLoad::Project:
            break;
    }
    return QString();
}

}  // namespace

void ClearOptionBytes() {
    FillOptionBytes(0, int{kOptionBytesUsed}, 0xFF);
}

void ApplyProtectOption() {
    const uint8_t code = ChipParams.ChipSeriesCode;
    uint8_t& flags2 = CtrlSettings.CtrlFlags2;
    if (code == 0x30) {
        const int level = CtrlSettings.ProtectFlags & 3;
        if (level == 0) {
            flags2 &= ~kProtectOn;
        } else if (level == 1) {
            flags2 |= kProtectOn;
            PutLevelMarker(1);
            FillOptionBytes(kFillAt, kSecurityAt, 0xFF);
        } else {
            flags2 |= kProtectOn;
            PutLevelMarker(2);
            FillOptionBytes(kFillAt, kSecurityAt, 0x00);
            FillOptionBytes(kSecurityAt, kSecurityAt + kSecurityLen, 0xFF);
        }
    } else if (code >= 0x40) {
        if (CtrlSettings.ReadProtectEnabled) {
            CtrlSettings.ProtectFlags = 4;
            flags2 |= kProtectOn;
        } else {
            flags2 &= ~kProtectOn;
        }
    } else {
        CtrlSettings.ProtectFlags = 0;
    }
}

void TakeProtectWordsFromImage() {
    const int level = MarkedLevel(ImageWord(kImageLevel1At), ImageWord(kImageLevel2At));
    const bool encrypt = ImageWord(kImageEncryptAt) == EncryptMarker;
    // The image's words replace the dialog's choice, markers and flags alike, so that
    // the option bytes never carry another protection than the one in force.
    FillOptionBytes(kLevel1At, kEncryptAt + 4, 0xFF);
    SetProtection(level, encrypt);
    // The words are settings, not data to program; they stay the file's in a memory save.
    uint8_t* image = TargetImages.FlashImage.data();
    for (uint32_t i = kImageLevel1At; i < kImageWordsEnd; ++i) LoadedBytes.Write(image, i, 0xFF);
    SerialInImage.Replaced(kImageLevel1At, kImageWordsEnd - kImageLevel1At);
    const uint32_t at = ChipParams.FlashStartAddr;
    AddInfo(QStringLiteral("目标文件的保护字取代了保护配置的设置：%1；目标文件 %2 ~ %3 已置为0xFF.")
                .arg(ProtectionName(level, encrypt), Hex0x(at + kImageLevel1At, 8),
                     Hex0x(at + kImageWordsEnd - 1, 8)));
}

void TakeProtectFromOptionBytes(TOptionBytesLoad From) {
    if (ChipParams.ChipSeriesCode != 0x30) return;
    const int levelBefore = CtrlSettings.ProtectFlags & 3;
    const bool encryptBefore = (CtrlSettings.ProtectFlags & kEncryptFlag) != 0;
    const int level = MarkedLevel(OptionWord(kLevel1At), OptionWord(kLevel2At));
    if (level == 0) {
        // The protection stays; at a level the encryption word the chip gets is the
        // dialog's, whatever the load put there.
        if (levelBefore != 0) PutOptionWord(kEncryptAt, EncryptWord(encryptBefore));
        return;
    }
    const bool encrypt = OptionWord(kEncryptAt) != EncryptMarker;
    PutLevelMarker(level);
    SetProtectFlags(level, encrypt);
    const QString text = LoadedProtectionText(From);
    if ((level != levelBefore || encrypt != encryptBefore) && !text.isEmpty())
        AddInfo(text.arg(ProtectionName(level, encrypt)));
}

void TakeProtectFromProject(uint8_t SavedProtectFlags, uint8_t SavedCtrlFlags2) {
    if (ChipParams.ChipSeriesCode != 0x30) return;
    // The chip change has reset the level; a project without a marker has none. Earlier
    // versions kept its encryption in CtrlFlags2 bit 5 alone.
    const bool encrypt =
        (SavedProtectFlags & kEncryptFlag) != 0 || (SavedCtrlFlags2 & kEncryptOn) != 0;
    SetProtectFlags(0, encrypt);
    TakeProtectFromOptionBytes(TOptionBytesLoad::Project);
}

void CalcOptSum() {
    const auto& bytes = TargetImages.OptionBytes;
    uint16_t sum = bytes[0];
    for (int i = 1; i <= 15; i += 2) sum = uint16_t(sum + bytes[i]);
    ImageChecksums.OptSum = sum;
    ImageChecksums.OptSumInv = sum ^ 0xFFFF;
}

std::vector<uint8_t> SecurityCodeBytes(const QString& Text) {
    std::vector<uint8_t> bytes;
    bool pending = false;
    QChar high;
    for (const QChar c : Text) {
        if (c == QLatin1Char(' ')) {
            if (pending) bytes.push_back(uint8_t(HexValue(high)));
            pending = false;
        } else if (!pending) {
            high = c;
            pending = true;
        } else {
            bytes.push_back(THC32xOptSetFrm::HexDigitsToByte(c, high));
            pending = false;
        }
    }
    if (pending) bytes.push_back(uint8_t(HexValue(high)));
    return bytes;
}

QString DefaultSecurityCode() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Tavrin410KVQ"), QStringLiteral("Tavrin410KVQ"));
    return settings.value(kSecurityCodeSettingKey, kDefaultSecurityCode).toString();
}

// ---------------------------------------------------------------------------------------
// The protection dialog

THC32xOptSetFrm::THC32xOptSetFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HC32xOptSetFrm"));
    setWindowTitle(QStringLiteral("HC32x保护配置"));
    auto* grid = new QGridLayout(this);
    RadioGroupROP = new TRadioGroup(QStringLiteral("保护设置"), kLevelNames, 0, this);
    RadioGroupROP->setObjectName(QStringLiteral("RadioGroupROP"));
    ChkBoxEnCryp = new QCheckBox(QStringLiteral("启用数据加密功能"), this);
    ChkBoxEnCryp->setObjectName(QStringLiteral("ChkBoxEnCryp"));
    LabelSecuKey = new QLabel(QStringLiteral("设置安全认证码：    "), this);
    EditSecuKey = new QLineEdit(this);
    EditSecuKey->setObjectName(QStringLiteral("EditSecuKey"));
    SetTypedMaxLength(EditSecuKey, 36);
    EditSecuKey->setText(DefaultSecurityCode());
    EditSecuKey->setMinimumWidth(300);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnNO = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnNO->setObjectName(QStringLiteral("BitBtnNO"));
    grid->addWidget(RadioGroupROP, 0, 0, 1, 2);
    grid->addWidget(ChkBoxEnCryp, 1, 0, 1, 2);
    grid->addWidget(LabelSecuKey, 2, 0);
    grid->addWidget(EditSecuKey, 2, 1);
    grid->addWidget(BitBtnOK, 3, 0);
    grid->addWidget(BitBtnNO, 3, 1);

    ConnectGuarded(RadioGroupROP, &TRadioGroup::Click, this, [this] { RadioGroupROPClick(); });
    // OK closes after its handler has run, also when that failed.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        Guard([this] { BitBtnOKClick(); });
        accept();
    });
    connect(BitBtnNO, &QPushButton::clicked, this, &QDialog::reject);
}

void THC32xOptSetFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void THC32xOptSetFrm::FormShow() {
    // Level 3 (only a project can bring it) is protected as level 2, so show it as such.
    RadioGroupROP->SetItemIndex(std::min(CtrlSettings.ProtectFlags & 3, 2));
    ChkBoxEnCryp->setChecked((CtrlSettings.ProtectFlags & kEncryptFlag) != 0);
    QString code;
    for (int i = 0; i < kSecurityLen; ++i) {
        code += HexDigits(TargetImages.OptionBytes[kSecurityAt + i], 2) + QLatin1Char(' ');
    }
    EditSecuKey->setText(code);
}

void THC32xOptSetFrm::RadioGroupROPClick() {
    EditSecuKey->setText(RadioGroupROP->ItemIndex() == 1 ? DefaultSecurityCode()
                                                         : kBlankSecurityCode);
}

void THC32xOptSetFrm::BitBtnOKClick() {
    FillOptionBytes(0, kDialogEnd, 0xFF);
    SetProtection(std::max(RadioGroupROP->ItemIndex(), 0), ChkBoxEnCryp->isChecked());
    const std::vector<uint8_t> code = SecurityCodeBytes(EditSecuKey->text());
    // The edit holds at most 36 characters (18 bytes); never write past the used bytes.
    const size_t room = kOptionBytesUsed - kSecurityAt;
    std::copy_n(code.begin(), std::min(code.size(), room),
                TargetImages.OptionBytes.begin() + kSecurityAt);
}

uint8_t THC32xOptSetFrm::HexDigitsToByte(QChar Lo, QChar Hi) {
    return uint8_t(HexValue(Lo) + 16 * HexValue(Hi));
}
