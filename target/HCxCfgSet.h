#pragma once
// Option bytes and read protection, and the protection dialog.
#include <QDialog>
#include <cstdint>

// Marker words of the protection levels and of data encryption.
constexpr uint32_t Level1Marker = 0x5A5A1111;
constexpr uint32_t Level2Marker = 0x5A5A2222;
constexpr uint32_t EncryptMarker = 0x5A5A3333;

// Option bytes 0..127 := 0xFF.
void ClearOptionBytes();
// Turns the protection request into option bytes and flags (series 0x30 and above).
void ApplyProtectOption();
// Reads the protection words out of an HC32F460 flash image.
void TakeProtectWordsFromImage();
// OptSum and OptSumInv of the present option bytes.
void CalcOptSum();

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class THC32xOptSetFrm : public QDialog {
    Q_OBJECT
public:
    explicit THC32xOptSetFrm(QWidget* parent = nullptr);

    TRadioGroup* RadioGroupROP;
    QCheckBox* ChkBoxEnCryp;
    QLabel* LabelSecuKey;
    QLineEdit* EditSecuKey;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnNO;
};

extern THC32xOptSetFrm* HC32xOptSetFrm;
