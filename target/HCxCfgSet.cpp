/*
 * Builds the protection dialog. A three-choice read-protection group and an encryption check box
 * each span both grid columns, the security-code edit sits beside its label, and the OK and Cancel
 * buttons accept or reject the dialog.
 */
#include "target/HCxCfgSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/TRadioGroup.h"

// Stays null until a caller creates the dialog; the constructor does not assign it.
THC32xOptSetFrm* HC32xOptSetFrm = nullptr;

THC32xOptSetFrm::THC32xOptSetFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HC32xOptSetFrm"));
    setWindowTitle(QStringLiteral("HC32x保护配置"));
    auto* grid = new QGridLayout(this);
    RadioGroupROP = new TRadioGroup(QStringLiteral("保护设置"),
                                    {QStringLiteral("未保护"), QStringLiteral("一级读保护"),
                                     QStringLiteral("二级读保护")},
                                    0, this);
    RadioGroupROP->setObjectName(QStringLiteral("RadioGroupROP"));
    ChkBoxEnCryp = new QCheckBox(QStringLiteral("启用数据加密功能"), this);
    ChkBoxEnCryp->setObjectName(QStringLiteral("ChkBoxEnCryp"));
    LabelSecuKey = new QLabel(QStringLiteral("设置安全认证码：    "), this);
    EditSecuKey = new QLineEdit(this);
    EditSecuKey->setObjectName(QStringLiteral("EditSecuKey"));
    // The edit accepts at most 36 characters, and 300 pixels is its narrowest width.
    EditSecuKey->setMaxLength(36);
    EditSecuKey->setMinimumWidth(300);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    // OK is the default button, so Enter accepts the dialog.
    BitBtnOK->setDefault(true);
    BitBtnNO = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnNO->setObjectName(QStringLiteral("BitBtnNO"));
    grid->addWidget(RadioGroupROP, 0, 0, 1, 2);
    grid->addWidget(ChkBoxEnCryp, 1, 0, 1, 2);
    grid->addWidget(LabelSecuKey, 2, 0);
    grid->addWidget(EditSecuKey, 2, 1);
    grid->addWidget(BitBtnOK, 3, 0);
    grid->addWidget(BitBtnNO, 3, 1);
    // The buttons only close the dialog with a result; nothing here reads the choices.
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnNO, &QPushButton::clicked, this, &QDialog::reject);
}

void ClearOptionBytes() {}
void ApplyProtectOption() {}
void TakeProtectWordsFromImage() {}
void CalcOptSum() {}
