/*
 * Formats unsigned values as zero-padded upper-case hex: HexDigits(0x1a, 4) gives "001A", and
 * Hex0x adds "0x".
 */
#include "platform/HexText.h"

QString HexDigits(uint64_t value, int minDigits) {
    return QStringLiteral("%1").arg(value, minDigits, 16, QLatin1Char('0')).toUpper();
}

QString Hex0x(uint64_t value, int minDigits) {
    return QStringLiteral("0x") + HexDigits(value, minDigits);
}
