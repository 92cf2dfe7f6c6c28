// The restore of a loaded project: the configuration record into the setting records,
// the option bytes and OTP data into their images, and the settings into the controls
// (with the click handlers the changes fire), read back by the next collection.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/ErrorBoundary.h"
#include "platform/RadioGroup.h"
#include "platform/SpinEdit.h"
#include "support/MainFixture.h"
#include "target/ConfigRecord.h"
#include "target/ProjectFile.h"
#include "target/SharedRecords.h"

// Each test starts the program once, with the shared records and controls as start-up leaves them,
// and calls ShowPrjSettings, CollectCtrlSettings or the unpack functions directly instead of
// loading a project file.
class PrjRestoreTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        // Dialogs recorded during start-up are dropped, so a test's dialog checks see only what
        // its own calls showed.
        dialogs.shown.clear();
    }
    // Writes v little-endian into the configuration image, low byte first: Put16(at, 0x0C00)
    // stores 0x00 at at and 0x0C at at + 1. The caller keeps at + 1 inside CfgBlock.
    static void Put16(uint16_t at, uint16_t v) {
        TargetImages.CfgBlock[at] = static_cast<uint8_t>(v);
        TargetImages.CfgBlock[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

// The record values are scaled on display: 10 and 25 show as 100 and 250, and a chip-in delay of
// 16 shows as 480. Values outside a spin edit's range show at its nearer end, as 0 giving 300 and
// 100 giving 2000 show.
TEST_F(PrjRestoreTest, SpinEditsShowTheTimesScaledAndHeldInRange) {
    struct Case {
        const char* what;
        // A captureless lambda converts to this plain function pointer; each one writes a single
        // field at that field's width.
        void (*set)(uint32_t);
        uint32_t value;
        // A pointer to a member of the form, applied with ->* on form.get(), so one loop checks a
        // different spin edit per case.
        TSpinEdit* TTavrinKVQxFRM::*spin;
        int shown;
    };
    const Case cases[] = {
        {"power off", [](uint32_t v) { CtrlSettings.PowerOffDelay = uint8_t(v); }, 10,
         &TTavrinKVQxFRM::SpinEditRstTim, 100},
        {"power on", [](uint32_t v) { CtrlSettings.PowerOnDelay = uint8_t(v); }, 25,
         &TTavrinKVQxFRM::SpinEditVddTim, 250},
        {"chip in", [](uint32_t v) { CtrlSettings.ChipInDelay = uint16_t(v); }, 16,
         &TTavrinKVQxFRM::SpinEditIn, 480},
        {"chip in 0", [](uint32_t v) { CtrlSettings.ChipInDelay = uint16_t(v); }, 0,
         &TTavrinKVQxFRM::SpinEditIn, 300},
        {"chip out above the range", [](uint32_t v) { CtrlSettings.ChipOutDelay = uint16_t(v); },
         100, &TTavrinKVQxFRM::SpinEditOut, 2000},
        {"run time 0", [](uint32_t v) { CtrlSettings.RunTime = uint16_t(v); }, 0,
         &TTavrinKVQxFRM::SpinEditRTM, 100},
        {"run time 0xFFFF", [](uint32_t v) { CtrlSettings.RunTime = uint16_t(v); }, 0xFFFF,
         &TTavrinKVQxFRM::SpinEditRTM, 2000},
    };
    // The cases run on the same form without a reset; each case sets only its own field, so
    // earlier fields keep their values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(c.value);
        form->ShowPrjSettings();
        // Value and text are both checked, so a text left stale by a range correction would fail.
        EXPECT_EQ((form.get()->*c.spin)->Value(), c.shown);
        EXPECT_EQ((form.get()->*c.spin)->text(), QString::number(c.shown));
    }

    CtrlSettings.PowerOffDelay = 10;
    CtrlSettings.PowerOnDelay = 25;
    form->ShowPrjSettings();
    // The records are zeroed after the display, so the 10 and 25 that follow can only come from
    // the spin edits, read back from 100 and 250.
    CtrlSettings.PowerOffDelay = 0;
    CtrlSettings.PowerOnDelay = 0;
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.PowerOffDelay, 10);
    EXPECT_EQ(CtrlSettings.PowerOnDelay, 25);
}

