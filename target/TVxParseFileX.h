#pragma once
// Object files (Intel HEX, S-records, raw binary) and the check values that the whole
// system shares.
#include <cstdint>

// ---- check values --------------------------------------------------------------------
// A span is Buf[StartIdx..EndIdx], both inclusive; it is valid when StartIdx <= EndIdx
// and both are at most 0xFFFFFF. An invalid span gives 0 and reads nothing.

// The system's 16-bit check value: constant 0x4A12, one right shift per byte.
uint16_t CalcCrc16(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx);
// 32-bit byte sum; its low 16 bits are the Acc16 value.
uint32_t CalcAccSum(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx);
// Acc16 negated: (0x10000 - Acc16) mod 0x10000.
inline uint16_t NegatedAcc16(uint32_t sum) { return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu)); }
// Two hexadecimal characters to one byte; never refused.
uint8_t HexPairToByte(char Hi, char Lo);
// Fills rows 0..LastRow of 16 bytes with Value.
void FillRows16(uint8_t* Buf, uint32_t LastRow, uint8_t Value);
