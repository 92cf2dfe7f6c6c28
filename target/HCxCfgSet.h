#pragma once
// The protection dialog.
#include <QDialog>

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