// The limit 0, and 0xFFFFFFFF, both mean no limit: the box is unticked and its click handler
// clears CountLimitOn. Any other limit ticks the box and sets the flag to 0x0F, even when the flag
// was 0.
TEST_F(PrjRestoreTest, CountLimit) {
    struct Case {
        uint8_t on;
        uint32_t limit;
        int shown;
        bool ticked;
        uint8_t onAfter;  // set by the box's click handler whenever the box changed
    };
    const Case cases[] = {
        // Ticked by the flag, then unticked for "no limit": the handler ran twice.
        {0x0F, 0xFFFFFFFF, 0, false, 0},
        {0, 0, 0, false, 0},
        {0x0F, 0, 0, false, 0},
        {0x0F, 1234, 1234, true, 0x0F},
        // A limit without the flag still ticks the box.
        {0, 500, 500, true, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // The box starts unticked in every case, so onAfter shows whether the restore changed the
        // box and fired its handler; in the case with flag 0 and limit 0 nothing changes and the
        // flag stays 0.
        form->CheckBoxCtrl->setChecked(false);
        ProductionSettings.CountLimitOn = c.on;
        ProductionSettings.CountLimit = c.limit;
        form->ShowPrjSettings();
        EXPECT_EQ(form->SpinEditNum->Value(), c.shown);
        EXPECT_EQ(form->CheckBoxCtrl->isChecked(), c.ticked);
        EXPECT_EQ(form->SpinEditNum->isEnabled(), c.ticked);
        EXPECT_EQ(ProductionSettings.CountLimitOn, c.onAfter);
    }
}

TEST_F(PrjRestoreTest, SerialFields) {
    struct Case {
        const char* what;
        uint8_t serialOn;
        uint8_t viewFlags;
        // Index 0 is shown by no edit: SNEdit1..4 show indexes 1..4.
        std::array<uint32_t, 5> values;
        uint32_t addr;
        std::array<const char*, 5> texts;  // SNEdit1..4, AddrEdit
    };
    // While serial numbering is off, SNEdit1 shows 0 whatever index 1 holds, and AddrEdit shows
    // 0x0000FFF0 instead of SerialAddr. In decimal view SNEdit1 is signed, so 0xFFFFFFFF shows as
    // -1, while SNEdit2..4 are unsigned and show 4294967295.
    const Case cases[] = {
        {"off",
         0,
         0,
         {0, 0x1234, 0x22222222, 0, 0xC0000000},
         0x5678,
         {"0x00000000", "0x22222222", "0x00000000", "0xC0000000", "0x0000FFF0"}},
        {"off, decimal",
         0,
         1,
         {0, 0x1234, 0xFFFFFFFF, 7, 0},
         0x5678,
         {"0x00000000", "4294967295", "7", "0", "0x0000FFF0"}},
        {"on",
         0x0F,
         0,
         {0, 0xAB, 0xFFFFFFFF, 0x80000000, 1},
         0x08001FF0,
         {"0x000000AB", "0xFFFFFFFF", "0x80000000", "0x00000001", "0x08001FF0"}},
        {"on, decimal",
         0x0F,
         1,
         {0, 0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 12},
         0x0000FFF0,
         {"-1", "4294967295", "2147483648", "12", "0x0000FFF0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductionSettings.SerialOn = c.serialOn;
        ProductionSettings.SerialViewFlags = c.viewFlags;
        ProductionSettings.SerialValue = c.values;
        ProductionSettings.SerialAddr = c.addr;
        form->ShowPrjSettings();
        EXPECT_EQ(form->CheckBoxSN->isChecked(), c.serialOn != 0);
        EXPECT_EQ(form->ChkBoxSNDP->isChecked(), c.viewFlags != 0);
        // SNEdit1 is enabled only through the serial box's click handler, so its state proves the
        // handler ran during the restore.
        EXPECT_EQ(form->SNEdit1->isEnabled(), c.serialOn != 0);  // its click handler ran
        const QLineEdit* edits[] = {form->SNEdit1, form->SNEdit2, form->SNEdit3, form->SNEdit4,
                                    form->AddrEdit};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(edits[i]->text(), QLatin1String(c.texts[i])) << i;
    }

    // The decimal texts read back as the values they show.
    ProductionSettings.SerialValue = {};
    // This reads the controls left by the last case, "on, decimal". SerialValue was zeroed first,
    // so -1 must read back as 0xFFFFFFFF, and 2147483648 as 0x80000000.
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.SerialValue[1], 0xFFFFFFFFu);
    EXPECT_EQ(ProductionSettings.SerialValue[2], 0xFFFFFFFFu);
    EXPECT_EQ(ProductionSettings.SerialValue[3], 0x80000000u);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0x0000FFF0u);
}

// The typing limits of the edits (8 characters in SpinEditNum, 10 in the serial edits, 4
// in GainEdit) hold for the operator's typing only: a restored value is shown whole, so the
// next collection reads it back unchanged.
TEST_F(PrjRestoreTest, RestoredTextsLongerThanTheTypingLimitAreShownWhole) {
    ProductionSettings.CountLimitOn = 0x0F;
    // 3000000000 is above the range, so the count shows as 999999999, nine characters beside the
    // eight the operator may type.
    ProductionSettings.CountLimit = 3000000000u;  // beyond the range: its nearer end
    ProductionSettings.SerialOn = 0x0F;
    ProductionSettings.SerialViewFlags = 0x01;
    ProductionSettings.SerialValue[1] = 0x80000000;
    ProductionSettings.SerialStep = 65535;
    form->ShowPrjSettings();
    EXPECT_EQ(form->SpinEditNum->text(), QStringLiteral("999999999"));
    // 0x80000000 in signed decimal view gives 11 characters, one over the serial edits' limit of
    // 10.
    EXPECT_EQ(form->SNEdit1->text(), QStringLiteral("-2147483648"));
    EXPECT_EQ(form->GainEdit->text(), QStringLiteral("65535"));
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.CountLimit, 999999999u);
    EXPECT_EQ(ProductionSettings.SerialValue[1], 0x80000000u);
    EXPECT_EQ(ProductionSettings.SerialStep, 65535);
}

