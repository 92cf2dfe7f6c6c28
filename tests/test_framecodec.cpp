// Frames of the serial link: escaping and framing, decoding with its result codes, the
// answer check, and a bounded random-input run that shows the decoder stays within its
// buffers (run it under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "link/FrameCodec.h"
#include "target/ObjectFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the byte lists in order into one vector, so the case tables can wrap a shared packet in
// delimiters, gaps and trailers.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Eight bytes with no delimiter (0xC0) or escape (0xDB) among them, so they frame unchanged; eight
// is the shortest packet the decoder accepts.
const Bytes kEightPlain = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

Bytes Encode(const Bytes& packet) {
    // Sized for the worst case: every byte escaped into two, plus seven bytes of framing. These
    // are the start and end delimiters and the five 0xFF trailer bytes that the first test shows.
    // EncodeFrame returns the length it wrote, and the vector is cut to it.
    Bytes frame(2 * packet.size() + 7);
    const uint16_t n =
        EncodeFrame(packet.data(), frame.data(), static_cast<uint16_t>(packet.size()));
    frame.resize(n);
    return frame;
}

// One DecodeFrame call's result code, the length it left in its out-parameter, and the packet
// bytes.
struct Decoded {
    uint8_t code;
    uint16_t len;
    Bytes packet;
};

// Decodes into a packet buffer exactly as large as the raw bytes.
Decoded Decode(const Bytes& raw, uint16_t presetLen = 0xBEEF) {
    // At least one byte, so an empty input still passes a valid pointer. The 0xA5 fill and the
    // 0xBEEF preset length make untouched memory and an unset length visible to the checks.
    Bytes packet(std::max<size_t>(raw.size(), 1), 0xA5);
    uint16_t len = presetLen;
    const uint8_t code =
        DecodeFrame(raw.data(), static_cast<uint16_t>(raw.size()), packet.data(), len);
    // The buffer is cut to the decoded length only on success; otherwise len may be the preset or
    // a short count.
    if (code == ResOk) packet.resize(len);
    return {code, len, packet};
}

// An answer packet: header with the given payload length field, payload, Crc16 of
// everything before the check word.
Bytes Answer(uint8_t command, const Bytes& payload, int payloadLengthField = -1) {
    // A negative argument means the real payload size; any other value is written into the header
    // as given, so tests can make the length field disagree with the payload.
    const uint16_t pl = payloadLengthField < 0 ? static_cast<uint16_t>(payload.size())
                                               : static_cast<uint16_t>(payloadLengthField);
    // Bytes 6 and 7 hold the payload length, low byte first; the other header bytes are fixed.
    Bytes p = {command,
               0x00,
               0x00,
               0x1C,
               0x02,
               0x05,
               static_cast<uint8_t>(pl),
               static_cast<uint8_t>(pl >> 8)};
    p.insert(p.end(), payload.begin(), payload.end());
    const uint16_t crc = CalcCrc16(p.data(), 0, static_cast<uint32_t>(p.size()) - 1);
    // The check word is appended low byte first, so it is always the packet's last two bytes.
    p.push_back(static_cast<uint8_t>(crc));
    p.push_back(static_cast<uint8_t>(crc >> 8));
    return p;
}

}  // namespace

