// Project commands: saving the chip, the settings and the images into a project file, and
// loading one back with the whole restore.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <algorithm>
#include <climits>

#include "console/BusyGuard.h"
#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/HexText.h"
#include "platform/RadioGroup.h"
#include "platform/SpinEdit.h"
#include "platform/TimeFormat.h"
#include "target/OptionBytes.h"
#include "target/ProjectFile.h"
#include "target/SharedRecords.h"

namespace {

using THandler = void (TTavrinKVQxFRM::*)();

constexpr uint8_t kViewDecimal = 0x01;  // SerialViewFlags: serial numbers shown in decimal
constexpr uint8_t kViewBigEndian = 0x04;
constexpr uint32_t kNoCountLimit = 0xFFFFFFFF;
const QString kProjectExtension = QStringLiteral(".tvj");

bool Bit(uint32_t value, int bit) {
    return (value >> bit) & 1u;
}

// The program changes a control as the operator would: the control's click handler runs
// at once when the state changes, and an error it raises ends the caller, whose Guard
// shows it. Controls without a handler are set plainly.
void SetChecked(TTavrinKVQxFRM& form, QCheckBox* box, bool on, THandler handler = nullptr) {
    if (box->isChecked() == on) return;
    if (handler == nullptr) {
        box->setChecked(on);
        return;
    }
    {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    (form.*handler)();
}

// An item number that names no item selects the last one.
void SetItem(TTavrinKVQxFRM& form, TRadioGroup* group, int item, THandler handler = nullptr) {
    item = std::min(item, group->Count() - 1);
    if (group->ItemIndex() == item) return;
    if (handler == nullptr) {
        group->SetItemIndex(item);
        return;
    }
    {
        const QSignalBlocker quiet(group);
        group->SetItemIndex(item);
    }
    (form.*handler)();
}

// Values beyond an int are beyond every spin edit's range as well.
void SetSpin(TSpinEdit* spin, uint32_t value) {
    spin->SetValue(static_cast<int>(std::min<uint32_t>(value, INT_MAX)));
}

QString Hex8(uint32_t value) {
    return Hex0x(value, 8);
}

QString WithProjectExtension(const QString& fileName) {
    return QFileInfo(fileName).fileName().contains(QLatin1Char('.')) ? fileName
                                                                     : fileName + kProjectExtension;
}

}  // namespace

void TTavrinKVQxFRM::SavetoProjectFile1Click() {
    if (RefusedWhileReading(kFlashRead | kOtpRead)) return;
    if (ChipParams.ChipSelected == 0) {
        Dialogs::Information(QStringLiteral("未选择芯片型号！"));
        return;
    }
    if (TargetImages.ImageLoaded == 0) {
        Dialogs::Information(QStringLiteral("未加载目标文件！"));
        return;
    }
    if (!SaveDialogPrj.Execute()) return;
    ProductionSettings.SerialViewFlags =
        static_cast<uint8_t>((ChkBoxSNDP->isChecked() ? kViewDecimal : 0) |
                             (SNOrderChk->isChecked() ? kViewBigEndian : 0));
    CollectCtrlSettings();
    // Over the option bytes as the collection left them: the header's sum is then the one
    // the configuration record stores with them.
    CalcOptSum();
    SaveProjectFile(WithProjectExtension(SaveDialogPrj.FileName), ChipParams.ProgTypeCode);
}

void TTavrinKVQxFRM::SpdBtnLdPrjClick() {
    if (RefusedWhileBusy() || !OpenDialogPrj.Execute()) return;
    const QString fileName = OpenDialogPrj.FileName;
    AddInfo(QStringLiteral("Load Quorel Project file of \"%1\" at ").arg(fileName) +
            ShortDateStr());
    if (LoadProjectFile(fileName) != PrjOk) return;

    UnpackCfgBlock();
    ImageRanges.FileStartAddr = ChipParams.FlashStartAddr;
    ImageRanges.FileEndAddr = ImageRanges.ValidEndAddr;
    ChipParams.ChipSelected = 1;

    // The chip-change reaction runs on every load, also when the field shows that chip.
    {
        const QSignalBlocker quiet(MCUNameEdit);
        MCUNameEdit->setText(ChipParams.ChipName);
    }
    MCUNameEditChange();

    ProductEdit->setText(ProjectInfo.ObjFileName);
    SetStatusPanel(2, ProjectInfo.ObjFileName);
    RestorePrjBuffers();
    RestorePrjProtection();
    RefreshImageViews(true);
    ShowPrjSettings();
    TargetImages.ImageLoaded = 1;
}

void TTavrinKVQxFRM::RefreshImageViews(bool ShowViews) {
    ShowImageChecksums(ChipParams.FlashStartAddr, ImageRanges.ValidEndAddr);
    if (ShowViews) {
        FillHexViewer(ChipParams.FlashStartAddr, ImageRanges.ValidEndAddr);
        FillDataView();
    }
    ViewPageCtrl->setCurrentIndex(0);
}

void TTavrinKVQxFRM::ShowPrjSettings() {
    const TCtrlSettings& c = CtrlSettings;
    const TProductionSettings& p = ProductionSettings;
    using Main = TTavrinKVQxFRM;

    SetChecked(*this, CheckBoxSN, p.SerialOn != 0, &Main::CheckBoxSNClick);
    GainEdit->setText(QString::number(p.SerialStep));
    SetChecked(*this, ChkBoxSNDP, Bit(p.SerialViewFlags, 0), &Main::ChkBoxSNDPClick);
    SetChecked(*this, SNOrderChk, Bit(c.CtrlFlags1, 5));
    // Bit 0 is the 5.0 V level on the wire: a value that names no item never raises it.
    SetItem(*this, RadioGpVolt, Bit(c.CtrlFlags2, 0));
    SetChecked(*this, CheckBoxOTP, Bit(c.CtrlFlags2, 4));
    SetChecked(*this, ChkBoxBlkEr, Bit(c.BlankCheckFlags, 0));
    SetItem(*this, RadioGroupIF, Bit(c.CtrlFlags1, 1), &Main::RadioGroupIFClick);
    SetChecked(*this, ChkBoxAuto, c.AutoDetectOn != 0, &Main::ChkBoxAutoClick);
    SetSpin(SpinEditIn, c.ChipInDelay * 30u);
    SetSpin(SpinEditOut, c.ChipOutDelay * 30u);
    SetSpin(SpinEditVddTim, c.PowerOnDelay * 10u);
    SetSpin(SpinEditRstTim, c.PowerOffDelay * 10u);
    SetSpin(SpinEditRTM, c.RunTime * 10u);
    SetChecked(*this, ChkBoxVDD, (c.OutputFlags & 0x30) == 0);
    SetItem(*this, RadioGrpRST, c.OutputFlags & 0x03);
    SetChecked(*this, CheckBoxRun, Bit(c.OutputFlags, 2));
    SetChecked(*this, ChkBoxRunSHT, Bit(c.OutputFlags, 7));
    ComBoxBDR->setCurrentIndex(c.BslBaudIndex);
    SetChecked(*this, CheckBoxCtrl, p.CountLimitOn != 0, &Main::CheckBoxCtrlClick);
    if (p.CountLimit == kNoCountLimit) {
        SetSpin(SpinEditNum, 0);
        SetChecked(*this, CheckBoxCtrl, false, &Main::CheckBoxCtrlClick);
    } else {
        SetSpin(SpinEditNum, p.CountLimit);
        SetChecked(*this, CheckBoxCtrl, p.CountLimit != 0, &Main::CheckBoxCtrlClick);
    }

    // The serial fields are written whatever the decimal-display handler put there.
    const bool decimal = ChkBoxSNDP->isChecked();
    if (p.SerialOn != 0) {
        SNEdit1->setText(decimal ? QString::number(static_cast<int32_t>(p.SerialValue[1]))
                                 : Hex8(p.SerialValue[1]));
        AddrEdit->setText(Hex8(p.SerialAddr));
    } else {
        SNEdit1->setText(QStringLiteral("0x00000000"));
        AddrEdit->setText(QStringLiteral("0x0000FFF0"));
    }
    QLineEdit* const others[] = {SNEdit2, SNEdit3, SNEdit4};
    for (int k = 0; k < 3; ++k) {
        const uint32_t v = p.SerialValue[k + 2];
        others[k]->setText(decimal ? QString::number(v) : Hex8(v));
    }
}
