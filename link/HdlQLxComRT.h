#pragma once
// Answer dispatch: a frame received on an identified slot goes to the handler of the
// slot's operation.
#include <cstdint>

// Decodes and handles the frame in the slot's FrameBuf.
void HandleAnswer(uint16_t FrameLen, uint8_t Slot);
