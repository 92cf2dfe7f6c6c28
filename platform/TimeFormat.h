#pragma once
// The system's time and date texts: long time (strftime %X) and short date (%x) of the
// process locale, as log lines and log file names use them.
#include <QString>
#include <ctime>

QString LongTimeStr(std::time_t when);
QString ShortDateStr(std::time_t when);
QString LongTimeStr();   // now
QString ShortDateStr();  // now
// A date or time text made fit for a file name: every '-', '/' and ':' becomes '_'.
QString FileNameSafe(QString text);
// A log file's name for the moment: Prefix + short date + "_" + long time + ".log", made
// fit for a file name.
QString TimedLogName(const QString& Prefix, std::time_t when);
