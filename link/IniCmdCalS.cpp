/*
 * Defines TickSlotTimeouts with an empty body; each tick returns at once.
 */
#include "link/IniCmdCalS.h"

void TickSlotTimeouts() {}