TEST_F(PrjRestoreTest, StepShownInDecimal) {
    // Before any restore GainEdit shows the start-up text 0x01; after a restore it shows plain
    // decimal, 0 included.
    EXPECT_EQ(form->GainEdit->text(), QStringLiteral("0x01"));
    for (uint16_t step : {1, 16, 0}) {
        ProductionSettings.SerialStep = step;
        form->ShowPrjSettings();
        EXPECT_EQ(form->GainEdit->text(), QString::number(step));
    }
}

TEST_F(PrjRestoreTest, FlagBitsTickTheBoxesAndSelectTheItems) {
    struct Case {
        const char* what;
        uint8_t flags1, flags2, output, blank, autoOn;
        bool bigEndian, otp, blankStop, autoBox, vddOff, run, runShut;
        int volt, iface, reset;
    };
    // The cases give how items are chosen. Voltage: CtrlFlags2 0x03 selects item 1 and 0x02
    // selects item 0, so only bit 0 counts. Reset: OutputFlags 0x01 selects item 1, and 0x03,
    // which names no item, falls to item 2. The supply box is ticked only with OutputFlags 0x00,
    // and 0x10 alone unticks it.
    const Case cases[] = {
        {"all clear", 0x00, 0x00, 0x00, 0x00, 0, false, false, false, false, true, false, false, 0,
         0, 0},
        {"all set", 0x22, 0x11, 0xB6, 0x01, 0x0F, true, true, true, true, false, true, true, 1, 1,
         2},
        // Supply kept on needs both bits 4 and 5; one of them is enough to untick the box.
        {"one supply bit", 0x00, 0x00, 0x10, 0x00, 0x0F, false, false, false, true, false, false,
         false, 0, 0, 0},
        // Values that name no item: the voltage follows its 5.0 V bit, the reset output
        // takes the last item.
        {"no such items", 0x00, 0x03, 0x03, 0x00, 0, false, false, false, false, true, false, false,
         1, 0, 2},
        {"voltage bit 1 only", 0x00, 0x02, 0x01, 0x00, 0, false, false, false, false, true, false,
         false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CtrlSettings.CtrlFlags1 = c.flags1;
        CtrlSettings.CtrlFlags2 = c.flags2;
        CtrlSettings.OutputFlags = c.output;
        CtrlSettings.BlankCheckFlags = c.blank;
        CtrlSettings.AutoDetectOn = c.autoOn;
        form->ShowPrjSettings();
        EXPECT_EQ(form->SNOrderChk->isChecked(), c.bigEndian);
        EXPECT_EQ(form->CheckBoxOTP->isChecked(), c.otp);
        EXPECT_EQ(form->ChkBoxBlkEr->isChecked(), c.blankStop);
        EXPECT_EQ(form->ChkBoxAuto->isChecked(), c.autoBox);
        EXPECT_EQ(form->ChkBoxVDD->isChecked(), c.vddOff);
        EXPECT_EQ(form->CheckBoxRun->isChecked(), c.run);
        EXPECT_EQ(form->ChkBoxRunSHT->isChecked(), c.runShut);
        EXPECT_EQ(form->RadioGpVolt->ItemIndex(), c.volt);
        EXPECT_EQ(form->RadioGroupIF->ItemIndex(), c.iface);
        EXPECT_EQ(form->RadioGrpRST->ItemIndex(), c.reset);
        // The click handlers ran: the baud controls follow the interface, the detection
        // times the automatic detection.
        EXPECT_EQ(form->SpinEditIn->isEnabled(), c.autoBox);
        // Interface item 0 hides the baud combo box and its label; item 1 shows them, through the
        // interface group's click handler.
        EXPECT_EQ(form->ComBoxBDR->isHidden(), c.iface == 0);
        EXPECT_EQ(form->LabelBDR->isHidden(), c.iface == 0);
    }
}

TEST_F(PrjRestoreTest, BaudItemFromTheRecords) {
    // The indexes run downward, so each restore changes the selection instead of keeping it.
    for (uint8_t index : {2, 1, 0}) {
        CtrlSettings.BslBaudIndex = index;
        form->ShowPrjSettings();
        EXPECT_EQ(form->ComBoxBDR->currentIndex(), index);
    }
}

TEST_F(PrjRestoreTest, ControlsReadBackAsTheRecords) {
    TCtrlSettings& c = CtrlSettings;
    TProductionSettings& p = ProductionSettings;
    c.CtrlFlags1 = 0x22;
    c.CtrlFlags2 = 0x10;
    c.OutputFlags = 0x86;
    c.BlankCheckFlags = 0x01;
    c.AutoDetectOn = 0;
    c.ChipInDelay = 20;
    c.ChipOutDelay = 33;
    c.PowerOnDelay = 15;
    c.PowerOffDelay = 3;
    c.RunTime = 120;
    c.BslBaudIndex = 1;
    p.SerialOn = 0x0F;
    p.SerialStep = 3;
    p.SerialAddr = 0x1FF0;
    p.SerialValue = {0, 100, 200, 300, 400};
    p.CountLimitOn = 0x0F;
    p.CountLimit = 5000;
    const TCtrlSettings ctrl = c;
    const TProductionSettings prod = p;
    form->ShowPrjSettings();

    // Default records, so every value checked below comes from the controls alone.
    c = TCtrlSettings{};
    p = TProductionSettings{};
    form->CollectCtrlSettings();
    // Only the bits this test set are compared: 0x22 in CtrlFlags1, and 0x13 in CtrlFlags2.
    EXPECT_EQ(c.CtrlFlags1 & 0x22, ctrl.CtrlFlags1);
    EXPECT_EQ(c.CtrlFlags2 & 0x13, ctrl.CtrlFlags2);
    EXPECT_EQ(c.OutputFlags, ctrl.OutputFlags);
    EXPECT_EQ(c.BlankCheckFlags, ctrl.BlankCheckFlags);
    EXPECT_EQ(c.AutoDetectOn, ctrl.AutoDetectOn);
    EXPECT_EQ(c.ChipInDelay, ctrl.ChipInDelay);
    EXPECT_EQ(c.ChipOutDelay, ctrl.ChipOutDelay);
    EXPECT_EQ(c.PowerOnDelay, ctrl.PowerOnDelay);
    EXPECT_EQ(c.PowerOffDelay, ctrl.PowerOffDelay);
    EXPECT_EQ(c.RunTime, ctrl.RunTime);
    EXPECT_EQ(c.BslBaudIndex, ctrl.BslBaudIndex);
    EXPECT_EQ(p.SerialOn, prod.SerialOn);
    EXPECT_EQ(p.SerialStep, prod.SerialStep);
    EXPECT_EQ(p.SerialAddr, prod.SerialAddr);
    EXPECT_EQ(p.SerialValue, prod.SerialValue);
    EXPECT_EQ(p.CountLimitOn, prod.CountLimitOn);
    EXPECT_EQ(p.CountLimit, prod.CountLimit);
}

// The decimal-display handler converts the serial texts and refuses one that is no number:
// the restore stops there, the later controls keep their state, and the load's guard shows
// the error.
TEST_F(PrjRestoreTest, HandlerErrorStopsTheRestore) {
    // The text is set before the restore, so the decimal conversion run by the view box's handler
    // meets a value that is no number.
    form->SNEdit3->setText(QStringLiteral("zz"));
    ProductionSettings.SerialOn = 0x0F;
    ProductionSettings.SerialViewFlags = 0x01;
    CtrlSettings.ChipInDelay = 20;
    CtrlSettings.CtrlFlags1 = 0x00;
    // Guard wraps the call in the same way the load does, so the exception surfaces as the error
    // dialog checked next.
    Guard([this] { form->ShowPrjSettings(); });
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("'zz' is not a valid integer value"));
    EXPECT_TRUE(form->ChkBoxSNDP->isChecked());
    // CtrlFlags1 0x00 would untick this box, as the all-clear flag case shows; it is still ticked
    // because the restore stopped earlier.
    EXPECT_TRUE(form->SNOrderChk->isChecked());  // step 4 not reached
    // A chip-in delay of 20 would be scaled as in the spin-edit test, so a value of 500 shows the
    // spin edit kept its earlier state.
    EXPECT_EQ(form->SpinEditIn->Value(), 500);
    EXPECT_EQ(form->SNEdit3->text(), QStringLiteral("zz"));
}