TEST(EncodeFrame, EscapesDelimiterAndEscapeByte) {
    // Both 0xC0 and 0xDB become two-byte escapes (0xDB 0xDC and 0xDB 0xDD): 4 bytes + 2 escapes +
    // 7 framing = 13.
    EXPECT_EQ(Encode({0x01, 0xC0, 0xDB, 0x02}), (Bytes{0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02,
                                                       0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(EncodeFrame, PlainPacketGrowsBySeven) {
    Bytes packet(4170);
    // i % 0xC0 stays in 0x00..0xBF, so neither 0xC0 nor 0xDB occurs and no byte needs escaping.
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<uint8_t>(i % 0xC0);
    const Bytes frame = Encode(packet);
    ASSERT_EQ(frame.size(), packet.size() + 7);
    EXPECT_EQ(Bytes(frame.begin() + 1, frame.end() - 6), packet);
    // The end delimiter sits just before the five trailer bytes.
    EXPECT_EQ(frame[frame.size() - 6], 0xC0);
}

TEST(EncodeFrame, LargestProgramPacketAllEscapedFitsASlotBuffer) {
    for (uint8_t fill : {0xC0, 0xDB}) {
        const Bytes packet(4170, fill);
        const Bytes frame = Encode(packet);
        // 4170 bytes all escaped give 2 * 4170 + 7 = 8347.
        EXPECT_EQ(frame.size(), 8347u);
        EXPECT_LE(frame.size(), static_cast<size_t>(kSlotBufSize));
        const Decoded d = Decode(frame);
        EXPECT_EQ(d.code, ResOk);
        EXPECT_EQ(d.packet, packet);
    }
}

TEST(EncodeFrame, RefusesAPacketWhoseFrameCouldOverflowTheSlotBuffer) {
    // The longest accepted packet, every byte escaped, still fits.
    Bytes frame(kSlotBufSize, 0x5A);
    // With every byte 0xDB, each one doubles, which is the largest frame this length can produce.
    const Bytes longest(kMaxFramedPacket, 0xDB);
    EXPECT_EQ(EncodeFrame(longest.data(), frame.data(), kMaxFramedPacket),
              2 * kMaxFramedPacket + 7);

    const Bytes tooLong(kMaxFramedPacket + 1, 0xDB);
    std::fill(frame.begin(), frame.end(), 0x5A);
    EXPECT_EQ(EncodeFrame(tooLong.data(), frame.data(), static_cast<uint16_t>(tooLong.size())), 0);
    // Every byte still holds the 0x5A fill, so a refused packet returns 0 and writes nothing.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x5A), kSlotBufSize);
}

TEST(DecodeFrame, ResultCodesAndPackets) {
    struct Case {
        const char* name;
        Bytes raw;
        uint8_t code;
        int len;       // -1: left as it was
        Bytes packet;  // for ResOk
    } cases[] = {
        {"gap before the start", Concat({{0xFF, 0xFF, 0xC0}, kEightPlain, {0xC0}}), ResOk, 8,
         kEightPlain},
        {"double start delimiter", Concat({{0xC0, 0xC0}, kEightPlain, {0xC0}}), ResOk, 8,
         kEightPlain},
        {"escapes",
         {0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xC0},
         ResOk,
         9,
         {0x01, 0xC0, 0xDB, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}},
        {"escape right before the end", Concat({{0xC0}, kEightPlain, {0xDB, 0xC0}}), ResOk, 8,
         kEightPlain},
        {"bytes after the end", Concat({{0xC0}, kEightPlain, {0xC0, 0xDB, 0x41, 0xC0}}), ResOk, 8,
         kEightPlain},
        {"trailer after the end",
         Concat({{0xC0}, kEightPlain, {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), ResOk, 8,
         kEightPlain},
        {"seven bytes", {0xC0, 1, 2, 3, 4, 5, 6, 7, 0xC0}, ResBadFrame, 7, {}},
        {"empty frame", {0xC0, 0xC0, 0xC0}, ResBadFrame, 0, {}},
        {"bad escape",
         {0xC0, 0x01, 0xDB, 0x41, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xC0},
         ResBadFrame,
         0,
         {}},
        {"escape of a plain byte", {0xC0, 0xDB, 0x01, 0xC0}, ResBadFrame, 0, {}},
        {"no end delimiter", Concat({{0xC0}, kEightPlain}), ResFrameIncomplete, -1, {}},
        {"no delimiter at all", kEightPlain, ResFrameIncomplete, -1, {}},
        {"start delimiter only", {0xC0}, ResFrameIncomplete, -1, {}},
        {"nothing", {}, ResFrameIncomplete, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.raw, 0xBEEF);
        EXPECT_EQ(d.code, c.code);
        // A len of -1 in the table expects the 0xBEEF preset to come back untouched; that is what
        // each ResFrameIncomplete case requires. Short or malformed frames instead report a count
        // below eight.
        EXPECT_EQ(d.len, c.len < 0 ? 0xBEEF : c.len);
        if (c.code == ResOk) {
            EXPECT_EQ(d.packet, c.packet);
        }
    }
}

TEST(CheckAnswerPacket, StatusAndDataAnswers) {
    const Bytes data4096(4096, 0x45);
    struct Case {
        const char* name;
        Bytes packet;
        uint8_t code;
    } cases[] = {
        {"status 06", Answer(0x95, {0x06}), 0x06},
        {"status 00", Answer(0x95, {0x00}), ResOk},
        {"status of two bytes", Answer(0x95, {0x31, 0x99}), 0x31},
        {"data answer", Answer(0xA3, {0x45, 0x00, 0x13}), ResOk},
        {"read-back of 4096 bytes", Answer(0xA3, data4096), ResOk},
        {"payload length says more than there is", Answer(0xA3, {0x07, 0x08, 0x09, 0x0A}, 100),
         ResOk},
        {"payload length says 1 of many", Answer(0x95, {0x13, 0x01, 0x02, 0x03}, 1), 0x13},
        {"command code not compared", Answer(0x00, {0x0B}), 0x0B},
    };
    // The expected codes follow the payload: a one- or two-byte payload yields its first byte as
    // the result, and longer ones yield ResOk, whatever the length field says.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckAnswerPacket(c.packet.data(), static_cast<uint16_t>(c.packet.size())),
                  c.code);
        Bytes broken = c.packet;
        // Flipping a bit in the high check byte must fail the check for every case.
        broken[broken.size() - 1] ^= 0x01;
        EXPECT_EQ(CheckAnswerPacket(broken.data(), static_cast<uint16_t>(broken.size())),
                  ResBadCheck);
        Bytes brokenBody = c.packet;
        // Byte 3 is a header byte covered by the Crc16, so changing it must also fail the check.
        brokenBody[3] ^= 0x40;
        EXPECT_EQ(CheckAnswerPacket(brokenBody.data(), static_cast<uint16_t>(brokenBody.size())),
                  ResBadCheck);
    }
}

TEST(CheckAnswerPacket, EmptyStatusTakesTheLowCheckByte) {
    const Bytes p = Answer(0x95, {});
    ASSERT_EQ(p.size(), 10u);
    // With no payload, the byte the result is taken from (byte 8) is the low byte of the check
    // word.
    EXPECT_EQ(CheckAnswerPacket(p.data(), 10), p[8]);
}

TEST(CheckAnswerPacket, EightByteAnswerHasNoResultCode) {
    // Six zero bytes have Crc16 0, so a payload length field of 0 is their check word.
    // Byte 8 lies past the answer: whatever the buffer holds there must not be taken
    // as the programmer's result.
    Bytes buf(16, 0x00);
    EXPECT_EQ(CheckAnswerPacket(buf.data(), 8), ResBadFrame);
    // Shorter than a header: refused without reading outside.
    Bytes tiny(3, 0x00);
    // Three bytes are shorter than the header, yet the call must still return ResBadFrame.
    EXPECT_EQ(CheckAnswerPacket(tiny.data(), 3), ResBadFrame);
}

TEST(FrameCodec, DecodedAnswerPassesTheCheck) {
    // The payload contains delimiter and escape bytes, so the frame carries escapes that the
    // decoder must undo before the check word matches.
    const Bytes answer = Answer(0xA3, {0xC0, 0xDB, 0xC0, 0x00, 0xDD, 0xDC});
    // Leading noise before the start delimiter must be skipped.
    const Decoded d = Decode(Concat({{0xFF, 0x00}, Encode(answer)}));
    ASSERT_EQ(d.code, ResOk);
    EXPECT_EQ(d.packet, answer);
    EXPECT_EQ(CheckAnswerPacket(d.packet.data(), d.len), ResOk);
}

// Random and mutated inputs, each in a buffer exactly as large as the decoder may use.
TEST(FrameCodecRandom, DecoderStaysWithinItsBuffers) {
    // A fixed seed makes any failing input reproducible.
    std::mt19937 rng(20240611);
    const uint8_t special[] = {0xC0, 0xDB, 0xDC, 0xDD, 0x00, 0xFF};
    auto randomByte = [&] {
        // About one byte in three comes from the framing and boundary values, so delimiters and
        // escapes appear far more often than in uniform noise.
        return (rng() % 3 == 0) ? special[rng() % std::size(special)] : static_cast<uint8_t>(rng());
    };

    // Raw noise.
    for (int iter = 0; iter < 200000; ++iter) {
        // Lengths 0..79, including empty input.
        Bytes raw(rng() % 80);
        for (auto& b : raw) b = randomByte();
        const Decoded d = Decode(raw, 0xFFFF);
        ASSERT_TRUE(d.code == ResOk || d.code == ResFrameIncomplete || d.code == ResBadFrame);
        if (d.code == ResFrameIncomplete) {
            ASSERT_EQ(d.len, 0xFFFF);
        }
        if (d.code == ResBadFrame) {
            ASSERT_LT(d.len, 8);
        }
        if (d.code == ResOk) {
            ASSERT_GE(d.len, 8);
            // A decoded packet needs at least a start and an end delimiter around it, so the raw
            // input is at least two bytes longer.
            ASSERT_LE(d.len + 2u, raw.size());
            // What was decoded travels unchanged through a frame of our own.
            ASSERT_EQ(Decode(Encode(d.packet)).packet, d.packet);
        }
        // The answer check reads only the count of bytes it is given (8 at least).
        Bytes answer = raw;
        // Inputs shorter than eight bytes are zero-padded to the minimum the check is called with
        // here; only memory safety is tested, not the result.
        if (answer.size() < 8) answer.resize(8);
        CheckAnswerPacket(answer.data(), static_cast<uint16_t>(answer.size()));
    }

    // Good frames, then mutated ones.
    for (int iter = 0; iter < 100000; ++iter) {
        Bytes packet(8 + rng() % 300);
        for (auto& b : packet) b = randomByte();
        Bytes frame = Encode(packet);
        const size_t escapes = std::count_if(packet.begin(), packet.end(),
                                             [](uint8_t b) { return b == 0xC0 || b == 0xDB; });
        // Each 0xC0 or 0xDB adds one byte, on top of the seven framing bytes.
        ASSERT_EQ(frame.size(), packet.size() + escapes + 7);
        const Decoded good = Decode(frame);
        ASSERT_EQ(good.code, ResOk);
        ASSERT_EQ(good.packet, packet);

        // Exactly one mutation per frame: overwrite a byte, truncate (possibly to empty), or
        // insert a byte.
        switch (rng() % 3) {
            case 0:
                frame[rng() % frame.size()] = randomByte();
                break;
            case 1:
                frame.resize(rng() % frame.size());
                break;
            default:
                frame.insert(frame.begin() + rng() % frame.size(), randomByte());
                break;
        }
        const Decoded d = Decode(frame, 0xFFFF);
        ASSERT_TRUE(d.code == ResOk || d.code == ResFrameIncomplete || d.code == ResBadFrame);
        if (d.code == ResOk) {
            // After mutation only the result's shape is checked, because a changed byte may still
            // form a valid frame with different content.
            ASSERT_LE(d.len + 2u, frame.size());
        }
    }
}
