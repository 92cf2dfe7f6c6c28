// Settings transfer: every control copied into its field, the count-limit box, the
// integer texts of the serial-number page and the settings line of the log.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "platform/Errors.h"
#include "platform/LogMemo.h"
#include "platform/RadioGroup.h"
#include "platform/SpinEdit.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

// SettingsTest builds the main form through MainFixture and runs StartUp, so each test begins with
// the controls at their start values and with the shared records that CollectCtrlSettings writes.
class SettingsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
    }
    // Sets the text of the spin edit's inner line edit directly, with no key events and no focus
    // change, so nothing corrects the text before CollectCtrlSettings reads it; any holding to the
    // range happens during the collection.
    static void Type(TSpinEdit* spin, const QString& text) {
        spin->findChild<QLineEdit*>()->setText(text);
    }
    // Serial numbers on, with the given texts in the four value edits and the address edit.
    void SerialTexts(const QString& text) {
        // Checking CheckBoxSN first matters: with serial numbers off the collection does not parse
        // these edits at all (see SerialEditsAreReadOnlyWhileSerialNumbersAreOn).
        form->CheckBoxSN->setChecked(true);
        for (QLineEdit* e :
             {form->SNEdit1, form->SNEdit2, form->SNEdit3, form->SNEdit4, form->AddrEdit}) {
            e->setText(text);
        }
    }
    // CollectCtrlSettings appends its "Control Setting(Hex)" line to the log memo, so the last
    // line is the one the latest collection wrote.
    QString LastLine() const { return LogLines().last(); }
};

// The image range comes from the records and not from a control: the collection copies
// FlashStartAddr into ImageStartAddr and ValidEndAddr into ImageEndAddr. The log line shows twelve
// bytes in three groups of four.
TEST_F(SettingsTest, StartValuesOfTheControls) {
    ChipParams.FlashStartAddr = 0x08000000;
    ImageRanges.ValidEndAddr = 0x08003FFF;
    // No control is touched beforehand, so every field checked below holds the value the form's
    // controls have right after StartUp.
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.AutoDetectOn, 0x0F);
    EXPECT_EQ(CtrlSettings.ChipInDelay, 16);
    EXPECT_EQ(CtrlSettings.ChipOutDelay, 16);
    EXPECT_EQ(CtrlSettings.PowerOnDelay, 10);
    EXPECT_EQ(CtrlSettings.PowerOffDelay, 10);
    EXPECT_EQ(CtrlSettings.RunTime, 50);
    EXPECT_EQ(CtrlSettings.OutputFlags, 0x00);
    EXPECT_EQ(CtrlSettings.CtrlFlags2, 0x01);  // 5.0 V, fast SWCLK, no OTP
    EXPECT_EQ(CtrlSettings.CtrlFlags1, 0x20);  // SWD, big-endian serial
    EXPECT_EQ(CtrlSettings.BslBaudIndex, 0);
    EXPECT_EQ(CtrlSettings.BlankCheckFlags, 0);
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 0);
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
    EXPECT_EQ(ProductionSettings.CountLimitOn, 0);
    EXPECT_EQ(ProductionSettings.CountLimit, 0xFFFFFFFFu);
    EXPECT_EQ(ProductionSettings.SerialOn, 0);
    EXPECT_EQ(ProductionSettings.SerialSize, 4);
    EXPECT_EQ(ProductionSettings.SerialStep, 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ProductionSettings.SerialValue[i], 0u);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0xFFFFFFFFu);
    EXPECT_EQ(ImageRanges.ImageStartAddr, 0x08000000u);
    EXPECT_EQ(ImageRanges.ImageEndAddr, 0x08003FFFu);
    EXPECT_EQ(LastLine(), QStringLiteral("> Control Setting(Hex): 00,00,00,00, 00,20,01,00, "
                                         "80,00,00,00."));
}

// The series code and model index appear as the first two bytes, CtrlFlags3 as the ninth and
// ChipFlags as the eleventh. The middle group 00,20,01,00 is the same as at start-up and matches
// OutputFlags 0, CtrlFlags1 0x20 and CtrlFlags2 0x01.
TEST_F(SettingsTest, SettingsLineOfTheExample) {
    ChipParams.ChipSeriesCode = 0x40;
    ChipParams.ChipModelIndex = 5;
    ChipParams.CtrlFlags3 = 0x42;
    ChipParams.ChipFlags = 0x10;
    // Each collection adds exactly one line, so the count rises by one and LastLine is that new
    // line.
    const int before = form->InfoMemo->LineCount();
    form->CollectCtrlSettings();
    EXPECT_EQ(form->InfoMemo->LineCount(), before + 1);
    EXPECT_EQ(LastLine(), QStringLiteral("> Control Setting(Hex): 40,05,00,00, 00,20,01,00, "
                                         "42,00,10,00."));
}

