/*
 * Parses operator-typed integers with one routine for both widths. Parse reads blanks, a sign, a
 * hex prefix and digits into a magnitude, checking the digit count or the decimal limit as it
 * goes. Any rejection throws EConvertError quoting the whole text. The two public functions differ
 * only in their limits and in how the 32-bit result is narrowed.
 */
#include "platform/StrToInt.h"

#include "platform/Errors.h"

namespace {

[[noreturn]] void Refuse(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Gives the value of one hexadecimal digit in either case, and -1 for any other character.
int HexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

// Parses the text into a magnitude with a sign; hexBits limits hexadecimal digits,
// decMax the decimal magnitude of a positive value (one more for a negative one).
int64_t Parse(const QString& text, int hexDigits, uint64_t decMax) {
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Text that is empty, or ends after blanks, a sign or a prefix, has no digits and is refused.
    if (i >= n) Refuse(text);

    uint64_t value = 0;
    if (hex) {
        int digits = 0;
        for (; i < n; ++i) {
            const int v = HexValue(text[i]);
            if (v < 0) Refuse(text);
            // Leading zeros do not count towards the limit: "$00000000FF" has only two counted
            // digits.
            if (value != 0 || v != 0) ++digits;
            if (digits > hexDigits) Refuse(text);
            value = value * 16 + static_cast<uint64_t>(v);
        }
        const uint64_t magnitude = value;
        return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    }
    // A negative value may reach one further: for 32 bits the limit becomes 2147483648, so
    // "-2147483648" passes while "2147483648" fails.
    const uint64_t limit = negative ? decMax + 1 : decMax;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) Refuse(text);
        const uint64_t d = static_cast<uint64_t>(c.unicode() - '0');
        // Checks before multiplying, so value never passes the limit. With limit 2147483647 and
        // "214748364" already read, d = 8 gives (2147483647 - 8) / 10 = 214748363. That is smaller
        // than value, so the text is refused.
        if (value > (limit - d) / 10) Refuse(text);
        value = value * 10 + d;
    }
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

}  // namespace

int32_t StrToInt(const QString& text) {
    // The hex result may reach 0xFFFFFFFF; going through uint32_t keeps its bit pattern, so
    // "$FFFFFFFF" yields -1.
    return static_cast<int32_t>(static_cast<uint32_t>(Parse(text, 8, 0x7FFFFFFFu)));
}

int64_t StrToInt64(const QString& text) {
    return Parse(text, 16, 0x7FFFFFFFFFFFFFFFull);
}
