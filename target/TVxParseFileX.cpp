/*
 * Computes check values over inclusive byte spans, turns hex character pairs into bytes and fills
 * 16-byte rows. Both span functions call ValidSpan before reading any byte.
 */
#include "target/TVxParseFileX.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxSpanIndex = 0xFFFFFF;

bool ValidSpan(uint32_t start, uint32_t end) {
    // Bounding end keeps i <= EndIdx from wrapping, and the bound keeps CalcAccSum below overflow:
    // 0x1000000 bytes of 0xFF sum to 0xFF000000.
    return start <= kMaxSpanIndex && end <= kMaxSpanIndex && start <= end;
}

int HexCharValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return static_cast<uint8_t>(c - '0');
}

}  // namespace

uint16_t CalcCrc16(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx) {
    if (!ValidSpan(StartIdx, EndIdx)) return 0;
    uint16_t crc = 0;
    for (uint32_t i = StartIdx; i <= EndIdx; ++i) {
        // Example: bytes 01 00 give 0x0001 and then 0x4A12, because the odd crc selects the mask.
        const uint16_t mask = (crc & 1u) ? 0x4A12u : 0u;
        crc = static_cast<uint16_t>(mask ^ (crc >> 1) ^ Buf[i]);
    }
    return crc;
}

uint32_t CalcAccSum(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx) {
    if (!ValidSpan(StartIdx, EndIdx)) return 0;
    uint32_t sum = 0;
    for (uint32_t i = StartIdx; i <= EndIdx; ++i) sum += Buf[i];
    return sum;
}

uint8_t HexPairToByte(char Hi, char Lo) {
    return static_cast<uint8_t>(HexCharValue(Hi) * 16 + HexCharValue(Lo));
}

void FillRows16(uint8_t* Buf, uint32_t LastRow, uint8_t Value) {
    std::memset(Buf, Value, (static_cast<size_t>(LastRow) + 1) * 16);
}
