/*
 * Serializes the shared records into a slot's packet buffer. PutControlBlock, PutTextField and
 * PutOptionBytes take offsets from the start of the packet buffer, while the Put calls inside
 * BuildConfigRecord use offsets within the record, which begins kConfigRecordOffset bytes in.
 * BuildConfigRecord writes every byte of the 512-byte record, from the tag through the check
 * words, so nothing from an earlier build survives. ConfigMask applies a two-byte XOR mask keyed
 * from a parameter word.
 */
#include "target/ConfigRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/GbkText.h"
#include "target/ObjectFiles.h"
#include "target/OptionBytes.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

namespace {

constexpr char kRecordTag[4] = {'Z', 'W', 'L', 'P'};
// Control block offsets of the option-byte sum.
constexpr uint16_t kCbOptSumInv = 56;
constexpr uint16_t kCbOptSum = 58;

void Put8(uint8_t* p, uint16_t at, uint8_t v) {
    p[at] = v;
}

// The number of leading bytes of a GBK text that fit Width without splitting a
// two-byte character.
int WholeCharsWithin(const QByteArray& bytes, int n, int width) {
    int i = 0;
    while (i < n) {
        // A byte of 0x81 or more starts a two-byte character. Example: width 16 with 15 single
        // bytes and then a pair stops at 15, which leaves the last field byte zero.
        const int len = static_cast<uint8_t>(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + len > width) break;
        i += len;
    }
    // A lead byte at the very end can push i one past n; the minimum keeps the count within the
    // text.
    return std::min(i, n);
}

}  // namespace

void PutControlBlock(uint16_t Offset, uint8_t Slot) {
    uint8_t* b = SlotBuffers[Slot].PacketBuf.data() + Offset;
    // Bytes 0, 1, 8, 9, 12 to 16, 19 and 28 are never written below, so they stay zero.
    std::memset(b, 0, kControlBlockSize);
    Put8(b, 2, CtrlSettings.BslBaudIndex);
    Put8(b, 3, ChipParams.ProgTypeCode);
    Put8(b, 4, ChipParams.ChipSeriesCode);
    Put8(b, 5, ChipParams.ChipModelIndex);
    Put8(b, 6, RandomByte());
    Put8(b, 7, CtrlSettings.AutoDetectOn);
    Put8(b, 10, RandomByte());
    Put8(b, 11, RandomByte());
    // The transfer size travels as KiB x 4 in bytes 17..18 (KiB x 1024 below 16 MiB).
    Put16(b, 17, static_cast<uint16_t>(ChipParams.ProgSizeKB * 4u));
    Put16(b, 20, ChipParams.ProgSizeKB);
    Put16(b, 22, ChipParams.ChipWordA);
    Put16(b, 24, ChipParams.ChipWordB);
    Put16(b, 26, ChipParams.DataAreaSize);
    Put8(b, 29, 1);
    // Only the low 16 bits of the start address fit here.
    Put16(b, 30, static_cast<uint16_t>(ChipParams.DataAreaStartAddr));
    Put8(b, 32, CtrlSettings.CtrlFlags1);
    Put8(b, kCbCtrlFlags2, CtrlSettings.CtrlFlags2);
    Put8(b, 34, CtrlSettings.OutputFlags);
    Put8(b, 35, ChipParams.CtrlFlags3);
    Put8(b, 36, CtrlSettings.BlankCheckFlags);
    Put8(b, 37, ChipParams.ChipFlags);
    Put32(b, 38, ChipParams.FlashStartAddr);
    Put8(b, 42, CtrlSettings.PowerOnDelay);
    Put8(b, 43, CtrlSettings.PowerOffDelay);
    Put16(b, 44, CtrlSettings.ChipInDelay);
    Put16(b, 46, CtrlSettings.ChipOutDelay);
    Put16(b, 48, ImageChecksums.FlashCrc);
    Put16(b, 50, ImageChecksums.FlashSum16);
    Put16(b, 52, ImageChecksums.OtpCrc);
    Put16(b, 54, ImageChecksums.OtpSum16);
    Put16(b, kCbOptSumInv, ImageChecksums.OptSumInv);
    Put16(b, kCbOptSum, ImageChecksums.OptSum);
    Put8(b, 60, ChipParams.ChipGroupCode);
    Put8(b, kCbProtectFlags, CtrlSettings.ProtectFlags);
    Put16(b, 62, CtrlSettings.RunTime);
}

