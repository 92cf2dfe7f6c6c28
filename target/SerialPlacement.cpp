#include "target/SerialPlacement.h"

#include <algorithm>
#include <bit>

#include "target/ObjectFiles.h"

namespace {

constexpr uint64_t kSmallChipWrap = 0x100000;

}  // namespace

TSerialInImage SerialInImage;

uint32_t SerialWrapSize() {
    const uint64_t flashBytes = uint64_t{ChipParams.FlashSizeKB} * 1024;
    // Never past the image: a typed model larger than it wraps at its end.
    return static_cast<uint32_t>(
        std::clamp<uint64_t>(std::bit_ceil(flashBytes), kSmallChipWrap, kFlashImageSize));
}

bool SerialFitsBelow(uint32_t SerialAddr, uint64_t End) {
    const TSerialIndexes at = SerialIndexes(SerialAddr);
    // Past the wrap the last bytes would go on at index 0, over the chip's first bytes.
    return at[kSerialSize - 1] == at[0] + (kSerialSize - 1) && at[kSerialSize - 1] < End;
}

TSerialIndexes SerialIndexes(uint32_t SerialAddr) {
    // The wrap size is a power of two.
    const uint32_t mask = SerialWrapSize() - 1;
    TSerialIndexes at{};
    for (uint32_t k = 0; k < kSerialSize; ++k) at[k] = (SerialAddr + k) & mask;
    return at;
}

void TSerialInImage::Put(uint8_t* Image, const TSerialIndexes& Indexes, const TSerialBytes& Bytes) {
    if (Indexes != indexes_) Withdraw(Image);
    indexes_ = Indexes;
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        uint8_t& byte = Image[indexes_[k]];
        if (!held_[k]) under_[k] = byte;
        byte = written_[k] = Bytes[k];
        held_[k] = true;
    }
}

bool TSerialInImage::Withdraw(uint8_t* Image) {
    const bool changed = TakeOutOf(Image, kFlashImageSize);
    held_.fill(false);
    return changed;
}

bool TSerialInImage::TakeOutOf(uint8_t* Copy, uint64_t Count) const {
    bool changed = false;
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if (!held_[k] || indexes_[k] >= Count) continue;
        uint8_t& byte = Copy[indexes_[k]];
        // A byte that no longer holds what was written there holds someone else's data.
        if (byte != written_[k] || byte == under_[k]) continue;
        byte = under_[k];
        changed = true;
    }
    return changed;
}

void TSerialInImage::Replaced(uint64_t From, uint64_t Count) {
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if (indexes_[k] >= From && indexes_[k] - From < Count) held_[k] = false;
    }
}

bool TSerialInImage::Placed() const {
    return std::any_of(held_.begin(), held_.end(), [](bool held) { return held; });
}

TFlashToSave::TFlashToSave(uint64_t Count) {
    const TImageChecksums& sums = ImageChecksums;
    const uint8_t* image = TargetImages.FlashImage.data();
    const size_t count = static_cast<size_t>(std::min<uint64_t>(Count, kFlashImageSize));
    bytes_ = std::span<const uint8_t>(image, count);
    crc_ = sums.FlashCrc;
    sum16_ = sums.FlashSum16;
    if (!SerialInImage.Placed()) return;
    // The whole image, so that the checksum span is covered wherever it lies.
    copy_.assign(image, image + kFlashImageSize);
    if (!SerialInImage.TakeOutOf(copy_.data(), copy_.size())) return;
    bytes_ = std::span<const uint8_t>(copy_).first(count);
    const TFlashSums stored =
        CalcFlashSums(copy_.data(), sums.FlashSumFirst, sums.FlashSumLast, sums.FlashSumNegated);
    crc_ = stored.Crc;
    sum16_ = stored.Sum16;
}
