// Chip choice, the per-chip controls and the protection dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/BusyGuard.h"
#include "console/HexViewModel.h"
#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/HexText.h"
#include "platform/RadioGroup.h"
#include "target/ChipDialog.h"
#include "target/ChipParameters.h"
#include "target/LoadedBytes.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

void TTavrinKVQxFRM::DevButtonClick() {
    // The chip dialog writes the chip records as it is confirmed, so it is not even shown.
    if (RefusedWhileBusy()) return;
    ChipParams.DevKind = 4;
    Dialogs::ExecForm(*HC32xChipSelFm);
    if (MCUNameEdit->text() != ChipParams.ChipName) {
        MCUNameEdit->setText(ChipParams.ChipName);  // its change event runs the reaction
    } else if (HC32xChipSelFm->Confirmed()) {
        // The same model again: the confirmation reset the per-chip fields, so the
        // reaction must run although the field's text does not change.
        MCUNameEditChange();
    }
    lbFlashSize->setText(QStringLiteral("%1K").arg(ChipParams.ProgSizeKB));
    lbEEPSize->setText(ChipParams.DataAreaSize > 0
                           ? QStringLiteral("%1Byte").arg(ChipParams.DataAreaSize)
                           : QStringLiteral("NILL"));
}

void TTavrinKVQxFRM::MCUNameEditChange() {
    if (ChipParams.ChipSelected == 0) return;

    // A loaded image belongs to the previous chip.
    HexViewerModel->Clear();
    TargetImages.ImageLoaded = 0;

    ButtonOpt->setVisible(true);
    ChkBoxEnROP->setVisible(false);
    ChkBoxEnROP->setChecked(false);
    ClearOptionBytes();
    ApplyChipParams();

    const TChipControlRules rules = ChipControlRules();
    RadioGroupIF->SetItemIndex(rules.InterfaceItem);  // back to SWD hides the baud controls
    ButtonOpt->setVisible(rules.OptionButtonVisible);
    RadioGroupIF->setVisible(rules.InterfaceVisible);
    RadioGpVolt->SetItemIndex(rules.VoltageItem);
    RadioGpVolt->setEnabled(rules.VoltageEnabled);
    ChkBoxEnROP->setVisible(rules.ReadProtectVisible);
    RadioGroupIF->setEnabled(rules.InterfaceEnabled);
    for (QAction* item : {SaveOptionByte1, ShowOptionByte1, LoadOptionByteFile1, ReadOptionByte1,
                          WriteOptionByte1}) {
        item->setVisible(rules.OptionByteMenusVisible);
    }
    lbFlashSize->setText(rules.FlashSizeCaption);
    ComBoxBDR->setCurrentIndex(rules.BaudIndex);
    RadioGroupIFClick();

    CheckBoxOTP->setVisible(rules.OtpVisible);
    CheckBoxOTP->setChecked(false);
    for (QAction* item :
         {ReadOTPMemory1, WriteOTPDataMemory1, SaveOTPDatatoFile1, LoadOTPDataFile1}) {
        item->setVisible(rules.OtpVisible);
    }

    AddInfo(QStringLiteral("Chip \"%1\" has been selected!").arg(MCUNameEdit->text()));
    AddInfo(QStringLiteral("目标芯片地址 = %1~%2.")
                .arg(Hex0x(ChipParams.FlashStartAddr, 8), Hex0x(ImageRanges.ValidEndAddr, 8)));
    // The new chip's size may move the serial number's place in the image.
    FollowSerialPlace();
    // The image belongs to the previous chip: no save gives back what lay under it.
    FlashBytesReplaced(0, kFlashImageSize);
}

void TTavrinKVQxFRM::RadioGroupIFClick() {
    const bool visible = BaudControlsVisible(RadioGroupIF->ItemIndex());
    LabelBDR->setVisible(visible);
    ComBoxBDR->setVisible(visible);
}

void TTavrinKVQxFRM::ButtonOptClick() {
    // The protection chosen goes into the option bytes that running programmers write.
    if (RefusedWhileBusy()) return;
    if (ChipParams.ChipSelected == 1 && ChipParams.ChipSeriesCode == 0x30) {
        Dialogs::ExecForm(*HC32xOptSetFrm);
    }
}
