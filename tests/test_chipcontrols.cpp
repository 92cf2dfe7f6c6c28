// The main window's controls after a chip change: which are shown, hidden, enabled and
// selected per series, the baud controls with the interface, and the OTP controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "link/RamLoaderImages.h"
#include "platform/RadioGroup.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

// Fixture for the window's reaction to a chip choice; the checks call Disturb first, so a passing
// expectation shows that the reaction set the value rather than leaving the start-up state in
// place.
class ChipControlsTest : public MainFixture {
  protected:
    // Puts every control that the chip change sets into the other state.
    void Disturb() {
        // For at least one catalogue row, each value here differs from what PerSeries expects; a
        // control the reaction does not touch would then fail that row.
        form->ButtonOpt->setVisible(false);
        form->RadioGroupIF->setVisible(true);
        form->RadioGroupIF->SetItemIndex(1);
        form->RadioGroupIF->setEnabled(false);
        form->RadioGpVolt->SetItemIndex(1);
        form->RadioGpVolt->setEnabled(false);
        form->ChkBoxEnROP->setVisible(false);
        form->ChkBoxEnROP->setChecked(true);
        form->CheckBoxOTP->setVisible(true);
        form->CheckBoxOTP->setChecked(true);
        for (QAction* a : OptionByteMenus()) a->setVisible(false);
        for (QAction* a : OtpMenus()) a->setVisible(true);
    }

    // PerSeries expects these five option-byte actions to be shown or hidden together; only the
    // HC32F448 row hides them.
    std::vector<QAction*> OptionByteMenus() const {
        return {form->SaveOptionByte1, form->ShowOptionByte1, form->LoadOptionByteFile1,
                form->ReadOptionByte1, form->WriteOptionByte1};
    }
    // These four OTP actions stay hidden after every catalogue choice and are shown in the project
    // test, where ChipHasOtp is 0x80.
    std::vector<QAction*> OtpMenus() const {
        return {form->ReadOTPMemory1, form->WriteOTPDataMemory1, form->SaveOTPDatatoFile1,
                form->LoadOTPDataFile1};
    }
    // Each action's object name goes into the failure message, so a failure names the menu that
    // disagrees.
    void ExpectMenus(const std::vector<QAction*>& items, bool visible) {
        for (QAction* a : items)
            EXPECT_EQ(a->isVisible(), visible) << a->objectName().toStdString();
    }
};

TEST_F(ChipControlsTest, PerSeries) {
    struct Case {
        int series;
        const char* model;
        uint8_t code;
        bool optButton;
        bool ifVisible;
        bool ifEnabled;
        bool optionMenus;
        int baud;
    };
    // Each row pairs a dialog series row and model with the series code the choice must yield. Row
    // 4's HC32F460PETB (0x30) is the only model that shows the option button and hides the
    // interface group. HC32F448FAUI (0x80) is the only one that disables that group and hides the
    // option-byte menus.
    const Case cases[] = {
        {4, "HC32F460PETB", 0x30, true, false, true, true, 2},
        {4, "HC32F420FAxx", 0x32, false, true, true, true, 2},
        {14, "HC32F448FAUI", 0x80, false, true, false, false, 2},
        {6, "HC32L110C6UA", 0x10, false, true, true, true, 1},
        {9, "HC32L160FCUA", 0x40, false, true, true, true, 2},
        {13, "HC32F120H8TA", 0x20, false, true, true, true, 2},
    };
    StartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Disturb();
        ChooseInChipDialog(c.series, QString::fromLatin1(c.model));
        ASSERT_EQ(ChipParams.ChipSeriesCode, c.code);
        // isHidden reads the widget's own hidden flag, whether or not its parents are shown.
        EXPECT_EQ(!form->ButtonOpt->isHidden(), c.optButton);
        EXPECT_EQ(!form->RadioGroupIF->isHidden(), c.ifVisible);
        EXPECT_EQ(form->RadioGroupIF->isEnabled(), c.ifEnabled);
        EXPECT_EQ(form->RadioGroupIF->ItemIndex(), 0);
        EXPECT_EQ(form->RadioGpVolt->ItemIndex(), 0);
        EXPECT_TRUE(form->RadioGpVolt->isEnabled());
        EXPECT_FALSE(form->ChkBoxEnROP->isHidden());
        EXPECT_FALSE(form->ChkBoxEnROP->isChecked());
        // The baud label and combo end up hidden after every choice, since the interface returns
        // to index 0. Only the baud index differs: 1 for HC32L110C6UA and 2 for the others.
        EXPECT_TRUE(form->LabelBDR->isHidden());
        EXPECT_TRUE(form->ComBoxBDR->isHidden());
        EXPECT_EQ(form->ComBoxBDR->currentIndex(), c.baud);
        EXPECT_TRUE(form->CheckBoxOTP->isHidden());
        EXPECT_FALSE(form->CheckBoxOTP->isChecked());
        ExpectMenus(OptionByteMenus(), c.optionMenus);
        ExpectMenus(OtpMenus(), false);
    }
}

