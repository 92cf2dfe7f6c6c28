#include "target/SerialPlacement.h"

#include <algorithm>
#include <bit>

#include "target/SharedRecords.h"

namespace {

constexpr uint64_t kSmallChipWrap = 0x100000;

}  // namespace

uint32_t SerialWrapSize() {
    const uint64_t flashBytes = uint64_t{ChipParams.FlashSizeKB} * 1024;
    // Never past the image: a typed model larger than it wraps at its end.
    return static_cast<uint32_t>(
        std::clamp<uint64_t>(std::bit_ceil(flashBytes), kSmallChipWrap, kFlashImageSize));
}

uint32_t SerialImageIndex(uint32_t SerialAddr, uint32_t k) {
    // The wrap size is a power of two.
    return (SerialAddr + k) & (SerialWrapSize() - 1);
}

bool IsSerialImageIndex(uint32_t SerialAddr, uint64_t Index) {
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if (SerialImageIndex(SerialAddr, k) == Index) return true;
    }
    return false;
}

bool SerialBelowIndex(uint32_t SerialAddr, uint64_t End) {
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if (SerialImageIndex(SerialAddr, k) >= End) return false;
    }
    return true;
}
