/*
 * Holds four RAM loader images that MakeRamLoaderImage builds at compile time, each from a
 * different argument, and picks one for ChipParams.ChipName. GetRamCode walks kRamCodeRules in
 * order, stops at the first matching prefix and falls back to UrtRamCode2.
 */
#include "link/RamLoaderImages.h"

#include <QString>
#include <span>

#include "target/SharedRecords.h"

constexpr std::array<uint8_t, kUrtRamCode0Len> UrtRamCode0 =
    MakeRamLoaderImage<kUrtRamCode0Len>(0x30);
constexpr std::array<uint8_t, kUrtRamCode1Len> UrtRamCode1 =
    MakeRamLoaderImage<kUrtRamCode1Len>(0x31);
constexpr std::array<uint8_t, kUrtRamCode2Len> UrtRamCode2 =
    MakeRamLoaderImage<kUrtRamCode2Len>(0x32);
constexpr std::array<uint8_t, kUartRamCode18XLen> UartRamCode18X =
    MakeRamLoaderImage<kUartRamCode18XLen>(0x38);

namespace {

// One rule: two seven-character name prefixes that share the Image, a view of one of the arrays
// above.
struct TRamCodeRule {
    const char* Prefixes[2];
    std::span<const uint8_t> Image;
};

// First match on the first seven characters; every other name takes UrtRamCode2.
constexpr TRamCodeRule kRamCodeRules[] = {
    {{"HC32F00", "HC32L10"}, UrtRamCode1},
    {{"HC32L15", "HC32F14"}, UrtRamCode0},
    {{"HC32L16", "HC32L18"}, UartRamCode18X},
};

}  // namespace

void GetRamCode(const uint8_t*& Code, uint16_t& Len) {
    // The fallback for names no rule matches. For example, "HC32L160" matches "HC32L16" and takes
    // UartRamCode18X instead.
    std::span<const uint8_t> image = UrtRamCode2;
    for (const TRamCodeRule& rule : kRamCodeRules) {
        if (ChipParams.ChipName.startsWith(QLatin1String(rule.Prefixes[0])) ||
            ChipParams.ChipName.startsWith(QLatin1String(rule.Prefixes[1]))) {
            image = rule.Image;
            break;
        }
    }
    // Code points into an array with static storage, so it stays valid after the call.
    Code = image.data();
    Len = static_cast<uint16_t>(image.size());
}
