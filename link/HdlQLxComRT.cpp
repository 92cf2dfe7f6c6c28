/*
 * Defines HandleAnswer with an empty body, so each call returns at once.
 */
#include "link/HdlQLxComRT.h"

void HandleAnswer(uint16_t, uint8_t) {}
