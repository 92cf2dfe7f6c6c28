/*
 * Builds this loader image at compile time as a constexpr array through MakeRamLoaderImage.
 */
#include "link/RamLoaderImages.h"

constexpr std::array<uint8_t, kUrtRamCode1Len> UrtRamCode1 =
    MakeRamLoaderImage<kUrtRamCode1Len>(0x31);
