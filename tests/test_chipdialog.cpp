// The chip selection dialog and the chip button: what a confirmation takes from the
// dialog, Cancel, double click, a typed name, choosing the same model again, the flash
// size rule and the information lines.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "console/HexViewModel.h"
#include "support/MainFixture.h"
#include "target/ChipCatalogue.h"
#include "target/SharedRecords.h"

namespace {

// These are rows of the dialog's series list, not series codes. Row 4 opens on HC32F420FAxx, and
// row 9 holds HC32L160FCUA, whose code is 0x40.
constexpr int kSeriesF4 = 4;
constexpr int kSeriesL16 = 9;
constexpr int kSeriesL18 = 11;
constexpr int kSeriesF448 = 14;

// LogCount counts exact matches of this line to show how many times a confirmation reached the
// window.
const QString kSelectedLine = QStringLiteral("Chip \"%1\" has been selected!");

}  // namespace

class ChipDialogTest : public MainFixture {
  protected:
    // GetFlashSizeKBMarksHC32F002Names also reaches the dialog through this without calling
    // StartUp.
    THC32xChipSelFm& Dialog() { return *HC32xChipSelFm; }

    // Selects a model in the dialog (series row, then the model by name).
    void Select(int series, const QString& model) {
        Dialog().ListBoxSeries->setCurrentRow(series);
        // The series row is set first, so the chip list shows that series' models; the model must
        // then match exactly once.
        const auto found = Dialog().ListBoxChips->findItems(model, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << model.toStdString();
        Dialog().ListBoxChips->setCurrentItem(found.front());
    }

    // The chip button with a model chosen and confirmed by OK.
    void Choose(int series, const QString& model) {
        // The script runs while DevButtonClick shows the dialog, so the choice is confirmed before
        // Choose returns.
        dialogs.forms.push_back([=, this](QDialog&) {
            Select(series, model);
            Dialog().BitBtnOK->click();
        });
        form->DevButtonClick();
    }

    int LogCount(const QString& text) const { return LogTexts().count(text); }
};

TEST_F(ChipDialogTest, OpensOnTheFirstSeriesEveryTime) {
    StartUp();
    Choose(kSeriesL18, QStringLiteral("HC32L186KATH"));
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        QString series, model, edit;
        int seriesCount = 0;
        // The lists are read as the dialog opens. The script then moves to another series and ends
        // without OK, so the next show checks that the dialog goes back to row 0 instead of
        // keeping the last position.
        dialogs.forms.push_back([&](QDialog&) {
            seriesCount = Dialog().ListBoxSeries->count();
            series = Dialog().ListBoxSeries->currentItem()->text();
            model = Dialog().ListBoxChips->currentItem()->text();
            edit = Dialog().EditSelChip->text();
            Dialog().ListBoxSeries->setCurrentRow(kSeriesF448);  // moved, then cancelled
        });
        form->DevButtonClick();
        // Each show lists every series and starts on the first one, with its first model both
        // selected and in the edit.
        EXPECT_EQ(seriesCount, kChipSeriesCount);
        EXPECT_EQ(series, QStringLiteral("HC32F00xxx"));
        EXPECT_EQ(model, QStringLiteral("HC32F002C4PZ"));
        EXPECT_EQ(edit, QStringLiteral("HC32F002C4PZ"));
    }
    // Cancelled shows change nothing.
    EXPECT_EQ(ChipParams.ChipName, QStringLiteral("HC32L186KATH"));
    // 0x44 is HC32L186KATH's model index from the first confirmation; the two cancelled shows
    // leave it unchanged.
    EXPECT_EQ(ChipParams.ChipModelIndex, 0x44);
    EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("HC32L186KATH"));
    EXPECT_EQ(LogCount(kSelectedLine.arg(QStringLiteral("HC32L186KATH"))), 1);
}

TEST_F(ChipDialogTest, ClickingAModelFillsTheEditAndASeriesClickTakesItsFirstModel) {
    StartUp();
    QString afterSeries, afterModel;
    dialogs.forms.push_back([&](QDialog&) {
        // Clicking series row 4 alone puts its first model, HC32F420FAxx, into the edit; chip row
        // 5 of that series is HC32F460KETA.
        Dialog().ListBoxSeries->setCurrentRow(kSeriesF4);
        afterSeries = Dialog().EditSelChip->text();
        Dialog().ListBoxChips->setCurrentRow(5);
        afterModel = Dialog().EditSelChip->text();
    });
    form->DevButtonClick();
    EXPECT_EQ(afterSeries, QStringLiteral("HC32F420FAxx"));
    EXPECT_EQ(afterModel, QStringLiteral("HC32F460KETA"));
}

