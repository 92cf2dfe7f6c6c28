#include "target/SerialPlacement.h"

#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kSerialImageMask = 0xFFFFF;

}  // namespace

uint32_t SerialImageIndex(uint32_t SerialAddr, uint32_t k) {
    return (SerialAddr + k) & kSerialImageMask;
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
