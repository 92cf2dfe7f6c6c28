/*
 * GetRamCode always gives a null image of length 0, whatever the chip.
 */
#include "link/RamCode.h"

void GetRamCode(const uint8_t*& Code, uint16_t& Len) {
    Code = nullptr;
    Len = 0;
}