TEST_F(PrjRestoreTest, UnpackTakesWhatTheRecordBuilderStored) {
    TChipParams& chip = ChipParams;
    TCtrlSettings& ctrl = CtrlSettings;
    TProductionSettings& prod = ProductionSettings;
    TImageChecksums& sums = ImageChecksums;
    chip.ProgTypeCode = 0x1C;
    chip.ChipSeriesCode = 0x40;
    chip.ChipModelIndex = 0x45;
    chip.ProgSizeKB = 256;
    chip.ChipWordA = 0x01FF;
    chip.ChipWordB = 0x1234;
    chip.DataAreaSize = 0x0210;
    chip.DataAreaStartAddr = 0x12340C00;  // only the low half travels
    chip.CtrlFlags3 = 0x42;
    chip.ChipFlags = 0x81;
    chip.FlashStartAddr = 0x08000000;
    chip.ChipGroupCode = 4;
    ctrl.AutoDetectOn = 0x0F;
    ctrl.CtrlFlags1 = 0x2E;
    ctrl.CtrlFlags2 = 0x55;
    ctrl.OutputFlags = 0xB6;
    ctrl.BlankCheckFlags = 0x03;
    ctrl.PowerOnDelay = 11;
    ctrl.PowerOffDelay = 12;
    ctrl.ChipInDelay = 0x0102;
    ctrl.ChipOutDelay = 0x0304;
    ctrl.ProtectFlags = 0x10;
    ctrl.RunTime = 0x0506;
    // The last two sums stay 0.
    sums = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2, 0xE1E2, 0xF1F2, 0, 0};
    prod.SerialOn = 0x0F;
    prod.SerialSize = 4;
    prod.SerialStep = 0x0708;
    prod.SerialAddr = 0x08001FF0;
    prod.SerialValue[1] = 0x89ABCDEF;
    prod.CountLimitOn = 0x0F;
    prod.CountLimit = 0x00C0FFEE;
    // A distinct value in each of the first 128 option bytes, so a shifted or partial copy fails
    // at the first byte out of place.
    for (int i = 0; i < 128; ++i) TargetImages.OptionBytes[i] = uint8_t(i * 3);
    // The record is built for slot 0 and cut out of that slot's packet buffer at
    // kConfigRecordOffset, so it holds exactly what would be sent.
    BuildConfigRecord(0);
    std::array<uint8_t, kConfigRecordSize> record;
    std::copy_n(SlotBuffers[0].PacketBuf.begin() + kConfigRecordOffset, kConfigRecordSize,
                record.begin());
    const TChipParams chipWas = chip;
    const TCtrlSettings ctrlWas = ctrl;
    const TProductionSettings prodWas = prod;
    const TImageChecksums sumsWas = sums;

    // The records are reset before the unpack, so every value that matches afterwards was read
    // from the record.
    ResetSharedRecords();
    std::copy(record.begin(), record.end(), TargetImages.CfgBlock.begin());
    UnpackCfgBlock();
    EXPECT_EQ(chip.ProgTypeCode, chipWas.ProgTypeCode);
    EXPECT_EQ(chip.ChipSeriesCode, chipWas.ChipSeriesCode);
    EXPECT_EQ(chip.ChipModelIndex, chipWas.ChipModelIndex);
    EXPECT_EQ(chip.ProgSizeKB, chipWas.ProgSizeKB);
    EXPECT_EQ(chip.ChipWordA, chipWas.ChipWordA);
    EXPECT_EQ(chip.ChipWordB, chipWas.ChipWordB);
    EXPECT_EQ(chip.DataAreaSize, chipWas.DataAreaSize);
    EXPECT_EQ(chip.DataAreaStartAddr, 0x0C00u);
    // The end is start + size − 1: 0x0C00 + 0x0210 − 1 = 0x0E0F.
    EXPECT_EQ(chip.DataAreaEndAddr, 0x0E0Fu);
    EXPECT_EQ(chip.CtrlFlags3, chipWas.CtrlFlags3);
    EXPECT_EQ(chip.ChipFlags, chipWas.ChipFlags);
    EXPECT_EQ(chip.FlashStartAddr, chipWas.FlashStartAddr);
    EXPECT_EQ(chip.ChipGroupCode, chipWas.ChipGroupCode);
    // Flash start + ProgSizeKB × 1024 − 1: 0x08000000 + 0x40000 − 1 = 0x0803FFFF.
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x0803FFFFu);
    EXPECT_EQ(ctrl.BslBaudIndex, 0);  // not taken from a project
    EXPECT_EQ(ctrl.AutoDetectOn, ctrlWas.AutoDetectOn);
    EXPECT_EQ(ctrl.CtrlFlags1, ctrlWas.CtrlFlags1);
    EXPECT_EQ(ctrl.CtrlFlags2, ctrlWas.CtrlFlags2);
    EXPECT_EQ(ctrl.OutputFlags, ctrlWas.OutputFlags);
    EXPECT_EQ(ctrl.BlankCheckFlags, ctrlWas.BlankCheckFlags);
    EXPECT_EQ(ctrl.PowerOnDelay, ctrlWas.PowerOnDelay);
    EXPECT_EQ(ctrl.PowerOffDelay, ctrlWas.PowerOffDelay);
    EXPECT_EQ(ctrl.ChipInDelay, ctrlWas.ChipInDelay);
    EXPECT_EQ(ctrl.ChipOutDelay, ctrlWas.ChipOutDelay);
    EXPECT_EQ(ctrl.ProtectFlags, ctrlWas.ProtectFlags);
    EXPECT_EQ(ctrl.RunTime, ctrlWas.RunTime);
    EXPECT_EQ(sums.FlashCrc, sumsWas.FlashCrc);
    EXPECT_EQ(sums.FlashSum16, sumsWas.FlashSum16);
    EXPECT_EQ(sums.OtpCrc, sumsWas.OtpCrc);
    EXPECT_EQ(sums.OtpSum16, sumsWas.OtpSum16);
    EXPECT_EQ(sums.OptSum, sumsWas.OptSum);
    EXPECT_EQ(sums.OptSumInv, sumsWas.OptSumInv);
    EXPECT_EQ(prod.SerialOn, prodWas.SerialOn);
    EXPECT_EQ(prod.SerialSize, prodWas.SerialSize);
    EXPECT_EQ(prod.SerialStep, prodWas.SerialStep);
    EXPECT_EQ(prod.SerialAddr, prodWas.SerialAddr);
    EXPECT_EQ(prod.SerialValue[1], prodWas.SerialValue[1]);
    EXPECT_EQ(prod.CountLimitOn, prodWas.CountLimitOn);
    EXPECT_EQ(prod.CountLimit, prodWas.CountLimit);

    // RestorePrjBuffers brings the option-byte image back from CfgBlock, so the i × 3 pattern
    // returns.
    RestorePrjBuffers();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(TargetImages.OptionBytes[i], uint8_t(i * 3)) << i;
}

