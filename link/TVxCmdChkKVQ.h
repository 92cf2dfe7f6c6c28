#pragma once
// Result messages, progress reports, counters and logs of the programmer link.
#include <QString>
#include <cstdint>

// Appends "> " + time + " C%d: " + text for the slot's programmer (1..4).
void AddSlotInfo(const QString& Text, uint8_t Slot);
// Ends the slot's operation for a result code and writes that code's message.
void ShowResult(uint8_t Code, uint8_t Slot);
// Handles the progress report in the slot's packet buffer.
void HandleProgressReport(uint8_t Slot);