// The name comes from the edit field, the codes from the two lists.
TEST_F(ChipDialogTest, ATypedNameKeepsTheCodesOfTheLists) {
    StartUp();
    dialogs.forms.push_back([this](QDialog&) {
        // Row 3 of series row 4 is HC32F460PETB. Its codes 0x30 and 3 are kept, while the typed
        // HC32L110C4UA supplies the name and, through its tenth character '4', the 16 KB size.
        Dialog().ListBoxSeries->setCurrentRow(kSeriesF4);
        Dialog().ListBoxChips->setCurrentRow(3);
        Dialog().EditSelChip->setText(QStringLiteral("HC32L110C4UA"));
        Dialog().BitBtnOK->click();
    });
    form->DevButtonClick();
    EXPECT_EQ(ChipParams.ChipName, QStringLiteral("HC32L110C4UA"));
    EXPECT_EQ(ChipParams.ChipSeriesCode, 0x30);
    EXPECT_EQ(ChipParams.ChipModelIndex, 3);
    EXPECT_EQ(ChipParams.FlashSizeKB, 16);
    EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("HC32L110C4UA"));
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("16K"));
}

TEST_F(ChipDialogTest, DoubleClickConfirmsAndCancelKeepsTheChoice) {
    StartUp();
    bool openAfterDoubleClick = false;
    uint8_t selectedInside = 0;
    dialogs.forms.push_back([&](QDialog& d) {
        Dialog().ListBoxSeries->setCurrentRow(kSeriesL16);
        Dialog().ListBoxChips->setCurrentRow(1);
        // The signal is emitted directly. The double click confirms and runs the reaction while
        // the dialog stays open, as openAfterDoubleClick and selectedInside show.
        emit Dialog().ListBoxChips->itemDoubleClicked(Dialog().ListBoxChips->item(1));
        openAfterDoubleClick = d.isVisible();
        selectedInside = ChipParams.ChipSelected;
        // Cancel after a double click keeps what the double click confirmed: name, codes, group
        // code 4, the "256K" label and one log line.
        Dialog().BitBtnCancel->click();
    });
    form->DevButtonClick();
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_EQ(selectedInside, 1);
    EXPECT_EQ(ChipParams.ChipName, QStringLiteral("HC32L160FCUA"));
    EXPECT_EQ(ChipParams.ChipSeriesCode, 0x40);
    EXPECT_EQ(ChipParams.ChipModelIndex, 0x41);
    EXPECT_EQ(ChipParams.ChipGroupCode, 4);  // the reaction ran
    EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("HC32L160FCUA"));
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("256K"));
    EXPECT_EQ(LogCount(kSelectedLine.arg(QStringLiteral("HC32L160FCUA"))), 1);
}

// A double click and then OK confirm twice; the window reacts once.
TEST_F(ChipDialogTest, DoubleClickThenOkReactsOnce) {
    StartUp();
    dialogs.forms.push_back([this](QDialog&) {
        Dialog().ListBoxSeries->setCurrentRow(kSeriesF4);
        Dialog().ListBoxChips->setCurrentRow(3);
        // The double click confirms row 3, HC32F460PETB, and OK then confirms it again; a count of
        // 1 shows that the second confirmation adds no second reaction.
        emit Dialog().ListBoxChips->itemDoubleClicked(Dialog().ListBoxChips->item(3));
        Dialog().BitBtnOK->click();
    });
    form->DevButtonClick();
    EXPECT_EQ(LogCount(kSelectedLine.arg(QStringLiteral("HC32F460PETB"))), 1);
}

TEST_F(ChipDialogTest, CancelBeforeAnyConfirmation) {
    StartUp();
    const QStringList before = LogLines();
    form->DevButtonClick();  // empty script queue: cancelled
    // The start-up defaults stay in place: DevKind 4, no chip, 128 KB flash labelled "128K",
    // "NILL" for the EEPROM, CtrlFlags3 0x80, and no new log line.
    EXPECT_EQ(ChipParams.DevKind, 4);
    EXPECT_EQ(ChipParams.ChipSelected, 0);
    EXPECT_EQ(form->MCUNameEdit->text(), QString());
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("128K"));
    EXPECT_EQ(form->lbEEPSize->text(), QStringLiteral("NILL"));
    EXPECT_EQ(ChipParams.FlashSizeKB, 128);
    EXPECT_EQ(ChipParams.CtrlFlags3, 0x80);
    EXPECT_EQ(LogLines(), before);
}

