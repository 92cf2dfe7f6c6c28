// The shared check values (Crc16, byte sum, negated Acc16) with their span rule, the
// hexadecimal pair reader and the row filler.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "target/ObjectFiles.h"

namespace {

const uint8_t kAbc[] = {'a', 'b', 'c'};

}  // namespace

// The span end is an inclusive index, so end 0 covers only 'a'. A one-byte crc is the byte itself,
// and the sums grow from 0x61 to 0x61 + 0x62 = 0xC3, then to 0xC3 + 0x63 = 0x126.
TEST(CheckValues, AbcByteByByte) {
    // crc after each byte of "abc", and the sums of the same spans.
    struct Case {
        uint32_t end;
        uint16_t crc;
        uint32_t sum;
    } cases[] = {{0, 0x0061, 0x61}, {1, 0x4A40, 0xC3}, {2, 0x2543, 0x126}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(CalcCrc16(kAbc, 0, c.end), c.crc);
        EXPECT_EQ(CalcAccSum(kAbc, 0, c.end), c.sum);
    }
    EXPECT_EQ(CalcAccSum(kAbc, 0, 2) & 0xFFFF, 0x0126u);
    // Negation uses only the low 16 bits of the sum: 0x10000 - 0x0126 = 0xFEDA.
    EXPECT_EQ(NegatedAcc16(CalcAccSum(kAbc, 0, 2)), 0xFEDA);
}

TEST(CheckValues, SpanStartsWhereAsked) {
    const uint8_t buf[] = {0x99, 0x77, 'a', 'b', 'c', 0x55};
    // Indices 2..4 select "abc" after two unrelated bytes, and the values match the span that
    // starts at 0 in the first test.
    EXPECT_EQ(CalcCrc16(buf, 2, 4), 0x2543);
    EXPECT_EQ(CalcAccSum(buf, 2, 4), 0x126u);
}

TEST(CheckValues, SingleByteIsItsOwnValue) {
    for (int b : {0x00, 0x01, 0x5A, 0x80, 0xC0, 0xFF}) {
        SCOPED_TRACE(b);
        const uint8_t buf[] = {0xEE, static_cast<uint8_t>(b), 0xEE};
        // A one-byte span gives that byte back unchanged, whichever of its bits are set.
        EXPECT_EQ(CalcCrc16(buf, 1, 1), b);
        EXPECT_EQ(CalcAccSum(buf, 1, 1), static_cast<uint32_t>(b));
    }
}

TEST(CheckValues, LeadingZerosLeaveTheCrcAtZero) {
    std::vector<uint8_t> buf(1000, 0x00);
    EXPECT_EQ(CalcCrc16(buf.data(), 0, 999), 0);
    EXPECT_EQ(CalcAccSum(buf.data(), 0, 999), 0u);
    buf.insert(buf.end(), std::begin(kAbc), std::end(kAbc));
    // Zero bytes before the data keep the crc at zero, so 999 zeros followed by "abc" end on the
    // same 0x2543 as "abc" alone.
    EXPECT_EQ(CalcCrc16(buf.data(), 0, 1002), 0x2543);
}

// A span whose end comes before its start, or that has any index at or above 0x1000000, gives 0
// for both values.
TEST(CheckValues, InvalidSpansGiveZeroAndReadNothing) {
    struct Case {
        uint32_t start;
        uint32_t end;
    } cases[] = {
        {5, 4},                    // end before start
        {0x1000000, 0x1000000},    // both out of range
        {0, 0x1000000},            // end out of range
        {0x1000000, 0x1000001},    // start out of range
        {0, 0xFFFFFFFF},           // a size of 0 minus one
        {0xFFFFFFFF, 0xFFFFFFFF},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << ".." << c.end);
        // A null buffer: any byte read would crash.
        EXPECT_EQ(CalcCrc16(nullptr, c.start, c.end), 0);
        EXPECT_EQ(CalcAccSum(nullptr, c.start, c.end), 0u);
    }
}

// 0xFFFFFF is the highest index still accepted. The sum counts the 0xFFFFFF ones before it plus
// the final 0xA7.
TEST(CheckValues, LastValidIndexIsIncluded) {
    std::vector<uint8_t> buf(0x1000000, 0x01);
    buf[0xFFFFFF] = 0xA7;
    EXPECT_EQ(CalcCrc16(buf.data(), 0xFFFFFF, 0xFFFFFF), 0xA7);
    EXPECT_EQ(CalcAccSum(buf.data(), 0, 0xFFFFFF), 0xFFFFFFu + 0xA7u);
}

// The low 16 bits of the sum are taken from 0x10000 and the result is kept to 16 bits. So 0x12345
// keeps 0x2345 and gives 0xDCBB, and both 0 and 0x10000 give 0.
TEST(CheckValues, NegatedAcc16) {
    struct Case {
        uint32_t sum;
        uint16_t negated;
    } cases[] = {{0, 0}, {0x126, 0xFEDA}, {1, 0xFFFF}, {0x10000, 0}, {0x12345, 0xDCBB}};
    for (const Case& c : cases) EXPECT_EQ(NegatedAcc16(c.sum), c.negated) << std::hex << c.sum;
}

// No character is rejected. Digits and other symbols count by their distance from '0', and letters
// of either case count from 10 upward with no stop at F. So 'G' is 16, and 'G' '0' wraps 16 * 16 =
// 256 to 0x00.
TEST(HexPairToByte, EveryCharacterHasAValue) {
    struct Case {
        char hi;
        char lo;
        uint8_t value;
    } cases[] =
        {
            {'4', 'a', 0x4A}, {'F', 'F', 0xFF}, {'G', '0', 0x00},
            {'0', 'G', 0x10}, {'a', 'B', 0xAB}, {'f', 'f', 0xFF},
            {'9', '9', 0x99}, {'0', '0', 0x00}, {'z', 'Z', 0x53},  // 35 * 16 + 35 = 595
            {'0', ' ', 0xF0},  // ' ' - '0' = -16, taken modulo 256
            {'/', '0', 0xF0},  // '/' - '0' = -1 gives 255; 255 * 16 modulo 256
        };
    for (const Case& c : cases) {
        EXPECT_EQ(HexPairToByte(c.hi, c.lo), c.value) << c.hi << c.lo;
    }
}

// Rows are 16 bytes and lastRow is inclusive, so lastRow 0xFF fills (0xFF + 1) * 16 = 4096 bytes.
// The 64 guard bytes of 0x11 after that must stay as they were.
TEST(FillRows16, WritesExactlyTheRowsAsked) {
    struct Case {
        uint32_t lastRow;
        size_t bytes;
    } cases[] = {{0, 16}, {0xFF, 4096}, {0x3FFFF, 0x400000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRow);
        std::vector<uint8_t> buf(c.bytes + 64, 0x11);
        FillRows16(buf.data(), c.lastRow, 0xFF);
        EXPECT_EQ(std::count(buf.begin(), buf.begin() + c.bytes, 0xFF), static_cast<long>(c.bytes));
        EXPECT_EQ(std::count(buf.begin() + c.bytes, buf.end(), 0x11), 64);
    }
}
