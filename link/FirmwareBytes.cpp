/*
 * Readers for the firmware file's parser. Each one adds every raw byte it touches to the caller's
 * wrapping 32-bit sum, even bytes it does not keep.
 */
#include "link/FirmwareBytes.h"

#include <algorithm>

#include "target/SharedRecords.h"

uint16_t ReadWordSum(const uint8_t* P, uint32_t& Sum) {
    Sum += P[0];
    Sum += P[1];
    // The word is little-endian: bytes 0x34, 0x12 give 0x1234 and add 0x46 to Sum.
    return static_cast<uint16_t>(P[0] | (P[1] << 8));
}

void ReadMaskedText(const uint8_t* P, uint32_t& Sum, uint8_t Count, uint8_t Mask,
                    std::string& Text) {
    Text.clear();
    for (uint8_t i = 0; i < Count; ++i) {
        Sum += P[i];
        Text.push_back(static_cast<char>(P[i] == 0 ? 0 : P[i] ^ Mask));
    }
}

void AddToSum(const uint8_t* P, uint32_t& Sum, uint16_t Count) {
    for (uint16_t i = 0; i < Count; ++i) Sum += P[i];
}

void ReadFwVersion(const uint8_t* P, uint32_t& Sum, uint16_t Count) {
    auto& version = FirmwareFile.FwVersion;
    // A Count of the record's size or more is cut to size - 1, so the record's last byte keeps the
    // zero left by LoadFirmwareFile's fill(0). The sum still takes all Count bytes.
    const uint16_t kept = std::min<uint16_t>(Count, version.size() - 1);
    std::copy_n(P, kept, reinterpret_cast<uint8_t*>(version.data()));
    AddToSum(P, Sum, Count);
}
