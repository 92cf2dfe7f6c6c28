/*
 * Builds this loader image at compile time as a constexpr array through MakeRamLoaderImage.
 */
#include "link/RamLoaderImages.h"

constexpr std::array<uint8_t, kUartRamCode18XLen> UartRamCode18X =
    MakeRamLoaderImage<kUartRamCode18XLen>(0x38);
