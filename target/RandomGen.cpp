/*
 * One xorshift32 state, seeded from the clock and kept nonzero, gives each byte as the state
 * modulo 255.
 */
#include "target/RandomGen.h"

#include <chrono>

namespace {

uint32_t state =
    static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;

}  // namespace

void SeedRandom(uint32_t seed) {
    // A zero state would stay zero forever.
    state = seed ? seed : 1u;
}

uint8_t RandomByte() {
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<uint8_t>(state % 255u);
}
