// Settings transfer: the main window's controls copied into the setting records before a
// command or a project save.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "console/MainWindow.h"
#include "platform/HexText.h"
#include "platform/RadioGroup.h"
#include "platform/SpinEdit.h"
#include "platform/StrToInt.h"
#include "target/InfoLog.h"
#include "target/ObjectFiles.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kNoCountLimit = 0xFFFFFFFF;
constexpr uint32_t kNoSerialAddr = 0xFFFFFFFF;
// From this series on, the protection rules of the option bytes decide ProtectFlags.
constexpr uint8_t kFirstOptionByteSeries = 0x30;
constexpr uint8_t kLowSeriesProtect = 0x10;

void SetBit(uint8_t& field, int bit, bool on) {
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    field = on ? static_cast<uint8_t>(field | mask) : static_cast<uint8_t>(field & ~mask);
}

uint8_t OnOff(const QCheckBox* box) {
    return box->isChecked() ? kFlagOn : 0;
}

QString Hex2(uint8_t value) {
    return HexDigits(value, 2);
}

// The six flag bytes in the order of the control block, with the chip codes.
QString ControlSettingLine() {
    return QStringLiteral("> Control Setting(Hex): %1,%2,00,00, ")
               .arg(Hex2(ChipParams.ChipSeriesCode), Hex2(ChipParams.ChipModelIndex)) +
           QStringLiteral("00,%1,%2,%3, ")
               .arg(Hex2(CtrlSettings.CtrlFlags1), Hex2(CtrlSettings.CtrlFlags2),
                    Hex2(CtrlSettings.OutputFlags)) +
           QStringLiteral("%1,%2,%3,00.")
               .arg(Hex2(ChipParams.CtrlFlags3), Hex2(CtrlSettings.BlankCheckFlags),
                    Hex2(ChipParams.ChipFlags));
}

}  // namespace

void TTavrinKVQxFRM::CollectCtrlSettings() {
    TCtrlSettings& c = CtrlSettings;
    TProductionSettings& p = ProductionSettings;

    // Chip settings group. The order matters where two steps touch one field.
    if (RadioGpVolt->ItemIndex() == 0) {
        c.CtrlFlags2 &= static_cast<uint8_t>(~0x03);
    } else {
        SetBit(c.CtrlFlags2, 0, true);
    }
    SetBit(c.CtrlFlags2, 4, CheckBoxOTP->isChecked());
    SetBit(c.CtrlFlags2, 2, RadioGroupBitF->ItemIndex() == 0);
    c.ReadProtectEnabled = ChkBoxEnROP->isChecked() ? 1 : 0;
    SetBit(c.CtrlFlags1, 1, RadioGroupIF->ItemIndex() == 1);
    SetBit(c.CtrlFlags1, 5, SNOrderChk->isChecked());
    c.BslBaudIndex = static_cast<uint8_t>(ComBoxBDR->currentIndex());

    // Chip detection, power and reset outputs. A spin edit still being typed in when a
    // command is clicked is corrected first, as leaving it would do.
    c.AutoDetectOn = OnOff(ChkBoxAuto);
    c.ChipInDelay = static_cast<uint16_t>(SpinEditIn->Commit() / 30);
    c.ChipOutDelay = static_cast<uint16_t>(SpinEditOut->Commit() / 30);
    c.PowerOnDelay = static_cast<uint8_t>(SpinEditVddTim->Commit() / 10);
    c.PowerOffDelay = static_cast<uint8_t>(SpinEditRstTim->Commit() / 10);
    c.OutputFlags = ChkBoxVDD->isChecked() ? 0 : 0x30;
    c.OutputFlags |= static_cast<uint8_t>(std::max(RadioGrpRST->ItemIndex(), 0));
    if (CheckBoxRun->isChecked()) SetBit(c.OutputFlags, 2, true);
    SetBit(c.BlankCheckFlags, 0, ChkBoxBlkEr->isChecked());
    SetBit(c.OutputFlags, 7, ChkBoxRunSHT->isChecked());
    c.RunTime = static_cast<uint16_t>(SpinEditRTM->Commit() / 10);

    // Count limit: a limit of 0 switches the limit off (the box's handler follows).
    p.CountLimitOn = OnOff(CheckBoxCtrl);
    p.CountLimit =
        CheckBoxCtrl->isChecked() ? static_cast<uint32_t>(SpinEditNum->Commit()) : kNoCountLimit;
    if (p.CountLimit == 0) CheckBoxCtrl->setChecked(false);

    // Serial numbers. The step is read even while serial numbers are off.
    p.SerialSize = kSerialSize;
    p.SerialOn = OnOff(CheckBoxSN);
    p.SerialStep = static_cast<uint16_t>(StrToInt(GainEdit->text()));
    if (CheckBoxSN->isChecked()) {
        const QLineEdit* edits[] = {SNEdit1, SNEdit2, SNEdit3, SNEdit4};
        for (int i = 0; i < 4; ++i) p.SerialValue[i + 1] = SerialFieldValue(edits[i]);
        p.SerialAddr = SerialFieldValue(AddrEdit);
    } else {
        for (int i = 1; i <= 4; ++i) p.SerialValue[i] = 0;
        p.SerialAddr = kNoSerialAddr;
    }

    // Read protection.
    if (ChipParams.ChipSeriesCode >= kFirstOptionByteSeries) {
        ApplyProtectOption();
    } else {
        c.ProtectFlags = ChkBoxEnROP->isChecked() ? kLowSeriesProtect : 0;
    }

    SpanImageToValidEnd();

    AddLogLine(ControlSettingLine());
}

void TTavrinKVQxFRM::CheckBoxCtrlClick() {
    const bool on = CheckBoxCtrl->isChecked();
    SpinEditNum->setEnabled(on);
    ProductionSettings.CountLimitOn = on ? kFlagOn : 0;
}
