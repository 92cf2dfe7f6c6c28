#pragma once
// The 64-byte control block and the 512-byte configuration record, built into a slot's
// packet buffer from the shared records. The senders of the link carry them, and the
// project file stores the record as its configuration section.
#include <QString>
#include <cstdint>

constexpr uint8_t ConfigMaskConst1 = 0x5A;
constexpr uint8_t ConfigMaskConst2 = 0x3C;

// Writes the control block into PacketBuf[Slot] from byte Offset on.
void PutControlBlock(uint16_t Offset, uint8_t Slot);
// Writes the configuration record into PacketBuf[Slot] bytes 8..519.
void BuildConfigRecord(uint8_t Slot);
