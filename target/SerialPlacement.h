#pragma once
// Where the bytes of a serial number lie in the flash image: the byte for address a at
// index a modulo the wrap size, the flash start not taken off, so four bytes that cross a
// multiple of the wrap size go on at index 0. The wrap size is 1 MiB; a chip larger than
// that has its flash size rounded up to a power of two, so that its number never lands in
// its first MiB of code. The image write, the program packets and the verify all place the
// number by this rule, so the chips get it where the image has it.
#include <cstdint>

// The span at which a number's place wraps for the chosen chip.
uint32_t SerialWrapSize();

// The image index of byte k (0: the number's own address) of the number at SerialAddr.
uint32_t SerialImageIndex(uint32_t SerialAddr, uint32_t k);
// Whether the image index holds one of the number's bytes.
bool IsSerialImageIndex(uint32_t SerialAddr, uint64_t Index);
// Whether every byte of the number lies below the image index End.
bool SerialBelowIndex(uint32_t SerialAddr, uint64_t End);
