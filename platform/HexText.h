#pragma once
// Hexadecimal texts as the program formats them: upper-case digits, at least minDigits
// of them (more when the value needs them), like "%0.4x" and "%0.8x".
#include <QString>
#include <cstdint>

QString HexDigits(uint64_t value, int minDigits);
// "0x" followed by HexDigits(value, minDigits).
QString Hex0x(uint64_t value, int minDigits);
