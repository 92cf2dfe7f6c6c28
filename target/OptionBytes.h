#pragma once
// Option bytes and read protection, and the protection dialog.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

// Marker words of the protection levels and of data encryption.
constexpr uint32_t Level1Marker = 0x5A5A1111;
constexpr uint32_t Level2Marker = 0x5A5A2222;
constexpr uint32_t EncryptMarker = 0x5A5A3333;

// Where an HC32F460 image carries its protection words: flash image offsets
// kProtectWordsAt..kProtectWordsEnd - 1.
constexpr uint32_t kProtectWordsAt = 0x410;
constexpr uint32_t kProtectWordsEnd = 0x420;

// Option bytes 0..127 := 0xFF.
void ClearOptionBytes();
// Turns the protection request into option bytes and flags (series 0x30 and above).
// For series 0x40 and above the request is ChkBoxEnROP as the settings collection
// took it into ReadProtectEnabled just before.
void ApplyProtectOption();
// Reads the protection words out of an HC32F460 flash image. The object file loader calls
// it only for a file that put data there.
void TakeProtectWordsFromImage();
// What brought option bytes into the image; the log names it when the protection changes.
enum class TOptionBytesLoad { OptionByteFile, ObjectFile, OtpFile, Project };
// The protection of option bytes that a load has just written (series 0x30; other series
// keep their own rules), so that the dialog, ProtectFlags, CtrlFlags2 bits 4 and 5 and
// option bytes 0..11 tell one protection. A level's marker sets that level (level 1 wins,
// the other marker is erased) and encryption from bytes 8..11: on unless they hold
// EncryptMarker, as the dialog writes them. Without a marker the protection stays as set;
// at level 1 or 2 bytes 8..11 are then written from its encryption. A change is logged,
// except for a project.
void TakeProtectFromOptionBytes(TOptionBytesLoad From);
// The protection request of a loaded project, once its option bytes are back: without a
// marker the project's encryption (ProtectFlags bit 7 or CtrlFlags2 bit 5 of its record) at
// no level, else the option bytes' protection as for any load.
void TakeProtectFromProject(uint8_t SavedProtectFlags, uint8_t SavedCtrlFlags2);
// OptSum and OptSumInv of the present option bytes.
void CalcOptSum();

// The security code bytes of a text of hexadecimal pairs: spaces between pairs are
// optional, a lone digit is a byte below 16, other characters count as digit 0.
std::vector<uint8_t> SecurityCodeBytes(const QString& Text);

// The user's default security code: upper-case pairs separated by single spaces.
// It is a secret of the production line: never write it to the log.
QString DefaultSecurityCode();
// Where the default security code is kept in the user's settings.
extern const QString kSecurityCodeSettingKey;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class THC32xOptSetFrm : public QDialog {
    Q_OBJECT
  public:
    explicit THC32xOptSetFrm(QWidget* parent = nullptr);

    // Shows the protection request and the security code of the option bytes.
    void FormShow();
    // A new level brings its security code text.
    void RadioGroupROPClick();
    // The confirmation: writes the request into the option bytes and the flags.
    void BitBtnOKClick();
    // value(Lo) + 16 value(Hi); characters that are no hexadecimal digit count as 0.
    static uint8_t HexDigitsToByte(QChar Lo, QChar Hi);

    TRadioGroup* RadioGroupROP;
    QCheckBox* ChkBoxEnCryp;
    QLabel* LabelSecuKey;
    QLineEdit* EditSecuKey;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnNO;

  protected:
    void showEvent(QShowEvent* event) override;
};

extern THC32xOptSetFrm* HC32xOptSetFrm;
