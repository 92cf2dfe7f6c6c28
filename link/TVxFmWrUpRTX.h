#pragma once
// Programmer firmware file and firmware upgrade.
#include <QString>
#include <cstdint>

void LoadFirmwareFile(const QString& fileName);
// Starts the upgrade on one slot; does nothing while no good firmware file is loaded.
void StartFirmwareUpgrade(uint8_t Slot);
