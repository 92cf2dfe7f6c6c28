#pragma once
// The target RAM loader images that a download sends first, and the choice of one for the
// chosen chip. They stand in for the code that the programmers' maker supplies for the
// target chips; the programmer simulator uses the same images.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kUrtRamCode0Len = 3138;
constexpr std::size_t kUrtRamCode1Len = 1970;
constexpr std::size_t kUrtRamCode2Len = 2034;
constexpr std::size_t kUartRamCode18XLen = 2866;

// Byte j of an image is (seed + 13 j + (j >> 8)) mod 256.
template <std::size_t N>
constexpr std::array<uint8_t, N> MakeRamLoaderImage(uint8_t seed) {
    std::array<uint8_t, N> image{};
    for (std::size_t j = 0; j < N; ++j) {
        image[j] = static_cast<uint8_t>(seed + 13 * j + (j >> 8));
    }
    return image;
}

extern const std::array<uint8_t, kUrtRamCode0Len> UrtRamCode0;
extern const std::array<uint8_t, kUrtRamCode1Len> UrtRamCode1;
extern const std::array<uint8_t, kUrtRamCode2Len> UrtRamCode2;
extern const std::array<uint8_t, kUartRamCode18XLen> UartRamCode18X;

// The image for ChipName (first seven characters) and its length.
void GetRamCode(const uint8_t*& Code, uint16_t& Len);
