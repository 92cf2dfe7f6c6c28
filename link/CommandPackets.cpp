#include "link/CommandPackets.h"

#include <algorithm>
#include <cstring>

#include "link/FrameCodec.h"
#include "link/RamLoaderImages.h"
#include "link/SlotOperations.h"
#include "platform/ByteOrder.h"
#include "platform/SerialPort.h"
#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint16_t kPayload = kPacketHeaderSize;  // first payload byte of a packet

uint8_t* Packet(uint8_t Slot) {
    return SlotBuffers[Slot].PacketBuf.data();
}

// Copies 4096 bytes of the flash image from Index on; bytes past the image's end go as
// erased flash.
void PutImageBlock(uint8_t* dest, uint32_t Index) {
    const uint32_t size = static_cast<uint32_t>(TargetImages.FlashImage.size());
    const uint32_t avail = Index < size ? std::min<uint32_t>(kBlockBytes, size - Index) : 0;
    if (avail) std::memcpy(dest, TargetImages.FlashImage.data() + Index, avail);
    std::memset(dest + avail, 0xFF, kBlockBytes - avail);
}

// The slot's own serial number, least significant byte first, into the program payload of
// the block that starts at image index BlockStart: each byte that the block holds, at the
// image index the image write gives it. The settings are those the operation started with.
// The run notes what it sent, for its verify.
void PatchSerialNumber(uint32_t BlockStart, uint8_t Slot) {
    const TSlotSerial serial = SlotSerialSettings(Slot);
    if (serial.SerialOn == 0) return;
    uint8_t* data = Packet(Slot) + kPayload + kControlBlockSize;
    TSlotSerial& run = SlotState[Slot].SlotSerial;
    const uint32_t value = serial.SerialValue;
    bool carried = false;
    const TSerialIndexes at = SerialIndexes(serial.SerialAddr);
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        const uint32_t index = at[k];
        if (index < BlockStart || index - BlockStart >= kBlockBytes) continue;
        const uint8_t byte = static_cast<uint8_t>(value >> (8 * k));
        data[index - BlockStart] = byte;
        run.Sent |= static_cast<uint8_t>(1u << k);
        run.SentBytes[k] = byte;
        run.SentAt[k] = index;
        carried = true;
    }
    // Taken as sent from here on, whether or not the port takes it: a number may be
    // skipped, never given twice.
    if (carried) UseUpSlotSerial(Slot);
}

}  // namespace

void PutPacketHeader(uint8_t Cmd, uint16_t Param, uint16_t PayloadLength, uint8_t Slot) {
    uint8_t* p = Packet(Slot);
    p[0] = Cmd;
    Put16(p, 1, Param);
    p[3] = ChipParams.ProgTypeCode;
    p[4] = ChipParams.ChipSeriesCode;
    p[5] = ChipParams.ChipModelIndex;
    Put16(p, 6, PayloadLength);
}

bool FinishPacket(uint16_t PayloadLength, uint8_t Slot) {
    uint8_t* p = Packet(Slot);
    const uint32_t checkAt = kPacketHeaderSize + PayloadLength;
    Put16(p, checkAt, CalcCrc16(p, 0, checkAt - 1));
    uint8_t* frame = SlotBuffers[Slot].TxEncBuf.data();
    const uint16_t frameLength =
        EncodeFrame(p, frame, static_cast<uint16_t>(checkAt + kCheckWordSize));
    TComm* comm = SlotState[Slot].SlotComm;
    return comm != nullptr && comm->WritePortData(frame, frameLength);
}

bool SendDownloadRamCode(uint8_t Slot) {
    PutPacketHeader(CmdDownloadRamCode, 0, kRamCodePayload, Slot);
    const uint8_t* code = nullptr;
    uint16_t len = 0;
    GetRamCode(code, len);
    if (code == nullptr) len = 0;
    len = std::min(len, kRamCodePayload);
    uint8_t* payload = Packet(Slot) + kPayload;
    if (len) std::memcpy(payload, code, len);
    std::memset(payload + len, 0xFF, kRamCodePayload - len);
    return FinishPacket(kRamCodePayload, Slot);
}

