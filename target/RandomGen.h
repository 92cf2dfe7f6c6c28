#pragma once
// The pseudo-random generator of filler bytes, salts and keys: values 0 to 254.
// Seeded from the clock at program start; tests may seed it.
#include <cstdint>

uint8_t RandomByte();
void SeedRandom(uint32_t seed);