void PutTextField(const QString& Text, uint16_t Offset, uint16_t Width, uint8_t Slot) {
    uint8_t* field = SlotBuffers[Slot].PacketBuf.data() + Offset;
    // Zeroing the field first leaves any text shorter than Width zero-padded.
    std::memset(field, 0, Width);
    const QByteArray bytes = ToGbk(Text);
    // strlen stops at the first zero byte, so the text is cut wherever its GBK bytes hold a zero.
    const int upToZero = static_cast<int>(std::strlen(bytes.constData()));
    if (upToZero == 0) {
        if (Width > 0) field[0] = '?';
        return;
    }
    const int count = WholeCharsWithin(bytes, upToZero, Width);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(count));
}

void PutOptionBytes(uint16_t Offset, uint16_t CtrlBlockOffset, uint8_t Slot) {
    uint8_t* p = SlotBuffers[Slot].PacketBuf.data();
    std::memcpy(p + Offset, TargetImages.OptionBytes.data(), kCfgOptionBytesCount);
    // The sum of the bytes as they go, markers and fill bytes of the protection included.
    CalcOptSum();
    // These are the same control-block offsets that PutControlBlock used, so they overwrite the
    // sums written there.
    Put16(p + CtrlBlockOffset, kCbOptSumInv, ImageChecksums.OptSumInv);
    Put16(p + CtrlBlockOffset, kCbOptSum, ImageChecksums.OptSum);
}

void BuildConfigRecord(uint8_t Slot, const TSlotSerial& Serial) {
    uint8_t* rec = SlotBuffers[Slot].PacketBuf.data() + kConfigRecordOffset;
    std::memcpy(rec, kRecordTag, sizeof kRecordTag);
    PutControlBlock(kConfigRecordOffset + kCfgCtrlBlock, Slot);

    const TProductionSettings& p = ProductionSettings;
    Put8(rec, kCfgSerialOn, Serial.SerialOn);
    Put8(rec, 0x045, p.SerialSize);
    Put16(rec, kCfgSerialStep, Serial.SerialStep);
    Put32(rec, kCfgSerialAddr, Serial.SerialAddr);
    Put32(rec, kCfgSerialValue, Serial.SerialValue);
    Put16(rec, 0x050, ImageChecksums.FlashSum16);
    Put16(rec, 0x052, static_cast<uint16_t>(ImageChecksums.FileChecksum));
    Put8(rec, 0x054, p.CountLimitOn);
    Put8(rec, 0x055, 0);
    Put32(rec, 0x056, p.CountLimit);
    // Clears record bytes 0x5A to 0x6F, up to where the option bytes begin.
    std::memset(rec + 0x05A, 0, 22);

    // Runs after PutControlBlock, so the sums taken after CalcOptSum replace the ones the control
    // block copied before it.
    PutOptionBytes(kConfigRecordOffset + kCfgOptionBytes, kConfigRecordOffset + kCfgCtrlBlock,
                   Slot);
    PutTextField(ChipParams.ChipName, kConfigRecordOffset + kCfgChipName, kCfgChipNameWidth, Slot);
    PutTextField(ProjectInfo.ObjFileName, kConfigRecordOffset + kCfgObjFileName,
                 kCfgObjFileNameWidth, Slot);
    // Record bytes 0x130 to 0x1FB get random filler.
    for (uint16_t i = kCfgFiller; i < kCfgCrc; ++i) rec[i] = RandomByte();

    // The CRC goes in first because the sum's range ends just before kCfgSum and so covers the CRC
    // bytes.
    Put16(rec, kCfgCrc, CalcCrc16(rec, 0, kCfgCrc - 1));
    Put16(rec, kCfgSum, static_cast<uint16_t>(CalcAccSum(rec, 0, kCfgSum - 1)));
}

void ConfigMaskBytes(uint16_t Param, uint8_t& K1, uint8_t& K2) {
    // Example: Param 0x1234 gives K1 = (0x34 ^ 0x5A) | 0x80 = 0xEE and K2 = (0x12 ^ 0x3C) | 0x80 =
    // 0xAE; the set top bit keeps both keys nonzero.
    K1 = static_cast<uint8_t>(((Param & 0xFF) ^ ConfigMaskConst1) | 0x80);
    K2 = static_cast<uint8_t>(((Param >> 8) ^ ConfigMaskConst2) | 0x80);
}

void ConfigMask(uint8_t* Payload, uint32_t Count, uint16_t Param) {
    uint8_t k[2];
    ConfigMaskBytes(Param, k[0], k[1]);
    for (uint32_t i = 0; i < Count; ++i) Payload[i] ^= k[i & 1];
}