// Confirming the model already shown resets the per-chip fields; the reaction must
// put them back although the field's text does not change.
TEST_F(ChipDialogTest, ConfirmingTheSameModelAgainRunsTheReactionOnce) {
    StartUp();
    Choose(kSeriesL16, QStringLiteral("HC32L160FCUA"));
    // Marks an image as loaded, changes an option byte and puts four bytes into the hex view; the
    // second confirmation resets all three.
    TargetImages.ImageLoaded = 1;
    TargetImages.OptionBytes[5] = 0x12;
    form->HexViewerModel->Fill(TargetImages.FlashImage.data(), 4, 0);
    // The name field's text does not change here. The restored group code 4, flags 0x81 and baud
    // index 2, together with a log count of 2, show that the reaction ran once for this
    // confirmation.
    Choose(kSeriesL16, QStringLiteral("HC32L160FCUA"));
    EXPECT_EQ(ChipParams.ChipGroupCode, 4);
    EXPECT_EQ(ChipParams.ChipFlags, 0x81);
    EXPECT_EQ(CtrlSettings.BslBaudIndex, 2);
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_EQ(TargetImages.OptionBytes[5], 0xFF);
    EXPECT_EQ(form->HexViewerModel->Rows(), 0u);
    EXPECT_EQ(LogCount(kSelectedLine.arg(QStringLiteral("HC32L160FCUA"))), 2);

    // Opening and cancelling with that model shown is no confirmation.
    form->DevButtonClick();
    EXPECT_EQ(LogCount(kSelectedLine.arg(QStringLiteral("HC32L160FCUA"))), 2);
}

TEST_F(ChipDialogTest, InformationLinesAndLabels) {
    StartUp();
    Choose(kSeriesF4, QStringLiteral("HC32F460PETB"));
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 2);
    // The selection line is second to last and the address line is last; the 512 KB of
    // HC32F460PETB gives the end 512*1024-1 = 0x7FFFF.
    EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("Chip \"HC32F460PETB\" has been selected!"));
    EXPECT_EQ(texts.back(), QStringLiteral("目标芯片地址 = 0x00000000~0x0007FFFF."));
    // LogLines returns the raw entries, and the last of them begins with "> ".
    EXPECT_TRUE(LogLines().back().startsWith(QStringLiteral("> ")));
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("512K"));
    EXPECT_EQ(form->lbEEPSize->text(), QStringLiteral("NILL"));

    // HC32F002C4PZ gets 18 KB from the size rule, so the end address is 18*1024-1 = 0x47FF.
    Choose(0, QStringLiteral("HC32F002C4PZ"));
    EXPECT_EQ(LogTexts().back(), QStringLiteral("目标芯片地址 = 0x00000000~0x000047FF."));
    EXPECT_EQ(form->lbFlashSize->text(), QStringLiteral("18K"));
}

// The confirmation resets what a project or an earlier choice left behind.
TEST_F(ChipDialogTest, ConfirmationResetsPerChipSettings) {
    StartUp();
    CtrlSettings.BlankCheckFlags = 1;
    ChipParams.DataAreaSize = 512;
    ChipParams.ChipHasOtp = 0x80;
    ChipParams.OptFileAddr = 0x1000;
    CtrlSettings.ProtectFlags = 0x81;
    CtrlSettings.CtrlFlags1 = 0xFF;
    Choose(kSeriesF4, QStringLiteral("HC32F460PETB"));
    EXPECT_EQ(CtrlSettings.BlankCheckFlags, 0);
    EXPECT_EQ(ChipParams.DataAreaSize, 0);
    EXPECT_EQ(ChipParams.ChipHasOtp, 0);
    // OptFileAddr goes back to 0xFFFFFFFF, while the other preset fields go back to 0.
    EXPECT_EQ(ChipParams.OptFileAddr, 0xFFFFFFFFu);
    EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
    // 0xFF becoming 0xF3 means the confirmation clears bits 0x0C of CtrlFlags1 and keeps the other
    // bits.
    EXPECT_EQ(CtrlSettings.CtrlFlags1, 0xF3);
    EXPECT_EQ(form->lbEEPSize->text(), QStringLiteral("NILL"));
}

