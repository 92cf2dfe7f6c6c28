#pragma once
// The target RAM loader images and the choice of one for the chosen chip.
#include <cstdint>

// The image for ChipName (first seven characters) and its length.
void GetRamCode(const uint8_t*& Code, uint16_t& Len);
