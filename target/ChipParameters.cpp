/*
 * Turns the chosen model's name, series code, model index and flash size into record values.
 * ApplyChipParams writes the baud default, flag bytes, group code, per-model words and flash
 * range, and ChipControlRules reads those records back as control states for the main window. The
 * prefix table is scanned in order, so the first matching row decides.
 */
#include "target/ChipParameters.h"

#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

bool Begins(const QString& name, const char* prefix) {
    // Case-sensitive, so a lower-case model name matches no prefix.
    return name.startsWith(QLatin1String(prefix));
}

uint8_t BslBaudIndexFor(const QString& name) {
    return Begins(name, "HC32L110") || Begins(name, "HC32F00") ? 1 : 2;  // 115200 : 1000000
}

// Examples: code 0x00 with model 0x05 and 128 KB gives 0xA0, and with model 0x85 gives 0x00; code
// 0x40 with model 0x41 gives 0x81, and with model 0x01 gives 0x20; a code such as 0x10 falls
// through to the size test.
uint8_t ChipFlagsFor(uint8_t code, uint8_t modelIndex, uint16_t flashKB) {
    if (code == 0x00) {
        if (modelIndex >= 0x80) return 0x00;
        return flashKB > 64 ? 0xA0 : 0x80;
    }
    if (code == 0x80) return 0x20;
    if (code == 0x30 || code == 0x32) return 0x10;
    if (code == 0x20) return 0x08;
    if (code >= 0x40) return (modelIndex & 0x40) ? 0x81 : 0x20;
    return flashKB > 64 ? 0xA0 : 0x80;
}

struct TPrefixRule {
    // Rows list fewer than six prefixes, so the unused entries are null pointers, which the scan
    // skips.
    const char* Prefixes[6];
    uint8_t GroupCode;
    uint16_t WordA;
    uint16_t WordB;
};

// First match wins; names matching none take group 0 and both words 0xFFFF.
constexpr TPrefixRule kPrefixRules[] = {
    {{"HC32L110"}, 0, 0xFFFF, 0x0000},
    {{"HC32F00"}, 0, 0x01FF, 0x0000},
    {{"HC32F030"}, 0, 0xFFFF, 0xFFFF},
    {{"HC32L13"}, 0, 0xFFFF, 0xFFFF},
    {{"HC32L16", "HC32L18", "HC32L17", "HC32L19", "HC32F17", "HC32F19"}, 4, 0xFFFF, 0xFFFF},
    {{"HC32L072", "HC32L073"}, 2, 0xFFFF, 0xFFFF},
};

const TPrefixRule* PrefixRuleFor(const QString& name) {
    for (const TPrefixRule& rule : kPrefixRules) {
        for (const char* prefix : rule.Prefixes) {
            if (prefix && Begins(name, prefix)) return &rule;
        }
    }
    return nullptr;
}

}  // namespace

void ApplyChipParams() {
    const QString& name = ChipParams.ChipName;
    // 0xF3 clears bits 2 and 3 and keeps the others.
    CtrlSettings.CtrlFlags1 &= 0xF3;
    ChipParams.CtrlFlags3 = 0x42;
    CtrlSettings.ProtectFlags = 0;
    CtrlSettings.BslBaudIndex = BslBaudIndexFor(name);
    ChipParams.ChipFlags =
        ChipFlagsFor(ChipParams.ChipSeriesCode, ChipParams.ChipModelIndex, ChipParams.FlashSizeKB);

    ChipParams.ChipGroupCode = 0;
    ChipParams.ChipWordA = 0xFFFF;
    ChipParams.ChipWordB = 0xFFFF;
    if (const TPrefixRule* rule = PrefixRuleFor(name)) {
        ChipParams.ChipGroupCode = rule->GroupCode;
        ChipParams.ChipWordA = rule->WordA;
        ChipParams.ChipWordB = rule->WordB;
    }

    ChipParams.FlashStartAddr = 0;
    // Example: 64 KB gives 0 + 65536 - 1 = 0xFFFF.
    ImageRanges.ValidEndAddr = ChipParams.FlashStartAddr + ChipParams.FlashSizeKB * 1024u - 1;
    // Runs only after ValidEndAddr holds the new end.
    SpanImageToValidEnd();
}

// Reads ChipSeriesCode and BslBaudIndex as they stand, so it follows ApplyChipParams. For example,
// code 0x30 shows the option button and hides the interface group, and code 0x80 disables the
// interface and hides the option-byte menus.
TChipControlRules ChipControlRules() {
    const uint8_t code = ChipParams.ChipSeriesCode;
    TChipControlRules rules{};
    rules.OptionButtonVisible = code == 0x30;
    rules.InterfaceItem = 0;
    rules.InterfaceVisible = code != 0x30;
    rules.InterfaceEnabled = code != 0x80;
    rules.VoltageItem = 0;
    rules.VoltageEnabled = true;
    rules.ReadProtectVisible = true;
    rules.OptionByteMenusVisible = code != 0x80;
    rules.OtpVisible = ChipParams.ChipHasOtp != 0;
    rules.BaudIndex = CtrlSettings.BslBaudIndex;
    rules.FlashSizeCaption = QStringLiteral("%1 KB.").arg(ChipParams.FlashSizeKB);
    return rules;
}
