#pragma once
// Refusal of the commands that must not run while a programmer works: those that replace
// or merge what the programmers are being fed, and those that would take over a slot.
#include <cstdint>

// True, after telling the operator to wait, while an operation runs on any programmer.
bool RefusedWhileBusy();
// The same for the programmer of one slot.
bool RefusedWhileSlotBusy(uint8_t Slot);
