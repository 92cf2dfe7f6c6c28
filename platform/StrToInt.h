#pragma once
// The one parser of integer texts that the operator types: leading blanks, an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Anything else raises EConvertError "'%s' is not a valid integer value".
#include <QString>
#include <cstdint>

// 32-bit range: decimal -2147483648..2147483647, hexadecimal up to 0xFFFFFFFF (taken as
// the 32-bit pattern).
int32_t StrToInt(const QString& text);
// 64-bit range: decimal within int64, hexadecimal up to 16 digits.
int64_t StrToInt64(const QString& text);
