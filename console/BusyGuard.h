#pragma once
// Refusal of the commands that must not run while a programmer works: those that replace
// or merge what the programmers are being fed, those that would take over a slot, and
// those that send or save an image that a read of programmer 1 is filling.
#include <cstdint>

// The images that the reads of programmer 1 fill, as flags.
constexpr uint8_t kFlashRead = 1;  // Read Chip Memory
constexpr uint8_t kOtpRead = 2;    // Read OTP Memory

// True, after telling the operator to wait, while an operation runs on any programmer.
bool RefusedWhileBusy();
// The same for the programmer of one slot.
bool RefusedWhileSlotBusy(uint8_t Slot);
// The same while programmer 1 reads into one of the images named by the flags.
bool RefusedWhileReading(uint8_t Reads);