TEST_F(PrjRestoreTest, DerivedAddresses) {
    struct Case {
        uint32_t flashStart;
        uint16_t progKB;
        uint16_t dataStart;
        uint16_t dataSize;
        uint32_t validEnd;
        uint32_t dataEnd;
    };
    // The first case: 0 + 256 × 1024 − 1 = 0x3FFFF. The third: 0xFFFFFC00 + 1024 − 1 = 0xFFFFFFFF,
    // while the data end 0xFFFF + 2 − 1 = 0x10000 passes 16 bits, because it is computed in 32
    // bits.
    const Case cases[] = {
        {0, 256, 0x0C00, 0x0210, 0x3FFFF, 0x0E0F},
        {0, 3072, 0, 0, 0x2FFFFF, 0xFFFFFFFF},  // no data area: 32-bit arithmetic wraps
        {0xFFFFFC00, 1, 0xFFFF, 2, 0xFFFFFFFF, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progKB);
        // The header field is filled with a dummy value, so the expected value can only have come
        // from the control block.
        ChipParams.DataAreaStartAddr = 0x55AA55AA;  // the header's value does not count
        // Fields not set below read 0.
        TargetImages.CfgBlock.fill(0);
        // The flash start is kept as two 16-bit halves, the low half at +38 and the high half at
        // +40.
        Put16(kCfgCtrlBlock + 38, uint16_t(c.flashStart));
        Put16(kCfgCtrlBlock + 40, uint16_t(c.flashStart >> 16));
        Put16(kCfgCtrlBlock + 20, c.progKB);
        Put16(kCfgCtrlBlock + 30, c.dataStart);
        Put16(kCfgCtrlBlock + 26, c.dataSize);
        UnpackCfgBlock();
        EXPECT_EQ(ImageRanges.ValidEndAddr, c.validEnd);
        EXPECT_EQ(ChipParams.DataAreaStartAddr, c.dataStart);
        EXPECT_EQ(ChipParams.DataAreaEndAddr, c.dataEnd);
    }
}