// The expected values fit the typed number divided by a fixed step and truncated. SpinEditIn and
// SpinEditOut divide by 30: 1500/30 = 50, 329/30 = 10.97 → 10, 2000/30 = 66.67 → 66. The other
// three divide by 10: 2000 → 200, 109 → 10, 10 → 1.
TEST_F(SettingsTest, SpinEditsGiveTheirQuotients) {
    struct Case {
        // A pointer to member lets one table cover every spin edit. The field function reads back
        // the record member that this control fills.
        TSpinEdit* TTavrinKVQxFRM::*spin;
        const char* text;
        int expected;
        int (*field)();
    };
    // These lambdas capture nothing, so they convert to the plain function pointer in Case::field.
    auto in = [] { return int(CtrlSettings.ChipInDelay); };
    auto out = [] { return int(CtrlSettings.ChipOutDelay); };
    auto on = [] { return int(CtrlSettings.PowerOnDelay); };
    auto off = [] { return int(CtrlSettings.PowerOffDelay); };
    auto run = [] { return int(CtrlSettings.RunTime); };
    const Case cases[] = {
        {&TTavrinKVQxFRM::SpinEditOut, "2000", 66, out},
        {&TTavrinKVQxFRM::SpinEditRstTim, "10", 1, off},
        {&TTavrinKVQxFRM::SpinEditIn, "1500", 50, in},
        {&TTavrinKVQxFRM::SpinEditIn, "329", 10, in},
        {&TTavrinKVQxFRM::SpinEditVddTim, "2000", 200, on},
        {&TTavrinKVQxFRM::SpinEditRTM, "2000", 200, run},
        {&TTavrinKVQxFRM::SpinEditRTM, "109", 10, run},
        // Typed outside the range or no number: held to the range first.
        {&TTavrinKVQxFRM::SpinEditIn, "99999", 50, in},
        {&TTavrinKVQxFRM::SpinEditVddTim, "9000", 200, on},
        {&TTavrinKVQxFRM::SpinEditOut, "12", 10, out},
        {&TTavrinKVQxFRM::SpinEditRstTim, "", 1, off},
    };
    // Every case writes its text and collects again, so each result depends only on that case's
    // text and not on the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The control is selected on the live form through the member pointer.
        Type(form.get()->*c.spin, QString::fromLatin1(c.text));
        form->CollectCtrlSettings();
        EXPECT_EQ(c.field(), c.expected);
    }
}

