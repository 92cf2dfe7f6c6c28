/*
 * Gives the three slot reporting functions empty bodies, so each call returns without effect.
 */
#include "link/TVxCmdChkKVQ.h"

void AddSlotInfo(const QString&, uint8_t) {}
void ShowResult(uint8_t, uint8_t) {}
void HandleProgressReport(uint8_t) {}
