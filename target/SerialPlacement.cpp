#include "target/SerialPlacement.h"

#include <algorithm>
#include <bit>

#include "target/LoadedBytes.h"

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
        if (!held_[k]) under_[k] = Image[indexes_[k]];
        written_[k] = Bytes[k];
        LoadedBytes.Write(Image, indexes_[k], Bytes[k]);
        held_[k] = true;
    }
}

bool TSerialInImage::Under(uint32_t k, const uint8_t* Image, uint64_t Count, uint8_t& Byte) const {
    if (!held_[k] || indexes_[k] >= Count) return false;
    const uint8_t byte = Image[indexes_[k]];
    // A byte that no longer holds what was written there holds someone else's data.
    if (byte != written_[k] || byte == under_[k]) return false;
    Byte = under_[k];
    return true;
}

bool TSerialInImage::Withdraw(uint8_t* Image) {
    bool changed = false;
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        uint8_t under = 0;
        if (!Under(k, Image, kFlashImageSize, under)) continue;
        LoadedBytes.Write(Image, indexes_[k], under);
        changed = true;
    }
    held_.fill(false);
    return changed;
}

bool TSerialInImage::TakeOutOf(uint8_t* Copy, uint64_t Count) const {
    bool changed = false;
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        uint8_t under = 0;
        if (!Under(k, Copy, Count, under)) continue;
        Copy[indexes_[k]] = under;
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
