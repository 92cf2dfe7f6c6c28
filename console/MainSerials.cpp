// Serial numbers: the serial-number page's check boxes, the number written into the flash
// image before programming and taken out again when its place moves or a box is unticked,
// and each programmer's own number advanced once its chip got it.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <optional>

#include "console/HexViewModel.h"
#include "console/MainWindow.h"
#include "platform/Errors.h"
#include "platform/HexText.h"
#include "platform/StrToInt.h"
#include "target/InfoLog.h"
#include "target/ObjectFiles.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kRowBytes = THexViewModel::kRowBytes;

std::array<QLineEdit*, 4> SerialEdits(const TTavrinKVQxFRM& form) {
    return {form.SNEdit1, form.SNEdit2, form.SNEdit3, form.SNEdit4};
}

QString SerialText(uint32_t value, bool decimal) {
    return decimal ? QString::number(value) : Hex0x(value, 8);
}

// Byte k (0 = lowest address) of the serial number in the chosen byte order.
uint8_t SerialByte(uint32_t value, int k, bool bigEndian) {
    const int shift = bigEndian ? 8 * (kSerialSize - 1 - k) : 8 * k;
    return static_cast<uint8_t>(value >> shift);
}

// Whether the field shows the number, in whatever form; a text that is no number does not.
bool FieldShows(const QLineEdit* edit, uint32_t value) {
    try {
        return TTavrinKVQxFRM::SerialFieldValue(edit) == value;
    } catch (const EConvertError&) {
        return false;
    }
}

// The image indexes where the controls put the number now; none while a box is unticked
// or the address is no number.
std::optional<TSerialIndexes> WantedSerialPlace(const TTavrinKVQxFRM& form) {
    if (!form.CheckBoxSN->isChecked() || !form.ChkBoxPCSN->isChecked()) return std::nullopt;
    try {
        return SerialIndexes(TTavrinKVQxFRM::SerialFieldValue(form.AddrEdit));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// The grid reads the image; a cell shows its new byte once it is redrawn.
void RedrawSerialBytes(const TTavrinKVQxFRM& form, const TSerialIndexes& indexes) {
    for (const uint32_t index : indexes) {
        form.HexViewerModel->RedrawBytes(TargetImages.FlashImage.data() + index, 1);
    }
}

// The flash checksums after the number went into the image or out of it: the CRC and the
// negated sum over the span that the last collection set.
void ShowSerialImageSum() {
    TakeFlashSums(ImageRanges.ImageStartAddr, ImageRanges.ImageEndAddr, true);
    AddInfo(QStringLiteral("Main Flash ACC AccChkSum = ") + Hex0x(ImageChecksums.FlashSum16, 8));
}

}  // namespace

void TTavrinKVQxFRM::CheckBoxSNClick() {
    const bool on = CheckBoxSN->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{AddrEdit, SNEdit1, SNEdit2, SNEdit3, SNEdit4,
                                                      GainEdit, SNOrderChk, ChkBoxPCSN}) {
        w->setEnabled(on);
    }
    // No image write and no advance while serial numbers are off.
    if (!on) ChkBoxPCSN->setChecked(false);
    ProductionSettings.SerialOn = on ? kFlagOn : 0;
    FollowSerialPlace();
}

void TTavrinKVQxFRM::ChkBoxPCSNClick() {
    FollowSerialPlace();
}

void TTavrinKVQxFRM::AddrEditChange() {
    FollowSerialPlace();
}

void TTavrinKVQxFRM::ChkBoxSNDPClick() {
    // Every text is read before any is rewritten, so a bad one leaves all four as they are.
    const auto edits = SerialEdits(*this);
    std::array<uint32_t, 4> values{};
    for (int i = 0; i < 4; ++i) values[i] = SerialFieldValue(edits[i]);
    const bool decimal = ChkBoxSNDP->isChecked();
    for (int i = 0; i < 4; ++i) edits[i]->setText(SerialText(values[i], decimal));
}

void TTavrinKVQxFRM::PutSerialIntoImage() {
    // The image (view, memory and project saves) holds programmer 1's number; the program
    // packets of every programmer patch in its own.
    const uint32_t value = ProductionSettings.SerialValue[1];
    const uint32_t addr = ProductionSettings.SerialAddr;
    const bool bigEndian = SNOrderChk->isChecked();
    TSerialBytes bytes{};
    for (int k = 0; k < kSerialSize; ++k) bytes[k] = SerialByte(value, k, bigEndian);
    const TSerialIndexes before = SerialInImage.Indexes();
    const TSerialIndexes at = SerialIndexes(addr);
    SerialInImage.Put(TargetImages.FlashImage.data(), at, bytes);
    RedrawSerialBytes(*this, before);
    RedrawSerialBytes(*this, at);
    ShowSerialImageSum();
    RedrawHexRows((addr - ChipParams.FlashStartAddr) & ~(kRowBytes - 1));
}

void TTavrinKVQxFRM::FollowSerialPlace() {
    if (!SerialInImage.Placed()) return;
    const std::optional<TSerialIndexes> wanted = WantedSerialPlace(*this);
    if (wanted && *wanted == SerialInImage.Indexes()) return;
    const TSerialIndexes at = SerialInImage.Indexes();
    if (!SerialInImage.Withdraw(TargetImages.FlashImage.data())) return;
    RedrawSerialBytes(*this, at);
    ShowSerialImageSum();
}

void TTavrinKVQxFRM::AdvanceSerialNumbers(uint8_t Slot, const TSlotSerial& Written) {
    // A number that went into a chip is used up, whatever the boxes say by now. Each
    // programmer writes its own number, so only its own field moves on, by the step its
    // run started with.
    if (Written.SerialOn == 0 || Slot >= kSlotCount) return;
    QLineEdit* edit = SerialEdits(*this)[Slot];
    // A field that no longer shows the chip's number holds one that the operator typed
    // meanwhile, for the next chip.
    if (!FieldShows(edit, Written.SerialValue)) return;
    uint32_t& value = ProductionSettings.SlotSerialValue(Slot);
    value = Written.SerialValue + Written.SerialStep;
    edit->setText(SerialValueText(value));
}

QString TTavrinKVQxFRM::SerialValueText(uint32_t Value) const {
    return SerialText(Value, ChkBoxSNDP->isChecked());
}

uint32_t TTavrinKVQxFRM::SerialFieldValue(const QLineEdit* Edit) {
    return static_cast<uint32_t>(StrToInt64(Edit->text()));
}
