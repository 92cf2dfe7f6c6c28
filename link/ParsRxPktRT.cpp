/*
 * All three reception entry points ignore their arguments and return at once.
 */
#include "link/ParsRxPktRT.h"

void SlotReceiveData(int, const uint8_t*, uint16_t) {}
void SlotReceiveError(int, uint32_t) {}
void SlotRequestHangup(int) {}