// A typed value outside the range is corrected to the nearest bound when the field is
// left, and the same when a command starts while the field still holds it: by its tool
// button (which moves the focus to the button panel) or by its short-cut key (which leaves
// the focus in the field). The field shows what the command used.
TEST_F(SettingsTest, TypedValueOutsideTheRangeClampedBothWays) {
    // keys is what is typed after the field has been emptied; shown is the text the field must
    // hold afterwards; expected is the value that text gives in the record.
    struct Case {
        TSpinEdit* TTavrinKVQxFRM::*spin;
        const char* keys;
        const char* shown;
        int expected;
        int (*field)();
    };
    auto in = [] { return int(CtrlSettings.ChipInDelay); };
    auto off = [] { return int(CtrlSettings.PowerOffDelay); };
    auto run = [] { return int(CtrlSettings.RunTime); };
    const Case cases[] = {
        {&TTavrinKVQxFRM::SpinEditIn, "12", "300", 10, in},
        {&TTavrinKVQxFRM::SpinEditRTM, "5", "100", 10, run},
        {&TTavrinKVQxFRM::SpinEditRstTim, "", "10", 1, off},
        {&TTavrinKVQxFRM::SpinEditIn, "740", "740", 24, in},
        {&TTavrinKVQxFRM::SpinEditIn, "1600", "1500", 50, in},
        {&TTavrinKVQxFRM::SpinEditRTM, "99999", "2000", 200, run},
    };
    // These are the three ways a typed value stops being edited, and each one is checked against
    // every case.
    enum Way { Left, ToolButton, ShortCut };
    ChooseInChipDialog(SeriesOfModel(QStringLiteral("HC32F030K8TA")),
                       QStringLiteral("HC32F030K8TA"));
    // Focus changes and key clicks only act in an active window, so the test waits for activation
    // before the first case.
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (Way way : {Left, ToolButton, ShortCut}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.keys << " way " << way);
            TSpinEdit* spin = form.get()->*c.spin;
            // SetValue(500) gives every case the same start inside the range. selectAll followed
            // by Delete empties the field, so its text becomes exactly c.keys; the empty case
            // leaves it blank.
            spin->SetValue(500);
            spin->setFocus();
            ASSERT_TRUE(spin->hasFocus());
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Delete);
            QTest::keyClicks(spin, QString::fromLatin1(c.keys));
            // Clearing the list of shown dialogs makes LastText refer only to a box raised by this
            // case's command.
            dialogs.shown.clear();
            if (way == Left) {
                // Moving focus to another spin edit leaves the field, so the text must already be
                // corrected before the collection runs.
                form->SpinEditOut->setFocus();
                EXPECT_EQ(spin->text(), QString::fromLatin1(c.shown));
                form->CollectCtrlSettings();
            } else if (way == ToolButton) {
                // Clicking the blank-check tool button starts the command, and the command
                // collects the settings first.
                QTest::mouseClick(form->SpdBtnBlankChk, Qt::LeftButton);
            } else {
                // The short-cut key leaves the focus in the field, so any correction here must
                // come from the command itself and not from leaving the field.
                QTest::keyClick(spin, Qt::Key_F7);  // BlankCheck1
                EXPECT_TRUE(spin->hasFocus());
            }
            if (way != Left) {
                // The collection ran: no programmer was there to start.
                EXPECT_EQ(dialogs.LastText(), QStringLiteral("请连接好设备！"));
            }
            // Worked through: 12 → 300 → 300/30 = 10; 5 → 100 → 10; an empty text → 10 → 1; 1600 →
            // 1500 → 50; 99999 → 2000 → 200. 740 is inside the range and stays, giving 740/30 =
            // 24.
            EXPECT_EQ(spin->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(c.field(), c.expected);
        }
    }
}

// Presetting 0x4B shows that the byte is rebuilt from the controls and not merged with its old
// value. Read together, the cases give these bits: unchecked ChkBoxVDD adds 0x30 (0xB6 − 0x80 −
// 0x06), ChkBoxRunSHT adds 0x80, reset item 1 adds 0x01, and run together with reset item 2 gives
// 0x06.
TEST_F(SettingsTest, OutputFlagsAreRebuiltWhole) {
    struct Case {
        bool vddOff, run, runShut;
        int reset;
        uint8_t expected;
    };
    const Case cases[] = {
        {true, false, false, 0, 0x00}, {false, false, false, 1, 0x31}, {true, true, false, 2, 0x06},
        {true, false, true, 0, 0x80},  {false, true, true, 2, 0xB6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        CtrlSettings.OutputFlags = 0x4B;  // bits no control owns
        form->ChkBoxVDD->setChecked(c.vddOff);
        form->CheckBoxRun->setChecked(c.run);
        form->ChkBoxRunSHT->setChecked(c.runShut);
        form->RadioGrpRST->SetItemIndex(c.reset);
        form->CollectCtrlSettings();
        EXPECT_EQ(CtrlSettings.OutputFlags, c.expected);
    }
}

// Here, unlike OutputFlags, bits that no control owns survive. CtrlFlags2: 0xAB without bits 0 and
// 1 is 0xA8, bits 3, 5 and 7 stay, and OTP on with RadioGroupBitF item 0 adds 0x14 (bits 2 and 4),
// giving 0xBC. CtrlFlags1: 0xFF loses bit 1 to RadioGroupIF item 0 and bit 5 to the unchecked
// SNOrderChk, giving 0xDD.
TEST_F(SettingsTest, FlagBitsOfTheChipGroupLeaveOtherBits) {
    CtrlSettings.CtrlFlags2 = 0xAB;  // bits 0, 1, 3, 5, 7
    CtrlSettings.CtrlFlags1 = 0xFF;
    CtrlSettings.BlankCheckFlags = 0xF0;
    form->RadioGpVolt->SetItemIndex(0);  // 3.3 V clears bits 0 and 1
    form->CheckBoxOTP->setChecked(true);
    form->RadioGroupBitF->SetItemIndex(0);
    form->RadioGroupIF->SetItemIndex(0);
    form->SNOrderChk->setChecked(false);
    form->ChkBoxBlkEr->setChecked(true);
    form->ComBoxBDR->setCurrentIndex(2);
    // An unchecked auto box stores 0; a checked one stores 0x0F, its start value.
    form->ChkBoxAuto->setChecked(false);
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.CtrlFlags2, 0xBC);
    EXPECT_EQ(CtrlSettings.CtrlFlags1, 0xDD);
    EXPECT_EQ(CtrlSettings.BlankCheckFlags, 0xF1);
    EXPECT_EQ(CtrlSettings.BslBaudIndex, 2);
    EXPECT_EQ(CtrlSettings.AutoDetectOn, 0);

    // 5.0 V sets bit 0 and leaves bit 1; the other controls back to their start.
    CtrlSettings.CtrlFlags2 = 0x02;
    form->RadioGpVolt->SetItemIndex(1);
    form->CheckBoxOTP->setChecked(false);
    form->RadioGroupBitF->SetItemIndex(1);
    form->RadioGroupIF->SetItemIndex(1);
    form->ChkBoxBlkEr->setChecked(false);
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.CtrlFlags2, 0x03);
    EXPECT_EQ(CtrlSettings.CtrlFlags1, 0xDF);
    EXPECT_EQ(CtrlSettings.BlankCheckFlags, 0xF0);
}

