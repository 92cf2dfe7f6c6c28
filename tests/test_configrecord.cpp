// The control block and the configuration record: field places, sizes, text fields,
// check values, filler order and the download mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CfgRecordTest : public ::testing::Test {
  protected:
    // Resetting first keeps values left by an earlier test out of this one; the 128 KB default
    // makes the control block's size bytes come out as in the first case of
    // TransferSizeBytesForSmallAndLargestModels.
    void SetUp() override {
        ResetSharedRecords();
        ChipParams.ProgTypeCode = 0x1C;
        ChipParams.ProgSizeKB = 128;
    }
    void TearDown() override { ResetSharedRecords(); }

    // Copies count bytes of the slot's packet buffer starting at from, with no bounds check, so
    // from + count must stay inside the buffer.
    static Bytes Slice(uint8_t slot, size_t from, size_t count) {
        const uint8_t* p = SlotBuffers[slot].PacketBuf.data() + from;
        return Bytes(p, p + count);
    }
    // The record of slot 0 (packet bytes 8..519).
    static Bytes Record() { return Slice(0, kConfigRecordOffset, kConfigRecordSize); }
    // Little-endian read: b[at] is the low byte, so the bytes 0x34, 0x12 give 0x1234.
    static uint16_t Word(const Bytes& b, size_t at) {
        return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    }
};

// Every source field gets a distinct value so that a field written to the wrong place shows;
// multi-byte fields are little-endian, for example ChipWordA 0x1234 lands at bytes 22..23 as 34
// 12, and 256 KB gives 00 00 04 00 (262144 bytes) then 00 01 (256).
TEST_F(CfgRecordTest, ControlBlockCarriesEveryFieldAtItsOffset) {
    ChipParams.ChipSeriesCode = 0x40;
    ChipParams.ChipModelIndex = 5;
    ChipParams.ProgSizeKB = 256;
    ChipParams.ChipWordA = 0x1234;
    ChipParams.ChipWordB = 0x5678;
    ChipParams.DataAreaSize = 0x0210;
    ChipParams.DataAreaStartAddr = 0x00123456;  // only 34 56 travel
    ChipParams.CtrlFlags3 = 0x80;
    ChipParams.ChipFlags = 0x10;
    ChipParams.FlashStartAddr = 0x08000000;
    ChipParams.ChipGroupCode = 0x33;
    CtrlSettings.BslBaudIndex = 2;
    CtrlSettings.AutoDetectOn = 0x0F;
    CtrlSettings.CtrlFlags1 = 0x22;
    CtrlSettings.CtrlFlags2 = 0x11;
    CtrlSettings.OutputFlags = 0xB6;
    CtrlSettings.BlankCheckFlags = 0x01;
    CtrlSettings.PowerOnDelay = 10;
    CtrlSettings.PowerOffDelay = 11;
    CtrlSettings.ChipInDelay = 0x0116;
    CtrlSettings.ChipOutDelay = 0x0142;
    CtrlSettings.ProtectFlags = 0x04;
    CtrlSettings.RunTime = 0x0132;
    // In the block the first four values appear in list order at bytes 48..55, but the sixth
    // (0xE1E2) comes before the fifth (0xF1F2) at bytes 56..59.
    ImageChecksums = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2, 0xF1F2, 0xE1E2, 0, 0};

    SeedRandom(99);
    // The three values are drawn in this order for block bytes 6, 10 and 11, so the writer must
    // draw its filler in the same order.
    const uint8_t f6 = RandomByte(), f10 = RandomByte(), f11 = RandomByte();
    const Bytes expected = {
        0x00, 0x00, 0x02, 0x1C, 0x40, 0x05, f6,   0x0F,  // 0
        0x00, 0x00, f10,  f11,  0x00, 0x00, 0x00, 0x00,  // 8
        0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x34, 0x12,  // 16
        0x78, 0x56, 0x10, 0x02, 0x00, 0x01, 0x56, 0x34,  // 24
        0x22, 0x11, 0xB6, 0x80, 0x01, 0x10, 0x00, 0x00,  // 32
        0x00, 0x08, 10,   11,   0x16, 0x01, 0x42, 0x01,  // 40
        0xA2, 0xA1, 0xB2, 0xB1, 0xC2, 0xC1, 0xD2, 0xD1,  // 48
        0xE2, 0xE1, 0xF2, 0xF1, 0x33, 0x04, 0x32, 0x01,  // 56
    };
    // Offset 8 (a command) and 12 (inside a record), over stale bytes.
    for (uint16_t offset : {uint16_t{8}, uint16_t{12}}) {
        SCOPED_TRACE(offset);
        // Stale 0xEE bytes show whether the writer touches anything outside its 64 bytes.
        SlotBuffers[2].PacketBuf.fill(0xEE);
        // Reseeding before each call makes both offsets draw the same three filler bytes as the
        // expected table.
        SeedRandom(99);
        PutControlBlock(offset, 2);
        EXPECT_EQ(Slice(2, offset, kControlBlockSize), expected);
        EXPECT_EQ(SlotBuffers[2].PacketBuf[offset - 1], 0xEE);
        EXPECT_EQ(SlotBuffers[2].PacketBuf[offset + kControlBlockSize], 0xEE);
    }
}

