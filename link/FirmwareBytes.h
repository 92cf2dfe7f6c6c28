#pragma once
// Byte readers of the programmer firmware file: each one adds the raw bytes it reads to a
// running 32-bit sum (wrapping), before any unmasking.
#include <cstdint>
#include <string>

// Byte 0 + 256 x byte 1.
uint16_t ReadWordSum(const uint8_t* P, uint32_t& Sum);
// Text is emptied, then gets one character per byte: the byte xor Mask, or character 0
// for a zero byte.
void ReadMaskedText(const uint8_t* P, uint32_t& Sum, uint8_t Count, uint8_t Mask,
                    std::string& Text);
void AddToSum(const uint8_t* P, uint32_t& Sum, uint16_t Count);
// Copies the bytes to the start of FirmwareFile.FwVersion; a count that would leave no
// terminating zero is cut to the record's length less one.
void ReadFwVersion(const uint8_t* P, uint32_t& Sum, uint16_t Count);