TEST_F(ChipControlsTest, BaudControlsFollowTheInterface) {
    StartUp();
    ChooseInChipDialog(6, QStringLiteral("HC32L110C6UA"));
    // Index 1 of the interface group shows the baud controls; after the HC32L110C6UA choice the
    // combo holds index 1.
    form->RadioGroupIF->SetItemIndex(1);  // "Use BSL"
    EXPECT_FALSE(form->LabelBDR->isHidden());
    EXPECT_FALSE(form->ComBoxBDR->isHidden());
    EXPECT_EQ(form->ComBoxBDR->currentIndex(), 1);
    form->RadioGroupIF->SetItemIndex(0);
    EXPECT_TRUE(form->LabelBDR->isHidden());
    EXPECT_TRUE(form->ComBoxBDR->isHidden());

    // A new model returns the interface to SWD and hides the baud controls again.
    form->RadioGroupIF->SetItemIndex(1);
    // The combo is moved to 0 first, so index 2 afterwards shows that the new choice sets the
    // index itself.
    form->ComBoxBDR->setCurrentIndex(0);
    ChooseInChipDialog(7, QStringLiteral("HC32L136K8TA"));
    EXPECT_EQ(form->RadioGroupIF->ItemIndex(), 0);
    EXPECT_TRUE(form->LabelBDR->isHidden());
    EXPECT_TRUE(form->ComBoxBDR->isHidden());
    EXPECT_EQ(form->ComBoxBDR->currentIndex(), 2);
}

// A project load writes its model name into the field; the reaction then runs on the
// project's codes, also for a name outside the catalogue, and shows its OTP controls.
TEST_F(ChipControlsTest, ProjectModelOutsideTheCatalogue) {
    StartUp();
    // Mimics a loaded project. With ChipSelected at 1, the name field's change runs the reaction,
    // which works from these preset codes, since the name is not in the catalogue.
    ChipParams.ChipSelected = 1;
    ChipParams.ChipName = QStringLiteral("HC32F14xABCD");
    ChipParams.ChipSeriesCode = 0x10;
    ChipParams.ChipModelIndex = 2;
    ChipParams.FlashSizeKB = 256;
    ChipParams.ChipHasOtp = 0x80;
    CtrlSettings.ProtectFlags = 0x10;
    form->MCUNameEdit->setText(ChipParams.ChipName);

    // The 256 KB flash gives the end address 256*1024-1 = 0x3FFFF, which also appears in the log
    // line checked below.
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("256 KB."));
    EXPECT_EQ(ChipParams.ChipFlags, 0xA0);
    EXPECT_EQ(ChipParams.ChipGroupCode, 0);
    EXPECT_EQ(ChipParams.ChipWordA, 0xFFFF);
    EXPECT_EQ(ChipParams.ChipWordB, 0xFFFF);
    EXPECT_EQ(CtrlSettings.BslBaudIndex, 2);
    // The 0x10 set before the name change is cleared to 0 by the reaction.
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
    EXPECT_EQ(ImageRanges.ValidEndAddr, 0x3FFFFu);
    EXPECT_FALSE(form->CheckBoxOTP->isHidden());
    ExpectMenus(OtpMenus(), true);
    const uint8_t* code = nullptr;
    uint16_t length = 0;
    // GetRamCode fills both outputs; for these codes the expected loader is UrtRamCode0, 3138
    // bytes long.
    GetRamCode(code, length);
    EXPECT_EQ(code, UrtRamCode0.data());
    EXPECT_EQ(length, 3138);
    EXPECT_EQ(LogTexts().back(), QStringLiteral("目标芯片地址 = 0x00000000~0x0003FFFF."));
}

// Per-model rules that the catalogue does not reach: the series table's fall-through rows.
TEST_F(ChipControlsTest, ChipFlagsOfOtherCodes) {
    struct Case {
        uint8_t code;
        uint8_t index;
        uint16_t kb;
        uint8_t flags;
    };
    // Each row gives a series code, a model index, a flash size in KB and the expected ChipFlags.
    // For code 0x00 with index 0x01, 128 KB gives 0xA0 and 64 KB gives 0x80, so only the size
    // separates those rows.
    const Case cases[] = {
        {0x00, 0x01, 128, 0xA0},  // series 0x00 above 64 KB
        {0x00, 0x01, 64, 0x80},  {0x00, 0x85, 256, 0x00},
        {0x42, 0x40, 256, 0x81}, {0x31, 0x00, 128, 0xA0},  // any other code
        {0x21, 0x00, 32, 0x80},
    };
    StartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChipParams.ChipSelected = 1;
        // A new text each time, so the field's change event runs.
        ChipParams.ChipName = QStringLiteral("X%1-%2-%3").arg(c.code).arg(c.index).arg(c.kb);
        ChipParams.ChipSeriesCode = c.code;
        ChipParams.ChipModelIndex = c.index;
        ChipParams.FlashSizeKB = c.kb;
        form->MCUNameEdit->setText(ChipParams.ChipName);
        EXPECT_EQ(ChipParams.ChipFlags, c.flags);
    }
}

TEST_F(ChipControlsTest, NothingHappensBeforeAChipIsChosen) {
    StartUp();
    const QStringList before = LogLines();
    // The button is hidden first, so the checks show that with no chip chosen the name change
    // leaves it hidden, keeps CtrlFlags3 at 0x80 and adds no log line.
    form->ButtonOpt->setVisible(false);
    form->MCUNameEdit->setText(QStringLiteral("HC32F460PETB"));
    EXPECT_TRUE(form->ButtonOpt->isHidden());
    EXPECT_EQ(ChipParams.CtrlFlags3, 0x80);
    EXPECT_EQ(LogLines(), before);
}