// Bytes 16..19 hold the size in bytes as a 32-bit little-endian word, and 20..21 the size in KB:
// 3072 KB gives 0x00300000 (3145728) and 0x0C00, and 18 KB gives 0x00004800 (18432) and 0x0012.
TEST_F(CfgRecordTest, TransferSizeBytesForSmallAndLargestModels) {
    const struct {
        uint16_t kb;
        Bytes bytes16to21;
    } cases[] = {
        {128, {0x00, 0x00, 0x02, 0x00, 0x80, 0x00}},
        {3072, {0x00, 0x00, 0x30, 0x00, 0x00, 0x0C}},
        {18, {0x00, 0x48, 0x00, 0x00, 0x12, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kb);
        ChipParams.ProgSizeKB = c.kb;
        PutControlBlock(8, 0);
        EXPECT_EQ(Slice(0, 8 + 16, 6), c.bytes16to21);
    }
}

// In the "on" case 0x08001FF0 lands at record 0x48..0x4B, 0x11223344 at 0x4C..0x4F and 5000 at
// 0x56..0x59 as 88 13 00 00; in the "off" case the two 0xFFFFFFFF values show up as FF FF FF FF at
// 0x48 and 0x56.
TEST_F(CfgRecordTest, RecordFieldsWithSerialNumbersAndCountLimitOnAndOff) {
    const struct {
        const char* name;
        TProductionSettings p;
        Bytes bytes44to59;
    } cases[] = {
        {"off",
         {0, 0, 0xFFFFFFFF, 0, 4, 1, 0xFFFFFFFF, {}},
         {0x00, 0x04, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
          0x00, 0x21, 0x43, 0x65, 0x87, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"on",
         {0, 0x0F, 5000, 0x0F, 4, 0x0102, 0x08001FF0, {0, 0x11223344, 9, 9, 9}},
         {0x0F, 0x04, 0x02, 0x01, 0xF0, 0x1F, 0x00, 0x08, 0x44, 0x33, 0x22,
          0x11, 0x21, 0x43, 0x65, 0x87, 0x0F, 0x00, 0x88, 0x13, 0x00, 0x00}},
    };
    ImageChecksums.FlashSum16 = 0x4321;
    // Record bytes 0x50..0x53 come out as 21 43 65 87: the 16-bit flash sum, then the low half
    // 0x8765 of the file checksum.
    ImageChecksums.FileChecksum = 0xABCD8765;  // low half only
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionSettings = c.p;
        // Any byte the builder leaves unwritten stays 0xEE, which would break the 22 zero bytes
        // expected at 0x5A..0x6F.
        SlotBuffers[0].PacketBuf.fill(0xEE);
        BuildConfigRecord(0);
        const Bytes rec = Record();
        EXPECT_EQ(Bytes(rec.begin(), rec.begin() + 4), (Bytes{'Z', 'W', 'L', 'P'}));
        EXPECT_EQ(Bytes(rec.begin() + 0x44, rec.begin() + 0x5A), c.bytes44to59);
        EXPECT_EQ(Bytes(rec.begin() + 0x5A, rec.begin() + 0x70), Bytes(22, 0));
    }
}

// The record carries at offset 4 the same 64 bytes that PutControlBlock writes into a packet,
// given the same seed, followed at 0x70 by only the first 128 of the 256 option bytes. Because i ^
// 0x5C differs for each index, a shifted copy would show.
TEST_F(CfgRecordTest, ControlBlockAndOptionBytesInsideTheRecord) {
    ChipParams.ChipSeriesCode = 0x21;
    for (int i = 0; i < 256; ++i) TargetImages.OptionBytes[i] = static_cast<uint8_t>(i ^ 0x5C);
    SeedRandom(5);
    BuildConfigRecord(0);
    const Bytes rec = Record();
    SeedRandom(5);
    // Slot 1 is used so the record just built in slot 0 stays as it is.
    PutControlBlock(8, 1);
    EXPECT_EQ(Bytes(rec.begin() + 4, rec.begin() + 68), Slice(1, 8, kControlBlockSize));
    EXPECT_EQ(Bytes(rec.begin() + 0x70, rec.begin() + 0xF0),
              Bytes(TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.begin() + 128));
}

// The chip name takes 16 bytes at 0xF0 and the object file name 48 bytes at 0x100. Shorter texts
// are zero padded, an empty one becomes a single '?', and longer ones are cut. In the last case 47
// bytes plus a two-byte character would need 49, so the character is dropped and byte 47 stays
// zero.
TEST_F(CfgRecordTest, TextFieldsPadCutAndMarkEmptyTexts) {
    auto padded = [](Bytes b, size_t width) {
        b.resize(width, 0);
        return b;
    };
    const struct {
        const char* what;
        QString chip;
        QString obj;
        Bytes chipField;  // record 0x0F0..0x0FF
        Bytes objField;   // record 0x100..0x12F
    } cases[] = {
        {"plain and empty", "HC32F460", "", padded({'H', 'C', '3', '2', 'F', '4', '6', '0'}, 16),
         padded({'?'}, 48)},
        {"16 characters fill the field", "HC32F460PETB-LQF", "a.hex",
         Bytes{'H', 'C', '3', '2', 'F', '4', '6', '0', 'P', 'E', 'T', 'B', '-', 'L', 'Q', 'F'},
         padded({'a', '.', 'h', 'e', 'x'}, 48)},
        {"longer names are cut", "HC32F460PETB-LQFP100", QString(49, QLatin1Char('x')),
         Bytes{'H', 'C', '3', '2', 'F', '4', '6', '0', 'P', 'E', 'T', 'B', '-', 'L', 'Q', 'F'},
         Bytes(48, 'x')},
        {"Chinese names go as GBK", "", QStringLiteral("程序.hex"), padded({'?'}, 16),
         padded({0xB3, 0xCC, 0xD0, 0xF2, '.', 'h', 'e', 'x'}, 48)},
        // A two-byte character that would straddle the field's end is left out whole.
        {"no half character", "", QString(47, QLatin1Char('y')) + QStringLiteral("程"),
         padded({'?'}, 16), padded(Bytes(47, 'y'), 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChipParams.ChipName = c.chip;
        ProjectInfo.ObjFileName = c.obj;
        // Prefilling shows that the padding is written as zeros and not merely left over.
        SlotBuffers[0].PacketBuf.fill(0xEE);
        BuildConfigRecord(0);
        const Bytes rec = Record();
        EXPECT_EQ(Bytes(rec.begin() + 0xF0, rec.begin() + 0x100), c.chipField);
        EXPECT_EQ(Bytes(rec.begin() + 0x100, rec.begin() + 0x130), c.objField);
    }
}

TEST_F(CfgRecordTest, CheckValuesCoverTheirSpans) {
    ChipParams.ChipName = QStringLiteral("HC32L136K8TA");
    ProductionSettings.SerialAddr = 0xFFFFFFFF;
    SeedRandom(1234);
    BuildConfigRecord(0);
    const Bytes rec = Record();
    // The third argument of CalcCrc16 is the last index included, so the CRC covers record bytes
    // 0..0x1FB; the word-wide byte sum at 0x1FE then also covers the CRC itself at 0x1FC..0x1FD.
    EXPECT_EQ(Word(rec, 0x1FC), CalcCrc16(rec.data(), 0, 0x1FB));
    uint32_t sum = 0;
    for (int i = 0; i < 0x1FE; ++i) sum += rec[i];
    EXPECT_EQ(Word(rec, 0x1FE), static_cast<uint16_t>(sum));

    // A second record for the same settings differs only in filler and check values.
    BuildConfigRecord(0);
    const Bytes again = Record();
    for (size_t i = 0; i < rec.size(); ++i) {
        // The block's filler sits at record 10, 14 and 15 (block bytes 6, 10 and 11 behind the
        // 4-byte text); from 0x130 on, the random bytes and both check words may change.
        const bool filler = i == 4 + 6 || i == 4 + 10 || i == 4 + 11 || i >= 0x130;
        if (filler) continue;
        EXPECT_EQ(rec[i], again[i]) << "record byte " << i;
    }
    EXPECT_NE(Bytes(rec.begin() + 0x130, rec.begin() + 0x1FC),
              Bytes(again.begin() + 0x130, again.begin() + 0x1FC));
}

// A change in the draw order, such as filling 0x130.. before the control block, would break this
// test even with the same seed.
TEST_F(CfgRecordTest, FillerBytesAreDrawnBlockFirstThenInAscendingOrder) {
    SeedRandom(42);
    BuildConfigRecord(0);
    const Bytes rec = Record();
    SeedRandom(42);
    EXPECT_EQ(rec[4 + 6], RandomByte());
    EXPECT_EQ(rec[4 + 10], RandomByte());
    EXPECT_EQ(rec[4 + 11], RandomByte());
    // ASSERT stops at the first mismatch instead of reporting up to 204 of them.
    for (int i = 0x130; i < 0x1FC; ++i) ASSERT_EQ(rec[i], RandomByte()) << "record byte " << i;
}

// On zero bytes the output shows the pattern that the parameter word selects: two bytes repeating
// from the start of the buffer.
TEST_F(CfgRecordTest, MaskBytesFollowTheParameterWord) {
    const struct {
        uint16_t param;
        uint8_t k1, k2;
    } cases[] = {{0x0000, 0xDA, 0xBC}, {0x1234, 0xEE, 0xAE}, {0xFFFF, 0xA5, 0xC3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        Bytes zeros(6, 0);
        ConfigMask(zeros.data(), static_cast<uint32_t>(zeros.size()), c.param);
        EXPECT_EQ(zeros, (Bytes{c.k1, c.k2, c.k1, c.k2, c.k1, c.k2}));
    }
}

// The payload is 512 + 512 + 528 = 1552 bytes. Masking must change every byte, the zero bytes of
// the record included, and masking a second time with the same parameter word must give back the
// plain bytes.
TEST_F(CfgRecordTest, MaskChangesEveryByteAndUnmaskRestoresRecordAndOtpData) {
    // A record, its copy and 528 OTP bytes: the whole payload of a download with OTP.
    SeedRandom(8);
    BuildConfigRecord(0);
    Bytes payload = Record();
    payload.insert(payload.end(), payload.begin(), payload.end());
    // i * 31 cut to a byte gives each OTP position a value that varies with its index.
    for (int i = 0; i < 528; ++i) payload.push_back(static_cast<uint8_t>(i * 31));
    const Bytes plain = payload;

    ConfigMask(payload.data(), static_cast<uint32_t>(payload.size()), 0);
    for (size_t i = 0; i < payload.size(); ++i) ASSERT_NE(payload[i], plain[i]) << i;
    ConfigMask(payload.data(), static_cast<uint32_t>(payload.size()), 0);
    EXPECT_EQ(payload, plain);
}

}  // namespace