// The limit switches on with the value 0x0F and takes its number from SpinEditNum, which is 0 at
// that point.
TEST_F(SettingsTest, CountLimit) {
    form->CheckBoxCtrl->setChecked(true);  // the click handler acts at once
    EXPECT_TRUE(form->SpinEditNum->isEnabled());
    EXPECT_EQ(ProductionSettings.CountLimitOn, 0x0F);
    EXPECT_EQ(ProductionSettings.CountLimit, 0u);

    Type(form->SpinEditNum, QStringLiteral("1500"));
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.CountLimitOn, 0x0F);
    EXPECT_EQ(ProductionSettings.CountLimit, 1500u);

    // A limit of 0 switches the limit off.
    Type(form->SpinEditNum, QStringLiteral("0"));
    form->CollectCtrlSettings();
    EXPECT_FALSE(form->CheckBoxCtrl->isChecked());
    EXPECT_FALSE(form->SpinEditNum->isEnabled());
    EXPECT_EQ(ProductionSettings.CountLimitOn, 0);
    EXPECT_EQ(ProductionSettings.CountLimit, 0u);
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.CountLimit, 0xFFFFFFFFu);
}

// Each text goes into all four value edits and the address edit, so every parsed field must agree.
// Accepted forms: plain decimal, hex after 0x, 0X, x, X or $, leading spaces, and a leading +. The
// value wraps at 32 bits: 4294967296 is 2^32 → 0, and 4294967419 is 2^32 + 123 → 123. "-1" gives
// 0xFFFFFFFF.
TEST_F(SettingsTest, SerialTextsInEveryAcceptedForm) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"123", 123},
        {"0x7B", 123},
        {"0X7B", 123},
        {"x7B", 123},
        {"X7B", 123},
        {"$7B", 123},
        {"  123", 123},
        {"   0x7B", 123},
        {" $7b", 123},
        {"+123", 123},
        {"4294967296", 0},
        {"4294967419", 123},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"-1", 0xFFFFFFFF},
        {"0x08001FF0", 0x08001FF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SerialTexts(QString::fromLatin1(c.text));
        form->CollectCtrlSettings();
        EXPECT_EQ(ProductionSettings.SerialOn, 0x0F);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(ProductionSettings.SerialValue[i], c.value);
        EXPECT_EQ(ProductionSettings.SerialAddr, c.value);
    }
}

// The same text rules apply, but only the low 16 bits are kept: "-1" is 0xFFFFFFFF → 0xFFFF, and
// "xFFF" is 0xFFF.
TEST_F(SettingsTest, SerialStepKeepsItsLow16Bits) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"0x01", 1}, {"$10", 16}, {"9999", 9999}, {"-1", 0xFFFF}, {"  7", 7}, {"xFFF", 0xFFF},
    };
    for (const auto& [text, step] : cases) {
        form->GainEdit->setText(QString::fromLatin1(text));
        form->CollectCtrlSettings();
        EXPECT_EQ(ProductionSettings.SerialStep, step) << text;
    }
}

