// Random lines against the two record parsers: whatever a line holds, nothing is written
// outside the destination or the option bytes. Seeded and bounded; run under ASan too.
#include <gtest/gtest.h>

#include <random>

#include "ObjFileTestUtil.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Lines that reach every branch: data near the ends of the destination and of the option
// window, base records, ignored and refused types.
std::vector<std::string> SeedLines() {
    return {
        HexRecord(0x00, 0x0000, Pattern(16)),
        HexRecord(0x00, 0x0FF8, Pattern(32)),
        HexRecord(0x00, 0xFFF0, Pattern(32)),
        HexRecord(0x00, 0xF8F0, Pattern(32)),
        HexRecord(0x00, 0xF9F8, Pattern(16)),
        HexRecord(0x04, 0x0000, {0x00, 0x3F}),
        HexRecord(0x04, 0x0000, {0x1F, 0xFF}),
        HexRecord(0x02, 0x0000, {0xFF, 0xFF}),
        HexRecord(0x01, 0x0000, {}),
        HexRecord(0x05, 0x0000, {0, 0, 0, 0}),
        ":FF000000" + std::string(510, 'A') + "00",
        SRecord('1', 2, 0x0FF8, Pattern(32)),
        SRecord('2', 3, 0x3FFFF0, Pattern(32)),
        SRecord('3', 4, 0x1FFFF8F0, Pattern(32)),
        SRecord('3', 4, 0x1FFFF9F8, Pattern(32)),
        SRecord('3', 4, 0xFFFFFFF0, Pattern(32)),
        "S9030000FC",
        "SFFFFFFFF" + std::string(500, 'F'),
    };
}

class Mutator {
  public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    std::string Mutate(std::string line) {
        static const char kChars[] = "0123456789ABCDEFabcdefS:Gz \t";
        const int edits = Pick(1, 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = line.empty() ? 0 : size_t(Pick(0, int(line.size()) - 1));
            switch (Pick(0, 5)) {
                case 0:  // replace a character
                    if (!line.empty()) line[at] = kChars[Pick(0, sizeof(kChars) - 2)];
                    break;
                case 1:  // any byte at all
                    if (!line.empty()) line[at] = char(Pick(0, 255));
                    break;
                case 2:  // cut the line
                    line.resize(at);
                    break;
                case 3:  // insert
                    line.insert(at, 1, kChars[Pick(0, sizeof(kChars) - 2)]);
                    break;
                case 4:  // another byte count
                    if (line.size() > 3) {
                        const std::string count = HexByte(Pick(0, 255));
                        line[2 - (line[0] == 'S' ? 0 : 1)] = count[0];
                        line[3 - (line[0] == 'S' ? 0 : 1)] = count[1];
                    }
                    break;
                default:  // drop a character
                    if (!line.empty()) line.erase(at, 1);
                    break;
            }
        }
        return line;
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    uint32_t Word() { return std::uniform_int_distribution<uint32_t>()(rng_); }

  private:
    std::mt19937 rng_;
};

bool Intact(const uint8_t* p, size_t n, uint8_t v) {
    return std::all_of(p, p + n, [v](uint8_t b) { return b == v; });
}

TEST(RecordFuzz, NoLineWritesOutsideItsDestinations) {
    const std::vector<std::string> seeds = SeedLines();
    // Destinations: a small one (the OTP image's size) and one of the full window, each
    // with guard bytes around it.
    for (const size_t destSize : {size_t{4096}, size_t{kObjWindowSize}}) {
        SCOPED_TRACE(destSize);
        Bytes area(destSize + 2 * kGuard, 0);
        std::fill_n(area.begin(), kGuard, kGuardByte);
        std::fill_n(area.end() - kGuard, kGuard, kGuardByte);
        const std::span<uint8_t> dest(area.data() + kGuard, destSize);
        ResetSharedRecords();
        TargetImages.DataAreaImage.fill(kGuardByte);  // just before the option bytes
        TargetImages.CfgBlock.fill(kGuardByte);       // just after them

        Mutator m(0x410 + uint32_t(destSize));
        const uint32_t bases[] = {0, 0x00000FF0, 0x003FF000, 0x1FFFF000, 0xFFFFF000};
        const uint32_t windows[] = {0xFFFFFFFF, 0x1FFFF800, 0x00000F00, 0xFFFFFF00};
        for (int i = 0; i < 60000; ++i) {
            const std::string line = m.Mutate(seeds[size_t(m.Pick(0, int(seeds.size()) - 1))]);
            const uint32_t base = bases[m.Pick(0, 4)];
            ChipParams.OptFileAddr = windows[m.Pick(0, 3)];
            uint32_t lin = m.Word(), seg = m.Pick(0, 1) ? 0 : m.Word() & 0xFFFF0;
            uint32_t lo = 0xFFFFFFFF, hi = 0, sum = 0, rec = 0;
            const uint8_t hexCode = ParseHexLine(line, base, dest, lin, seg, lo, hi, sum);
            const uint8_t sCode = ParseS19Line(line, base, dest, rec, lo, hi, sum);
            ASSERT_LE(hexCode, 5) << line;
            ASSERT_LE(sCode, 4) << line;
            ASSERT_NE(sCode, 3) << line;
            if (i % 1000 == 0 || i == 59999) {
                ASSERT_TRUE(Intact(area.data(), kGuard, kGuardByte)) << line;
                ASSERT_TRUE(Intact(area.data() + kGuard + destSize, kGuard, kGuardByte)) << line;
                ASSERT_TRUE(
                    Intact(TargetImages.DataAreaImage.data(), kDataAreaImageSize, kGuardByte));
                ASSERT_TRUE(Intact(TargetImages.CfgBlock.data(), kCfgBlockSize, kGuardByte));
            }
        }
    }
    ResetSharedRecords();
}

}  // namespace
