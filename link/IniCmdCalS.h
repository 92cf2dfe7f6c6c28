#pragma once
// Start and end of an operation on a slot, and the 10 ms tick that counts time-outs.
#include <cstdint>

// One tick of the main window's 10 ms timer over the four slots.
void TickSlotTimeouts();
