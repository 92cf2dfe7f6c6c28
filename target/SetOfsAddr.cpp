/*
 * Builds the offset dialog as one row of label, address field and OK button. Pressing OK accepts
 * and closes the dialog.
 */
#include "target/SetOfsAddr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormOfsAddr* FormOfsAddr = nullptr;

TFormOfsAddr::TFormOfsAddr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOfsAddr"));
    setWindowTitle(QStringLiteral("设置BIN文件偏移地址"));
    auto* row = new QHBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("设置BIN文件偏移地址：      "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditOfsAddr = new QLineEdit(this);
    EditOfsAddr->setObjectName(QStringLiteral("EditOfsAddr"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK is also pressed by Enter in the address field.
    BitBtn1->setDefault(true);
    row->addWidget(Label1);
    row->addWidget(EditOfsAddr);
    row->addWidget(BitBtn1);
    // Accepting only closes the dialog.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}
