#pragma once
// Reception of the four slots: chunks, line errors, hang-ups, frame extraction.
#include <cstdint>

void SlotReceiveData(int slot, const uint8_t* buffer, uint16_t bufferLength);
void SlotReceiveError(int slot, uint32_t eventMask);
void SlotRequestHangup(int slot);
