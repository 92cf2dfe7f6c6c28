/*
 * Builds time and date texts with strftime in the process locale, and log file names from them.
 */
#include "platform/TimeFormat.h"

namespace {

QString Format(const char* format, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[128];
    // strftime returns 0 when the text does not fit in 128 bytes, which yields an empty string.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    // Decoded with the locale's encoding, the one strftime wrote in.
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
}

}  // namespace

QString LongTimeStr(std::time_t when) {
    return Format("%X", when);
}
QString ShortDateStr(std::time_t when) {
    return Format("%x", when);
}
QString LongTimeStr() {
    return LongTimeStr(std::time(nullptr));
}
QString ShortDateStr() {
    return ShortDateStr(std::time(nullptr));
}

QString FileNameSafe(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(':')) {
            c = QLatin1Char('_');
        }
    }
    return text;
}

QString TimedLogName(const QString& Prefix, std::time_t when) {
    // Both parts pass through FileNameSafe, so every '/', '-' and ':' in the date and time becomes
    // an underscore.
    return Prefix + FileNameSafe(ShortDateStr(when)) + QLatin1Char('_') +
           FileNameSafe(LongTimeStr(when)) + QStringLiteral(".log");
}