// GainEdit is parsed partway through the collection. The EConvertError it raises leaves the
// function, so no log line is added. Each preset below would have been overwritten by a later
// step: with serial numbers off, the value and address would reset, and with ChkBoxEnROP checked
// the protect flags would change.
TEST_F(SettingsTest, InvalidGainEditStopsTheCollection) {
    ProductionSettings.SerialValue[1] = 77;
    ProductionSettings.SerialAddr = 0x1234;
    ImageRanges.ImageStartAddr = 0x55;
    ChipParams.FlashStartAddr = 0x08000000;
    CtrlSettings.ProtectFlags = 0x42;
    form->ChkBoxEnROP->setChecked(true);
    form->ChkBoxAuto->setChecked(false);
    form->GainEdit->setText(QStringLiteral("1g"));
    const int before = form->InfoMemo->LineCount();
    try {
        form->CollectCtrlSettings();
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1g' is not a valid integer value"));
    }
    EXPECT_EQ(form->InfoMemo->LineCount(), before);
    // Earlier steps hold their new values, later ones their old values.
    EXPECT_EQ(CtrlSettings.AutoDetectOn, 0);
    EXPECT_EQ(ProductionSettings.SerialSize, 4);
    EXPECT_EQ(ProductionSettings.SerialValue[1], 77u);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0x1234u);
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0x42);
    EXPECT_EQ(ImageRanges.ImageStartAddr, 0x55u);
}

// With serial numbers off, even unreadable texts raise nothing: the collection stores 0 in each
// value and 0xFFFFFFFF in the address without reading the edits.
TEST_F(SettingsTest, SerialEditsAreReadOnlyWhileSerialNumbersAreOn) {
    for (QLineEdit* e :
         {form->SNEdit1, form->SNEdit2, form->SNEdit3, form->SNEdit4, form->AddrEdit}) {
        e->setText(QStringLiteral("nonsense"));
    }
    ProductionSettings.SerialValue[2] = 9;
    form->CollectCtrlSettings();  // serial numbers off: not read
    EXPECT_EQ(ProductionSettings.SerialValue[2], 0u);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0xFFFFFFFFu);

    // On: the values are taken one by one up to the first bad text.
    form->CheckBoxSN->setChecked(true);
    form->SNEdit1->setText(QStringLiteral("11"));
    form->SNEdit2->setText(QStringLiteral("0x22"));
    form->SNEdit3->setText(QStringLiteral("3 3"));
    form->SNEdit4->setText(QStringLiteral("44"));
    form->AddrEdit->setText(QStringLiteral("0x100"));
    // SerialValue is used from index 1 to 4. The edits are parsed in the order 1 to 4 and then the
    // address, so the throw at "3 3" leaves 11 and 0x22 written and the rest at their presets.
    ProductionSettings.SerialValue = {0, 5, 5, 5, 5};
    ProductionSettings.SerialAddr = 0xABCD;
    EXPECT_THROW(form->CollectCtrlSettings(), EConvertError);
    EXPECT_EQ(ProductionSettings.SerialValue[1], 11u);
    EXPECT_EQ(ProductionSettings.SerialValue[2], 0x22u);
    EXPECT_EQ(ProductionSettings.SerialValue[3], 5u);
    EXPECT_EQ(ProductionSettings.SerialValue[4], 5u);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0xABCDu);
}

// Below series 0x30 the check box alone decides: on gives ProtectFlags 0x10 and ReadProtectEnabled
// 1, off gives 0 and 0.
TEST_F(SettingsTest, ReadProtectionBySeries) {
    form->ChkBoxEnROP->setChecked(true);
    ChipParams.ChipSeriesCode = 0x20;
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0x10);
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 1);

    form->ChkBoxEnROP->setChecked(false);
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 0);

    // From series 0x30 on the protection rules decide: level 1 with encryption stays.
    form->ChkBoxEnROP->setChecked(true);
    ChipParams.ChipSeriesCode = 0x30;
    CtrlSettings.ProtectFlags = 0x81;
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0x81);
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 1);

    // At series 0x40, empty protect flags become 4, and bit 4 of CtrlFlags2 is set in the same
    // collection.
    ChipParams.ChipSeriesCode = 0x40;
    CtrlSettings.ProtectFlags = 0;
    form->CollectCtrlSettings();
    EXPECT_EQ(CtrlSettings.ProtectFlags, 4);
    EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x10, 0x10);
}
