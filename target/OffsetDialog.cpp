/*
 * Asks where a raw binary file's first byte goes and turns the typed address into BinLoadOffset,
 * an offset from the flash start. Each show resets the offset to 0 and offers the flash start in
 * the edit. The OK click checks the address against the flash image and stores the offset, and the
 * dialog's result tells the caller whether the load goes on.
 */
#include "target/OffsetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/HexText.h"
#include "platform/StrToInt.h"
#include "target/SharedRecords.h"

TFormOfsAddr* FormOfsAddr = nullptr;

namespace {
const QString kCaption = QStringLiteral("设置BIN文件偏移地址");
const QString kPrompt = QStringLiteral("设置BIN文件偏移地址：      ");
}  // namespace

TFormOfsAddr::TFormOfsAddr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOfsAddr"));
    setWindowTitle(kCaption);
    auto* row = new QHBoxLayout(this);
    Label1 = new QLabel(kPrompt, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditOfsAddr = new QLineEdit(this);
    EditOfsAddr->setObjectName(QStringLiteral("EditOfsAddr"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    row->addWidget(Label1);
    row->addWidget(EditOfsAddr);
    row->addWidget(BitBtn1);
    // The dialog closes after the click handler, also when it failed; a refused entry
    // then cancels the load.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        bool taken = false;
        Guard([this, &taken] { taken = BitBtn1Click(); });
        done(taken ? Accepted : kRefused);
    });
}

void TFormOfsAddr::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFormOfsAddr::FormShow() {
    setWindowTitle(kCaption);
    Label1->setText(kPrompt);
    // Offset 0 puts the file at the flash start, whatever address that is.
    ImageRanges.BinLoadOffset = 0;
    EditOfsAddr->setText(Hex0x(ChipParams.FlashStartAddr, 8));
}

bool TFormOfsAddr::BitBtn1Click() {
    const uint32_t addr = static_cast<uint32_t>(StrToInt(EditOfsAddr->text()));
    const uint64_t flashStart = ChipParams.FlashStartAddr;
    // Summed in 64 bits so that a flash start near the top of the 32-bit space cannot wrap. The
    // limit itself is already out of range.
    const uint64_t flashLimit = flashStart + kFlashImageSize;
    if (addr < flashStart || addr >= flashLimit) {
        Dialogs::Information(QStringLiteral("BIN文件偏移地址超出范围：%1 ~ %2")
                                 .arg(Hex0x(flashStart, 8), Hex0x(flashLimit - 1, 8)));
        return false;
    }
    // With a flash start of 0x08000000 and a typed 0x08001000, the offset is 0x1000.
    ImageRanges.BinLoadOffset = static_cast<uint32_t>(addr - flashStart);
    return true;
}
