#pragma once
// Whether a serial device could be opened for this program right now.
#include <QString>

// Opens the device for reading and writing (no controlling terminal, no wait for the
// carrier) and closes it at once. A device that another program holds exclusively (a
// tty in exclusive mode, or one locked with flock) counts as not openable.
bool PortOpensNow(const QString& devicePath);
