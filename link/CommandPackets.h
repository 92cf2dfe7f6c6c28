#pragma once
// The command packets sent to a programmer. Every sender builds its packet in the slot's
// PacketBuf, frames it into TxEncBuf and queues it on the slot's port; it starts no
// operation and waits for nothing. The result of the queued write is returned (false
// when the slot has no port or the port refuses the bytes).
#include <cstdint>

// Packet header: command, parameter word, the three chip codes, payload length.
constexpr uint16_t kPacketHeaderSize = 8;
constexpr uint16_t kCheckWordSize = 2;

// Command codes.
constexpr uint8_t CmdDownloadRamCode = 0xA3;
constexpr uint8_t CmdDownloadConfig = 0x53;
constexpr uint8_t CmdDownloadImageBlock = 0x55;
constexpr uint8_t CmdChipOp = 0x93;
constexpr uint8_t CmdProgramBlock = 0x95;
constexpr uint8_t CmdReadBack = 0x9B;
constexpr uint8_t CmdReadOtpBlock = 0x9D;
constexpr uint8_t CmdWriteOtp = 0x99;
constexpr uint8_t CmdResetProgrammer = 0x8A;
constexpr uint8_t CmdFirmwareBlock = 0xB7;

// Sub-codes of CmdChipOp, carried in the parameter word.
constexpr uint16_t SubErase = 0x03;
constexpr uint16_t SubBlankCheck = 0x05;
constexpr uint16_t SubReadOptionBytes = 0x33;
constexpr uint16_t SubWriteOptionBytes = 0x35;
constexpr uint16_t SubReadChipId = 0x3C;
constexpr uint16_t SubReadAddress = 0x79;

// Bytes 1..5 of the reset command, where other packets carry the parameter word and the
// chip codes.
constexpr uint8_t ResetSignature[5] = {0x52, 0x53, 0x45, 0x54, 0xA5};

// Payload lengths.
constexpr uint16_t kRamCodePayload = 0x1000;
constexpr uint16_t kConfigPayload = 0x400;
constexpr uint16_t kConfigOtpPayload = 0x610;
constexpr uint16_t kImageBlockPayload = 0x1000;
constexpr uint16_t kCommandPayload = 0x40;
constexpr uint16_t kWriteOptionPayload = 0xC0;
constexpr uint16_t kProgramPayload = 0x1040;
constexpr uint16_t kWriteOtpPayload = 0x250;
constexpr uint16_t kResetPayload = 2;

constexpr uint16_t kBlockBytes = 4096;       // one 4 KiB block of flash
constexpr uint16_t kOtpDownloadBytes = 528;  // OTP data carried by 0x53 and 0x99
constexpr uint16_t kDownloadTimeout = 300;   // ticks of 10 ms
constexpr uint16_t kReadBackTimeout = 300;

// Writes command, parameter word, chip codes and payload length into PacketBuf[Slot].
void PutPacketHeader(uint8_t Cmd, uint16_t Param, uint16_t PayloadLength, uint8_t Slot);
// Closes a packet whose header and payload are in place: check word, frame, queue.
bool FinishPacket(uint16_t PayloadLength, uint8_t Slot);

bool SendDownloadRamCode(uint8_t Slot);
// The configuration record in phase 0, else the image block at SlotBlockIndex.
bool SendDownloadStep(uint8_t Slot);
bool SendDownloadConfig(uint8_t Cmd, uint16_t Param, uint8_t Slot);
bool SendDownloadImageBlock(uint8_t Cmd, uint16_t Block, uint8_t Slot);
// The program block at SlotBlockIndex.
bool SendProgramBlock(uint8_t Slot);
bool SendProgramPacket(uint8_t Cmd, uint16_t Block, uint8_t Slot);
// A packet whose payload is the control block alone.
bool SendCommand(uint8_t Cmd, uint16_t Param, uint8_t Slot);
// The read-back of the block at SlotBlockIndex.
bool SendReadBack(uint8_t Slot);
bool SendWriteOptionBytes(uint8_t Slot);
// The read at ReadRequest.ReadAddr of ReadRequest.ReadLength bytes.
bool SendReadAddress(uint8_t Cmd, uint16_t Param, uint8_t Slot);
bool SendResetProgrammer(uint8_t Slot);
