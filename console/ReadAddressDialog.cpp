#include "console/ReadAddressDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/HexText.h"
#include "platform/SpinEdit.h"
#include "platform/StrToInt.h"
#include "target/SharedRecords.h"

TSetAddressForm* SetAddressForm = nullptr;

namespace {

const QString kCaption = QStringLiteral("Specify Read Address");
const QString kAddrPrompt = QStringLiteral("设置需要读取的首地址： ");
const QString kLengthPrompt = QStringLiteral("设置需要读取的数据长度：  ");

// The answer to a read carries at most 4096 bytes, and reads go by rows of 16.
constexpr int kMinReadLength = 16;
constexpr int kMaxReadLength = 4096;
constexpr int kReadLengthStep = 16;
constexpr int kReadLengthDigits = 4;
constexpr uint32_t kReadAddrAlign = 0xF;

}  // namespace

TSetAddressForm::TSetAddressForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetAddressForm"));
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditAddr = new QLineEdit(this);
    EditAddr->setObjectName(QStringLiteral("EditAddr"));
    // Wide enough for a whole address with room to spare.
    EditAddr->setMinimumWidth(
        EditAddr->fontMetrics().horizontalAdvance(QStringLiteral("0xFFFFFFFF")) + 24);
    SpinEditRD =
        new TSpinEdit(kMinReadLength, kMaxReadLength, kReadLengthStep, kMinReadLength, this);
    SpinEditRD->setObjectName(QStringLiteral("SpinEditRD"));
    SpinEditRD->SetMaxLength(kReadLengthDigits);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnOK->setMinimumWidth(90);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EditAddr, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(SpinEditRD, 1, 1);
    grid->addWidget(BitBtnOK, 2, 0, 1, 2, Qt::AlignHCenter);
    // An OK button: the dialog closes after the click handler, also when it failed.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        Guard([this] { BitBtnOKClick(); });
        accept();
    });
}

void TSetAddressForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TSetAddressForm::FormShow() {
    Label1->setText(kAddrPrompt);
    Label2->setText(kLengthPrompt);
    EditAddr->setText(Hex0x(ReadRequest.ReadAddr, 8));
    SpinEditRD->SetValue(ReadRequest.ReadLength);
}

void TSetAddressForm::BitBtnOKClick() {
    // Parsed first: a bad text leaves the whole request as it was.
    const uint32_t addr = static_cast<uint32_t>(StrToInt(EditAddr->text()));
    // A typed length is held within 16..4096, arrows or not.
    ReadRequest.ReadLength = static_cast<uint16_t>(SpinEditRD->Commit());
    ReadRequest.ReadAddr = addr & ~kReadAddrAlign;
}

bool ExecReadAddressDialog() {
    TSetAddressForm form(TavrinKVQxFRM);
    SetAddressForm = &form;
    struct ClearFormVariable {
        ~ClearFormVariable() { SetAddressForm = nullptr; }
    } clearOnExit;
    return Dialogs::ExecForm(form) == QDialog::Accepted;
}
