#pragma once
// The 64-byte control block and the 512-byte configuration record, built into a slot's
// packet buffer from the shared records. The senders of the link carry them, and the
// project file stores the record as its configuration section.
#include <QString>
#include <cstdint>

#include "target/SharedRecords.h"

constexpr uint8_t ConfigMaskConst1 = 0x5A;
constexpr uint8_t ConfigMaskConst2 = 0x3C;

constexpr uint16_t kControlBlockSize = 64;
// Control block bytes of the protection.
constexpr uint16_t kCbCtrlFlags2 = 33;
constexpr uint16_t kCbProtectFlags = 61;
constexpr uint16_t kConfigRecordSize = 512;
// Where the record lies in a packet buffer, and the places of its fields.
constexpr uint16_t kConfigRecordOffset = 8;
constexpr uint16_t kCfgCtrlBlock = 0x004;
constexpr uint16_t kCfgSerialOn = 0x044;
constexpr uint16_t kCfgSerialStep = 0x046;
constexpr uint16_t kCfgSerialAddr = 0x048;
constexpr uint16_t kCfgSerialValue = 0x04C;
constexpr uint16_t kCfgOptionBytes = 0x070;
constexpr uint16_t kCfgOptionBytesCount = 128;
constexpr uint16_t kCfgChipName = 0x0F0;
constexpr uint16_t kCfgChipNameWidth = 16;
constexpr uint16_t kCfgObjFileName = 0x100;
constexpr uint16_t kCfgObjFileNameWidth = 48;
constexpr uint16_t kCfgFiller = 0x130;
constexpr uint16_t kCfgCrc = 0x1FC;
constexpr uint16_t kCfgSum = 0x1FE;

// Writes the control block into PacketBuf[Slot] from byte Offset on; draws three filler
// bytes (block bytes 6, 10, 11).
void PutControlBlock(uint16_t Offset, uint8_t Slot);
// Writes the configuration record into PacketBuf[Slot] bytes 8..519, check values included;
// its serial on/off, address and number are Serial's.
void BuildConfigRecord(uint8_t Slot, const TSlotSerial& Serial);
// The same with the serial settings standing now and the slot's own number.
inline void BuildConfigRecord(uint8_t Slot) {
    BuildConfigRecord(Slot, ProductionSettings.SlotSerial(Slot));
}
// Writes Text (GBK) as a zero-padded field of Width bytes at packet offset Offset; an empty
// text is "?", a longer one is cut at the field's width.
void PutTextField(const QString& Text, uint16_t Offset, uint16_t Width, uint8_t Slot);
// Copies OptionBytes[0..127] to PacketBuf[Slot] from Offset on, and puts their sum
// (CalcOptSum) into the control block at CtrlBlockOffset of the same packet: whatever
// sends option bytes sends the sum of exactly those bytes.
void PutOptionBytes(uint16_t Offset, uint16_t CtrlBlockOffset, uint8_t Slot);

// The two mask bytes of a configuration download for its parameter word.
void ConfigMaskBytes(uint16_t Param, uint8_t& K1, uint8_t& K2);
// Masks (or, being its own inverse, unmasks) Count payload bytes: even payload offsets
// with k1, odd ones with k2.
void ConfigMask(uint8_t* Payload, uint32_t Count, uint16_t Param);
