/*
 * Gives firmware file loading and upgrade start empty bodies, so both calls return at once.
 */
#include "link/TVxFmWrUpRTX.h"

void LoadFirmwareFile(const QString&) {}
void StartFirmwareUpgrade(uint8_t) {}
