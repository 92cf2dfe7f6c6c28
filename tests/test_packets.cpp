// The command packets as they leave a slot: headers, lengths and check words, the payload
// of every sender, the serial number patch, the masked configuration download and the
// RAM loader choice.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link/CommandPackets.h"
#include "link/FrameCodec.h"
#include "link/OtpWrite.h"
#include "platform/SerialPort.h"
#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test starts from cleared shared records and fixed chip codes, which every sender copies
// into header bytes 3 to 5; TearDown clears the records again so nothing carries over to the next
// test.
class PacketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedRecords(true);
        ChipParams.ChipName = QStringLiteral("HC32F460KETA");
        ChipParams.ProgTypeCode = 0x1C;
        ChipParams.ChipSeriesCode = 0x40;
        ChipParams.ChipModelIndex = 5;
        ChipParams.ProgSizeKB = 512;
        for (size_t i = 0; i < TargetImages.FlashImage.size(); ++i) {
            // Byte i holds i * 7 + (i >> 12), kept to 8 bits; i * 7 alone repeats every 256 bytes,
            // and the added term makes bytes 4096 apart differ: index 0 holds 0, index 4096 holds
            // 1.
            TargetImages.FlashImage[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
        }
    }
    void TearDown() override { ResetSharedRecords(true); }

    // The packet that the slot's frame buffer holds, decoded again.
    static Bytes Sent(uint8_t slot = 0) {
        // The buffer starts at the frame's size and is cut to the length DecodeFrame reports; a
        // decode error fails the calling test through EXPECT_EQ.
        const auto& frame = SlotBuffers[slot].TxEncBuf;
        Bytes packet(frame.size());
        uint16_t length = 0;
        EXPECT_EQ(
            DecodeFrame(frame.data(), static_cast<uint16_t>(frame.size()), packet.data(), length),
            ResOk);
        packet.resize(length);
        return packet;
    }
    static uint16_t Word(const Bytes& b, size_t at) {
        return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    }
    static Bytes Part(const Bytes& b, size_t from, size_t count) {
        return Bytes(b.begin() + from, b.begin() + from + count);
    }
    // The control block that PutControlBlock gives for a seed, built in slot 3.
    static Bytes ControlBlockFor(uint32_t seed) {
        // The same seed, then the block built at offset 8 of slot 3, so a sender's block can be
        // matched byte for byte without touching the packet under test in another slot.
        SeedRandom(seed);
        PutControlBlock(8, 3);
        return Bytes(SlotBuffers[3].PacketBuf.begin() + 8,
                     SlotBuffers[3].PacketBuf.begin() + 8 + kControlBlockSize);
    }
    static Bytes ImageAt(uint32_t index, size_t count) {
        return Bytes(TargetImages.FlashImage.begin() + index,
                     TargetImages.FlashImage.begin() + index + count);
    }
};

// A chip operation: command 0x93, sub-command 0x05, a zero byte, the three chip codes, the payload
// length 0x0040 as a little-endian word, 64 control block bytes and the check word, 8 + 64 + 2 =
// 74.
TEST_F(PacketTest, BlankCheckForSeries40Model5) {
    SeedRandom(7);
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    const Bytes p = Sent();
    ASSERT_EQ(p.size(), 74u);
    EXPECT_EQ(Part(p, 0, 8), (Bytes{0x93, 0x05, 0x00, 0x1C, 0x40, 0x05, 0x40, 0x00}));
    EXPECT_EQ(Part(p, 8, 64), ControlBlockFor(7));
    // CalcCrc16's last argument is the index of the last byte covered: 0 to 71 takes header and
    // control block, and the word follows at 72.
    EXPECT_EQ(Word(p, 72), CalcCrc16(p.data(), 0, 71));
}

