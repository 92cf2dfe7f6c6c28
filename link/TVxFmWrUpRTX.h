#pragma once
// Programmer firmware file and firmware upgrade.
#include <QString>

void LoadFirmwareFile(const QString& fileName);
