/*
 * Builds this loader image at compile time as a constexpr array through MakeRamLoaderImage.
 */
#include "link/RamLoaderImages.h"

constexpr std::array<uint8_t, kUrtRamCode0Len> UrtRamCode0 =
    MakeRamLoaderImage<kUrtRamCode0Len>(0x30);