// ChipHasOtp = 0x80 makes the configuration payload 0x610 (two 512-byte record copies plus 528 =
// 0x210 OTP bytes), and SlotBlockIndex = 8 is the block taken from slot 1's state, seen in header
// byte 1. Program, option byte and OTP writes add 64 control block bytes: 0x1040 = 64 + 4096, 0xC0
// = 64 + 128, 0x250 = 64 + 528.
TEST_F(PacketTest, EverySenderFramesItsLengthAndCheckWord) {
    ChipParams.ChipHasOtp = 0x80;
    SlotState[1].SlotBlockIndex = 8;
    const struct {
        const char* name;
        std::function<void()> send;
        Bytes header6;  // command, word, chip codes (or signature)
        uint16_t payload;
    } cases[] = {
        {"ram code", [] { SendDownloadRamCode(1); }, {0xA3, 0, 0, 0x1C, 0x40, 5}, 0x1000},
        {"config",
         [] { SendDownloadConfig(CmdDownloadConfig, 0, 1); },
         {0x53, 0, 0, 0x1C, 0x40, 5},
         0x610},
        {"image block",
         [] { SendDownloadImageBlock(CmdDownloadImageBlock, 8, 1); },
         {0x55, 8, 0, 0x1C, 0x40, 5},
         0x1000},
        {"program", [] { SendProgramBlock(1); }, {0x95, 8, 0, 0x1C, 0x40, 5}, 0x1040},
        {"erase", [] { SendCommand(CmdChipOp, SubErase, 1); }, {0x93, 3, 0, 0x1C, 0x40, 5}, 0x40},
        {"read option bytes",
         [] { SendCommand(CmdChipOp, SubReadOptionBytes, 1); },
         {0x93, 0x33, 0, 0x1C, 0x40, 5},
         0x40},
        {"chip id",
         [] { SendCommand(CmdChipOp, SubReadChipId, 1); },
         {0x93, 0x3C, 0, 0x1C, 0x40, 5},
         0x40},
        {"read back", [] { SendReadBack(1); }, {0x9B, 8, 0, 0x1C, 0x40, 5}, 0x40},
        {"otp read", [] { SendCommand(CmdReadOtpBlock, 0, 1); }, {0x9D, 0, 0, 0x1C, 0x40, 5}, 0x40},
        {"write option bytes",
         [] { SendWriteOptionBytes(1); },
         {0x93, 0x35, 0, 0x1C, 0x40, 5},
         0xC0},
        {"read address",
         [] { SendReadAddress(CmdChipOp, SubReadAddress, 1); },
         {0x93, 0x79, 0, 0x1C, 0x40, 5},
         0x40},
        {"write otp", [] { SendWriteOtp(1); }, {0x99, 0x00, 0x50, 0x1C, 0x40, 5}, 0x250},
        {"reset", [] { SendResetProgrammer(1); }, {0x8A, 0x52, 0x53, 0x45, 0x54, 0xA5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlotBuffers[1].PacketBuf.fill(0xC0);  // stale bytes, escaped if they leaked out
        c.send();
        const Bytes p = Sent(1);
        ASSERT_EQ(p.size(), 10u + c.payload);
        EXPECT_EQ(Part(p, 0, 6), c.header6);
        EXPECT_EQ(Word(p, 6), c.payload);
        // The word sits at 8 + payload and covers bytes 0 to 7 + payload, so each of these packets
        // is 10 bytes longer than its payload.
        EXPECT_EQ(Word(p, 8 + c.payload), CalcCrc16(p.data(), 0, 7u + c.payload));
        // Every outgoing packet must also pass CheckAnswerPacket, the length and check-word test
        // used for packets coming back.
        EXPECT_EQ(CheckAnswerPacket(p.data(), static_cast<uint16_t>(p.size())), ResOk);
    }
}

// The same seed over a zeroed and over an 0xA5-filled buffer: equal packets show the sender sets
// or covers only its own bytes.
TEST_F(PacketTest, CheckWordDependsOnThePacketAloneNotOnStaleBufferBytes) {
    SlotBuffers[0].PacketBuf.fill(0x00);
    SeedRandom(3);
    SendCommand(CmdChipOp, SubErase, 0);
    const Bytes clean = Sent(0);
    SlotBuffers[0].PacketBuf.fill(0xA5);
    SeedRandom(3);
    SendCommand(CmdChipOp, SubErase, 0);
    EXPECT_EQ(Sent(0), clean);
}

// Distinct checksum values show which one the sender leaves in place; address and length go to
// packet bytes 56 to 61, 0x1000 as 00 10 00 00 and 256 as 00 01, least significant byte first.
TEST_F(PacketTest, ReadAtAddressCarriesAddressAndLengthUnderTheCheckWord) {
    ImageChecksums.FlashCrc = 0x1111;
    ImageChecksums.FlashSum16 = 0x2222;
    ImageChecksums.OtpCrc = 0x3333;
    ImageChecksums.OtpSum16 = 0x4444;
    ReadRequest.ReadAddr = 0x1000;
    ReadRequest.ReadLength = 256;
    SendReadAddress(CmdChipOp, SubReadAddress, 0);
    const Bytes p = Sent();
    ASSERT_EQ(p.size(), 74u);
    EXPECT_EQ(Part(p, 56, 6), (Bytes{0x00, 0x10, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Part(p, 62, 2), (Bytes{0x44, 0x44}));  // the OTP sum stays
    EXPECT_EQ(Word(p, 72), CalcCrc16(p.data(), 0, 71));
}

// Six signature bytes stand where command, sub-command and chip codes go, then length 2, two zero
// payload bytes and the check word: 6 + 2 + 2 + 2 = 12.
TEST_F(PacketTest, ResetPacketIsTwelveBytesWithTheSignature) {
    SendResetProgrammer(0);
    const Bytes p = Sent();
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(Part(p, 0, 10), (Bytes{0x8A, 0x52, 0x53, 0x45, 0x54, 0xA5, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Word(p, 10), CalcCrc16(p.data(), 0, 9));
}

// Each byte of the number goes into the block that holds its image index, the address
// modulo 0x100000, least significant byte first; the image keeps its bytes.
TEST_F(PacketTest, SerialNumberPatchGoesWhereTheImageWriteWouldPutIt) {
    // Block b carries the 4096 image bytes from index b * 1024 at payload offset 64, behind the
    // control block; a byte is patched at 64 plus its distance from the block's start. Example: 8
    // * 1024 + 16 lies 16 bytes into block 8, offsets 80 to 83, holding 0x11223344 as 44 33 22 11.
    const struct {
        const char* name;
        uint8_t serialOn;
        uint32_t flashStart;
        // 0x08002000 gives index 0x2000, the start of block 8, offset 64. 0x080FFFFE gives
        // 0xFFFFE: block 1020, from 0xFF000, takes the first two bytes at 0xFFE and 0xFFF, the
        // last two wrap to indices 0 and 1 in block 0, and block 1024 gets none.
        uint32_t serialAddr;
        uint16_t block;
        std::vector<std::pair<size_t, uint8_t>> patched;  // payload offset, byte
    } cases[] = {
        {"in block 8", 0x0F, 0, 8 * 1024 + 16, 8, {{80, 0x44}, {81, 0x33}, {82, 0x22}, {83, 0x11}}},
        {"block 4 untouched", 0x0F, 0, 8 * 1024 + 16, 4, {}},
        {"block 12 untouched", 0x0F, 0, 8 * 1024 + 16, 12, {}},
        {"serial numbers off", 0, 0, 8 * 1024 + 16, 8, {}},
        {"flash at 0x08000000",
         0x0F,
         0x08000000,
         0x08002000,
         8,
         {{64, 0x44}, {65, 0x33}, {66, 0x22}, {67, 0x11}}},
        // The flash start is not taken off: the low 20 bits of the address are the index.
        {"0x08001FF0, flash at 0",
         0x0F,
         0,
         0x08001FF0,
         4,
         {{64 + 0xFF0, 0x44}, {64 + 0xFF1, 0x33}, {64 + 0xFF2, 0x22}, {64 + 0xFF3, 0x11}}},
        {"0x08001FF0 leaves block 0", 0x0F, 0, 0x08001FF0, 0, {}},
        // Straddling a block's end: each block takes the bytes it holds.
        {"0xFFD, first block",
         0x0F,
         0,
         0xFFD,
         0,
         {{64 + 0xFFD, 0x44}, {64 + 0xFFE, 0x33}, {64 + 0xFFF, 0x22}}},
        {"0xFFD, next block", 0x0F, 0, 0xFFD, 4, {{64, 0x11}}},
        {"0xFFE, first block", 0x0F, 0, 0xFFE, 0, {{64 + 0xFFE, 0x44}, {64 + 0xFFF, 0x33}}},
        {"0xFFE, next block", 0x0F, 0, 0xFFE, 4, {{64, 0x22}, {65, 0x11}}},
        {"0xFFF, first block", 0x0F, 0, 0xFFF, 0, {{64 + 0xFFF, 0x44}}},
        {"0xFFF, next block", 0x0F, 0, 0xFFF, 4, {{64, 0x33}, {65, 0x22}, {66, 0x11}}},
        // Across a multiple of 0x100000 the number goes on at index 0.
        {"wrap, last block of the MiB",
         0x0F,
         0,
         0x080FFFFE,
         1020,
         {{64 + 0xFFE, 0x44}, {64 + 0xFFF, 0x33}}},
        {"wrap, block 0", 0x0F, 0, 0x080FFFFE, 0, {{64, 0x22}, {65, 0x11}}},
        {"wrap leaves the next MiB", 0x0F, 0, 0x080FFFFE, 1024, {}},
    };
    // Slot 0 writes SerialValue[1].
    ProductionSettings.SerialValue[1] = 0x11223344;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChipParams.FlashStartAddr = c.flashStart;
        ProductionSettings.SerialOn = c.serialOn;
        ProductionSettings.SerialAddr = c.serialAddr;
        // The image is read before and after the send, showing that the patch goes only into the
        // packet.
        const Bytes imageBefore = ImageAt(c.block * 1024u, 4096);
        SendProgramPacket(CmdProgramBlock, c.block, 0);
        const Bytes p = Sent();
        // 8 header + 64 control block + 4096 image + 2 check word bytes.
        ASSERT_EQ(p.size(), 4170u);
        Bytes expected = imageBefore;
        // expected begins at payload offset 64, packet byte 72, hence at - 64.
        for (const auto& [at, value] : c.patched) expected[at - 64] = value;
        EXPECT_EQ(Part(p, 72, 4096), expected);
        EXPECT_EQ(Word(p, 4168), CalcCrc16(p.data(), 0, 4167));
        EXPECT_EQ(ImageAt(c.block * 1024u, 4096), imageBefore);
    }
}

// Programmer k writes serial number k: its program packets patch it in and its
// configuration download carries it; the image keeps what it held.
TEST_F(PacketTest, EachSlotSendsItsOwnSerialNumber) {
    // Slot k, counted from 0, writes SerialValue[k + 1], least significant byte first, at image
    // offset 16 of block 8, which is packet byte 72 + 16.
    ProductionSettings.SerialOn = 0x0F;
    ProductionSettings.SerialAddr = 8 * 1024 + 16;
    ProductionSettings.SerialValue = {0, 0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    const Bytes imageBefore = ImageAt(8 * 1024, 4096);
    const Bytes expected[] = {{0x44, 0x33, 0x22, 0x11},
                              {0x88, 0x77, 0x66, 0x55},
                              {0xCC, 0xBB, 0xAA, 0x99},
                              {0x00, 0xFF, 0xEE, 0xDD}};
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        SendProgramPacket(CmdProgramBlock, 8, slot);
        EXPECT_EQ(Part(Sent(slot), 72 + 16, 4), expected[slot]);

        SendDownloadConfig(CmdDownloadConfig, 0, slot);
        // The record starts at packet byte 8; with the mask taken off, the serial number sits at
        // record offset 0x4C and the record's check word at 0x1FC, covering bytes 0 to 0x1FB.
        Bytes record = Part(Sent(slot), 8, kConfigRecordSize);
        ConfigMask(record.data(), kConfigRecordSize, 0);
        EXPECT_EQ(Part(record, 0x4C, 4), expected[slot]);
        EXPECT_EQ(Word(record, 0x1FC), CalcCrc16(record.data(), 0, 0x1FB));
    }
    EXPECT_EQ(ImageAt(8 * 1024, 4096), imageBefore);
}

// A download block has no control block: 8 + 4096 + 2 = 4106. Block 4092 starts at 4190208 and its
// 4096 bytes end where the image does; block 4095 starts at 4193280 with 1024 bytes left, and the
// other 3072 come as 0xFF.
TEST_F(PacketTest, ImageBlocksComeFromTheirKibAndPastTheImageAsErasedFlash) {
    const struct {
        uint16_t block;
        size_t inImage;
    } cases[] = {{0, 4096}, {8, 4096}, {4092, 4096}, {4095, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        SendDownloadImageBlock(CmdDownloadImageBlock, c.block, 0);
        const Bytes p = Sent();
        ASSERT_EQ(p.size(), 4106u);
        Bytes expected = ImageAt(c.block * 1024u, c.inImage);
        expected.resize(4096, 0xFF);
        EXPECT_EQ(Part(p, 8, 4096), expected);
    }
}

// The same seed gives the same control block; block 4 supplies image bytes from index 4096 on.
TEST_F(PacketTest, ProgramBlockCarriesControlBlockAndImage) {
    SeedRandom(11);
    SendProgramPacket(CmdProgramBlock, 4, 0);
    const Bytes p = Sent();
    EXPECT_EQ(Part(p, 8, 64), ControlBlockFor(11));
    EXPECT_EQ(Part(p, 72, 4096), ImageAt(4 * 1024, 4096));
}

// The option byte payload carries the first 128 of the 256 option bytes, the OTP payload the first
// 528 data area bytes, each from packet byte 72.
TEST_F(PacketTest, OptionBytesAndOtpDataPayloads) {
    for (int i = 0; i < 256; ++i) TargetImages.OptionBytes[i] = static_cast<uint8_t>(0xFF - i);
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = static_cast<uint8_t>(i * 3);
    SendWriteOptionBytes(0);
    Bytes p = Sent();
    EXPECT_EQ(Part(p, 72, 128),
              Bytes(TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.begin() + 128));
    SendWriteOtp(0);
    p = Sent();
    EXPECT_EQ(Part(p, 72, 528),
              Bytes(TargetImages.DataAreaImage.begin(), TargetImages.DataAreaImage.begin() + 528));
}

// The plain payload is rebuilt from BuildConfigRecord with the same seed: the 512-byte record, the
// record again, then, when ChipHasOtp is nonzero, 528 data area bytes.
TEST_F(PacketTest, ConfigDownloadIsMaskedRecordCopyAndOtpData) {
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = static_cast<uint8_t>(i ^ 0x6B);
    const struct {
        uint8_t hasOtp;
        uint16_t payload;
    } cases[] = {{0, 0x400}, {0x80, 0x610}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        ChipParams.ChipHasOtp = c.hasOtp;
        SeedRandom(21);
        SendDownloadConfig(CmdDownloadConfig, 0, 0);
        const Bytes p = Sent();
        ASSERT_EQ(p.size(), 10u + c.payload);
        EXPECT_EQ(Word(p, 6), c.payload);

        SeedRandom(21);
        BuildConfigRecord(2);
        Bytes plain(SlotBuffers[2].PacketBuf.begin() + 8, SlotBuffers[2].PacketBuf.begin() + 520);
        plain.insert(plain.end(), plain.begin(), plain.end());
        if (c.hasOtp) {
            plain.insert(plain.end(), TargetImages.DataAreaImage.begin(),
                         TargetImages.DataAreaImage.begin() + 528);
        }
        Bytes masked = Part(p, 8, c.payload);
        // Masked and plain bytes differ by 0xDA at even and 0xBC at odd payload positions, and
        // ConfigMask with 0 takes exactly that off; the check word covers the masked bytes as
        // sent.
        for (size_t i = 0; i < masked.size(); ++i) {
            ASSERT_EQ(masked[i] ^ plain[i], i % 2 ? 0xBC : 0xDA) << "payload byte " << i;
        }
        ConfigMask(masked.data(), c.payload, 0);
        EXPECT_EQ(masked, plain);
        EXPECT_EQ(Word(p, 8 + c.payload), CalcCrc16(p.data(), 0, 7u + c.payload));
    }
}

// With this chip name the RAM code payload holds 2034 loader bytes, computed here from their
// index, then 2062 bytes of 0xFF: 8 + 4096 + 2 = 4106.
TEST_F(PacketTest, RamLoaderForHC32L110IsImage2ThenErasedBytes) {
    ChipParams.ChipName = QStringLiteral("HC32L110B6PA");
    SendDownloadRamCode(0);
    const Bytes p = Sent();
    ASSERT_EQ(p.size(), 4106u);
    Bytes expected(4096, 0xFF);
    for (size_t j = 0; j < 2034; ++j) expected[j] = static_cast<uint8_t>(0x32 + 13 * j + (j >> 8));
    EXPECT_EQ(Part(p, 8, 4096), expected);
}

// SlotPhase picks the download sender: 0 sends the configuration, 1 the block at SlotBlockIndex, a
// word in header bytes 1 and 2 (12, 0). The download and read-back senders set SlotTimeout to 300,
// SendProgramBlock leaves it; none changes operation, busy flag, phase or block index.
TEST_F(PacketTest, StepSendersFollowPhaseAndBlockAndSetTheirTimeOuts) {
    SlotState[2].SlotOperation = opDownloadData;
    SlotState[2].SlotBusy = 1;
    SlotState[2].SlotTimeout = 5;
    SlotState[2].SlotPhase = 0;
    SendDownloadStep(2);
    EXPECT_EQ(Sent(2)[0], CmdDownloadConfig);
    EXPECT_EQ(SlotState[2].SlotTimeout, 300);

    SlotState[2].SlotTimeout = 5;
    SlotState[2].SlotPhase = 1;
    SlotState[2].SlotBlockIndex = 12;
    SendDownloadStep(2);
    EXPECT_EQ(Part(Sent(2), 0, 3), (Bytes{CmdDownloadImageBlock, 12, 0}));
    EXPECT_EQ(SlotState[2].SlotTimeout, 300);

    SlotState[2].SlotTimeout = 5;
    SendProgramBlock(2);
    EXPECT_EQ(Part(Sent(2), 0, 3), (Bytes{CmdProgramBlock, 12, 0}));
    EXPECT_EQ(SlotState[2].SlotTimeout, 5);

    SendReadBack(2);
    EXPECT_EQ(Part(Sent(2), 0, 3), (Bytes{CmdReadBack, 12, 0}));
    EXPECT_EQ(SlotState[2].SlotTimeout, 300);

    EXPECT_EQ(SlotState[2].SlotOperation, opDownloadData);
    EXPECT_EQ(SlotState[2].SlotBusy, 1);
    EXPECT_EQ(SlotState[2].SlotPhase, 1);
    EXPECT_EQ(SlotState[2].SlotBlockIndex, 12);
}

// Without a port, or with one never opened, the send returns false and the port stays unopened
// with handle 0, while the slot buffers still receive the packet.
TEST_F(PacketTest, NothingIsQueuedWithoutAnOpenPort) {
    EXPECT_FALSE(SendCommand(CmdChipOp, SubErase, 0));  // no port component
    TComm closed;
    closed.CommName = QStringLiteral("/dev/null-not-opened");
    SlotState[0].SlotComm = &closed;
    EXPECT_FALSE(SendResetProgrammer(0));
    EXPECT_EQ(closed.PortHandle(), 0u);
    EXPECT_EQ(Sent().size(), 12u);  // the buffers hold the packet all the same
    // The port lives on this function's stack, so the shared slot state drops the pointer before
    // it goes.
    SlotState[0].SlotComm = nullptr;
}

// Every image byte is 0xC0, the byte the frames escape, giving the largest frame a program packet
// can need; it still decodes to all 4170 bytes.
TEST_F(PacketTest, ProgramBlockOfDelimitersStillFitsTheFrameBuffer) {
    std::fill(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 4096, 0xC0);
    SendProgramPacket(CmdProgramBlock, 0, 0);
    const Bytes p = Sent();
    ASSERT_EQ(p.size(), 4170u);
    EXPECT_EQ(Part(p, 72, 4096), Bytes(4096, 0xC0));
    EXPECT_EQ(CheckAnswerPacket(p.data(), 4170), ResOk);
}

}  // namespace