// Series 0x40 takes CtrlFlags2 0 whatever the model before it left there.
TEST_F(ChipDialogTest, Series40ClearsTheFlagsOfTheModelBefore) {
    StartUp();
    struct Case {
        int series;
        const char* before;
        uint8_t flagsBefore;
    };
    // Each row's first model leaves a nonzero CtrlFlags2, 0x08 for HC32F448MCTI and 0x80 for
    // HC32F002C4PZ, so the following HC32L186KATH choice must clear it to 0.
    const Case cases[] = {{kSeriesF448, "HC32F448MCTI", 0x08}, {0, "HC32F002C4PZ", 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Choose(c.series, QString::fromLatin1(c.before));
        EXPECT_EQ(CtrlSettings.CtrlFlags2, c.flagsBefore);
        Choose(kSeriesL18, QStringLiteral("HC32L186KATH"));
        EXPECT_EQ(CtrlSettings.CtrlFlags2, 0);
    }
}

TEST(FlashSizeRule, ByTheTenthCharacter) {
    struct Case {
        const char* name;
        uint16_t kb;
    };
    // The size is read from the tenth character. '4' gives 16 KB, or 18 in HC32F002 names. '6',
    // and an 'x' in an HC32F002 name, give 32. Then '8' gives 64, 'A' and 'B' 128, 'C' 256, 'D'
    // 384, 'E' 512, 'F' 768, 'G' 1024, 'I' 2048 and 'K' 3072. Lower-case letters, 'H', names
    // shorter than ten characters and the empty name give 1024.
    const Case cases[] = {
        {"HC32F002C4PZ", 18},  {"HC32F002C6PZ", 32},  {"HC32F002CxPZ", 32},
        {"HC32F003C4UA", 16},  {"HC32F005C6UA", 32},  {"HC32F030K8TA", 64},
        {"HC32L072PATA", 128}, {"HC32XXXXXB", 128},   {"HC32F190FCUA", 256},
        {"HC32XXXXXD", 384},   {"HC32F460PETB", 512}, {"HC32XXXXXF", 768},
        {"HC32XXXXXG", 1024},  {"HC32XXXXXI", 2048},  {"HC32XXXXXK", 3072},
        {"HC32XXXXXe", 1024},  {"HC32XXXXXH", 1024},  {"HC32XXXXXa", 1024},
        {"HC32F460P", 1024},   {"HC32F002", 1024},    {"", 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlashSizeOfName(QString::fromLatin1(c.name)), c.kb) << c.name;
    }
}

// The dialog's size function also marks "HC32F002" names in the model index.
TEST_F(ChipDialogTest, GetFlashSizeKBMarksHC32F002Names) {
    struct Case {
        const char* name;
        uint8_t indexBefore;
        uint16_t kb;
        uint8_t indexAfter;
    };
    // An HC32F002 name adds 0x80 to the model index: 3 becomes 0x83, and 0x90 becomes 0x110,
    // stored as 0x10 in the byte. The lower-case name is not treated as HC32F002, so it keeps
    // index 0 and gets 16 KB from its '4'.
    const Case cases[] = {{"HC32F002D4UZ", 3, 18, 0x83},
                          {"HC32F002C6PZ", 0x90, 32, 0x10},  // modulo 256
                          {"HC32F003C4UA", 4, 16, 4},
                          {"hc32f002c4pz", 0, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is set for every row, so each row shows only its own change.
        ChipParams.ChipModelIndex = c.indexBefore;
        EXPECT_EQ(Dialog().GetFlashSizeKB(QString::fromLatin1(c.name)), c.kb);
        EXPECT_EQ(ChipParams.ChipModelIndex, c.indexAfter);
    }
}

TEST_F(ChipDialogTest, EscAndCloseBoxDoNotConfirm) {
    StartUp();
    dialogs.forms.push_back([this](QDialog& d) {
        Select(kSeriesF4, QStringLiteral("HC32F460PETB"));
        // The first show is closed with QWidget::close and the second gets an Escape key press;
        // neither confirms, so no chip is selected and the name stays empty.
        d.close();
    });
    dialogs.forms.push_back([this](QDialog& d) {
        Select(kSeriesF4, QStringLiteral("HC32F460PETB"));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
    });
    form->DevButtonClick();
    form->DevButtonClick();
    EXPECT_EQ(ChipParams.ChipSelected, 0);
    EXPECT_EQ(ChipParams.ChipName, QString());
}