TEST_F(PrjRestoreTest, OtpDataCopiedForTheDataAreaOnly) {
    ChipParams.ChipHasOtp = 0x80;
    ChipParams.DataAreaSize = 4096;
    for (uint32_t i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = uint8_t(i + 1);
    // Copies all 4096 bytes of the data area out as OTP data, the values 1, 2, 3 and onward, and
    // counts them.
    ASSERT_EQ(StageOtpData(), 4096);

    TargetImages.DataAreaImage.fill(0xA5);
    ChipParams.DataAreaSize = 0;
    // With no data area nothing is copied back, so every one of the 4096 bytes keeps the 0xA5
    // fill.
    RestorePrjBuffers();
    EXPECT_EQ(
        std::count(TargetImages.DataAreaImage.begin(), TargetImages.DataAreaImage.end(), 0xA5),
        4096);

    // A size of 3 copies back exactly bytes 0 to 2, the staged values 1 to 3, and byte 3 keeps the
    // fill.
    ChipParams.DataAreaSize = 3;
    RestorePrjBuffers();
    EXPECT_EQ(TargetImages.DataAreaImage[0], 1);
    EXPECT_EQ(TargetImages.DataAreaImage[2], 3);
    EXPECT_EQ(TargetImages.DataAreaImage[3], 0xA5);
}
