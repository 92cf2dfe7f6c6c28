// The integer text parser shared by every field the operator types numbers into.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/StrToInt.h"

namespace {

// Each case pairs an accepted text with the 64-bit value StrToInt64 must return for it.
struct Accepted {
    const char* text;
    int64_t value;
};

TEST(StrToInt64, AcceptedForms) {
    // The accepted hex prefixes are "0x", "x" and "$" in either case. Blanks may lead and a sign
    // may come first. Hex texts up to 16 digits wrap into the signed range, so
    // "0xFFFFFFFFFFFFFFFF" reads as -1 rather than being refused. Leading zeros do not count
    // against the length.
    const Accepted cases[] = {
        {"123", 123},
        {"0x7B", 123},
        {"0X7B", 123},
        {"x7B", 123},
        {"X7b", 123},
        {"$7B", 123},
        {"  123", 123},
        {"  $7b", 123},
        {"-5", -5},
        {"+5", 5},
        {"-0x10", -16},
        {"0", 0},
        {"4294967296", 4294967296LL},
        {"0xFFFFFFFF", 0xFFFFFFFFLL},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"00000000000000000000123", 123},
    };
    for (const Accepted& c : cases) {
        EXPECT_EQ(StrToInt64(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(StrToInt64, SerialTextsKeepTheirLowWord) {
    // Serial values are read with 64-bit range and their low 32 bits kept.
    EXPECT_EQ(static_cast<uint32_t>(StrToInt64(QStringLiteral("4294967296"))), 0u);
    // -1 has all 64 bits set, so its low word is 0xFFFFFFFF. For 4294967296 (2^32) the low word is
    // 0.
    EXPECT_EQ(static_cast<uint32_t>(StrToInt64(QStringLiteral("-1"))), 0xFFFFFFFFu);
}

TEST(StrToInt, ThirtyTwoBitRange) {
    EXPECT_EQ(StrToInt(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), INT32_MIN);
    EXPECT_EQ(static_cast<uint32_t>(StrToInt(QStringLiteral("0xFFFFFFFF"))), 0xFFFFFFFFu);
    EXPECT_EQ(StrToInt(QStringLiteral("0x8000")), 32768);
    EXPECT_EQ(StrToInt(QStringLiteral("32768")), 32768);
    EXPECT_THROW(StrToInt(QStringLiteral("2147483648")), EConvertError);
    EXPECT_THROW(StrToInt(QStringLiteral("0x100000000")), EConvertError);
}

// Each text must throw EConvertError, and the message must quote it exactly, blanks included.
// "99999999999999999999" lies beyond the int64 range.
TEST(StrToInt, RefusedFormsNameTheText) {
    const char* refused[] = {"",    " ",  "xyz", "12a",  "0x",  "$",
                             "- 5", "5 ", "1.5", "0xG1", "++1", "99999999999999999999"};
    for (const char* text : refused) {
        try {
            StrToInt64(QString::fromLatin1(text));
            ADD_FAILURE() << "accepted: '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(
                e.Message(),
                QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
        }
    }
}

}  // namespace