bool SendDownloadStep(uint8_t Slot) {
    SlotState[Slot].SlotTimeout = kDownloadTimeout;
    if (SlotState[Slot].SlotPhase == 0) return SendDownloadConfig(CmdDownloadConfig, 0, Slot);
    return SendDownloadImageBlock(CmdDownloadImageBlock, SlotState[Slot].SlotBlockIndex, Slot);
}

bool SendDownloadConfig(uint8_t Cmd, uint16_t Param, uint8_t Slot) {
    const uint16_t length = ChipParams.ChipHasOtp ? kConfigOtpPayload : kConfigPayload;
    PutPacketHeader(Cmd, Param, length, Slot);
    // The serial settings the download started with, as its start checked them.
    BuildConfigRecord(Slot, SlotSerialSettings(Slot));
    uint8_t* payload = Packet(Slot) + kPayload;
    std::memcpy(payload + kConfigRecordSize, payload, kConfigRecordSize);
    if (ChipParams.ChipHasOtp) {
        std::memcpy(payload + kConfigPayload, TargetImages.DataAreaImage.data(), kOtpDownloadBytes);
    }
    ConfigMask(payload, length, Param);
    return FinishPacket(length, Slot);
}

bool SendDownloadImageBlock(uint8_t Cmd, uint16_t Block, uint8_t Slot) {
    PutPacketHeader(Cmd, Block, kImageBlockPayload, Slot);
    PutImageBlock(Packet(Slot) + kPayload, static_cast<uint32_t>(Block) * 1024);
    return FinishPacket(kImageBlockPayload, Slot);
}

bool SendProgramBlock(uint8_t Slot) {
    return SendProgramPacket(CmdProgramBlock, SlotState[Slot].SlotBlockIndex, Slot);
}

bool SendProgramPacket(uint8_t Cmd, uint16_t Block, uint8_t Slot) {
    PutPacketHeader(Cmd, Block, kProgramPayload, Slot);
    PutControlBlock(kPayload, Slot);
    const uint32_t blockStart = static_cast<uint32_t>(Block % 4096) * 1024;
    PutImageBlock(Packet(Slot) + kPayload + kControlBlockSize, blockStart);
    PatchSerialNumber(blockStart, Slot);
    return FinishPacket(kProgramPayload, Slot);
}

bool SendCommand(uint8_t Cmd, uint16_t Param, uint8_t Slot) {
    PutPacketHeader(Cmd, Param, kCommandPayload, Slot);
    PutControlBlock(kPayload, Slot);
    return FinishPacket(kCommandPayload, Slot);
}

bool SendReadBack(uint8_t Slot) {
    SlotState[Slot].SlotTimeout = kReadBackTimeout;
    return SendCommand(CmdReadBack, SlotState[Slot].SlotBlockIndex, Slot);
}

static_assert(kWriteOptionPayload == kControlBlockSize + kCfgOptionBytesCount);

bool SendWriteOptionBytes(uint8_t Slot) {
    PutPacketHeader(CmdChipOp, SubWriteOptionBytes, kWriteOptionPayload, Slot);
    PutControlBlock(kPayload, Slot);
    PutOptionBytes(kPayload + kControlBlockSize, kPayload, Slot);
    return FinishPacket(kWriteOptionPayload, Slot);
}

bool SendReadAddress(uint8_t Cmd, uint16_t Param, uint8_t Slot) {
    PutPacketHeader(Cmd, Param, kCommandPayload, Slot);
    PutControlBlock(kPayload, Slot);
    // In place of the image checksums at block bytes 48..53.
    Put32(Packet(Slot), kPayload + 48, ReadRequest.ReadAddr);
    Put16(Packet(Slot), kPayload + 52, ReadRequest.ReadLength);
    return FinishPacket(kCommandPayload, Slot);
}

bool SendResetProgrammer(uint8_t Slot) {
    uint8_t* p = Packet(Slot);
    p[0] = CmdResetProgrammer;
    std::memcpy(p + 1, ResetSignature, sizeof ResetSignature);
    Put16(p, 6, kResetPayload);
    Put16(p, kPayload, 0);
    return FinishPacket(kResetPayload, Slot);
}
