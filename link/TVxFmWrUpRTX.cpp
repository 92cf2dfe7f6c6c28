#include "link/TVxFmWrUpRTX.h"

void LoadFirmwareFile(const QString&) {}
