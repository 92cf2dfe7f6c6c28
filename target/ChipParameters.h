#pragma once
// Per-chip parameters: what the chosen model's name and codes decide for the shared
// records and for the controls of the main window.
#include <QString>
#include <cstdint>

// The per-chip rules for the records: address map, baud default, flag bytes and the
// per-model words. Expects ChipName, ChipSeriesCode, ChipModelIndex and FlashSizeKB.
void ApplyChipParams();

// What the per-chip rules do to the main window's controls; the window only applies it.
struct TChipControlRules {
    bool OptionButtonVisible;     // ButtonOpt
    int InterfaceItem;            // RadioGroupIF: 0 "Use SWD"
    bool InterfaceVisible;        // RadioGroupIF
    bool InterfaceEnabled;        // RadioGroupIF
    int VoltageItem;              // RadioGpVolt: 0 "3.3V"
    bool VoltageEnabled;          // RadioGpVolt
    bool ReadProtectVisible;      // ChkBoxEnROP, shown unticked
    bool OptionByteMenusVisible;  // the five option-byte menu items
    bool OtpVisible;              // CheckBoxOTP (unticked) and the four OTP menu items
    int BaudIndex;                // ComBoxBDR item
    QString FlashSizeCaption;     // lbFlashSize
};

// The control rules for the records as ApplyChipParams left them.
TChipControlRules ChipControlRules();

// The baud controls belong to the boot-loader interface only.
constexpr int kInterfaceItemBsl = 1;
inline bool BaudControlsVisible(int InterfaceItem) {
    return InterfaceItem == kInterfaceItemBsl;
}
