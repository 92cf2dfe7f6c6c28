/*
 * Builds this loader image at compile time as a constexpr array through MakeRamLoaderImage.
 */
#include "link/RamLoaderImages.h"

constexpr std::array<uint8_t, kUrtRamCode2Len> UrtRamCode2 =
    MakeRamLoaderImage<kUrtRamCode2Len>(0x32);
