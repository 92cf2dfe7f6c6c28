/*
 * A chip selection dialog. On each show the program asks for, it lists the catalogue's series,
 * fills the model list for the first series and copies the current model into the edit field. A
 * series change refills the model list, and a model change updates the edit field. OK, or a double
 * click on a model, writes the chosen chip into the shared ChipParams and CtrlSettings records and
 * sets confirmed_.
 */
#include "target/ChipDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/ErrorBoundary.h"
#include "target/ChipCatalogue.h"
#include "target/SharedRecords.h"

// Global instance pointer, null until a dialog is assigned to it.
THC32xChipSelFm* HC32xChipSelFm = nullptr;

THC32xChipSelFm::THC32xChipSelFm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HC32xChipSelFm"));
    setWindowTitle(QStringLiteral("HC32xxx Chip Selection Dialog"));
    auto* grid = new QGridLayout(this);
    LabelSeries = new QLabel(QStringLiteral("Chip Series Select:   "), this);
    LabelSeries->setObjectName(QStringLiteral("LabelSeries"));
    ListBoxSeries = new QListWidget(this);
    ListBoxSeries->setObjectName(QStringLiteral("ListBoxSeries"));
    LabelChips = new QLabel(QStringLiteral("Chip Type Select:   "), this);
    LabelChips->setObjectName(QStringLiteral("LabelChips"));
    ListBoxChips = new QListWidget(this);
    ListBoxChips->setObjectName(QStringLiteral("ListBoxChips"));
    LabelSelected = new QLabel(QStringLiteral("Chip Selected: "), this);
    LabelSelected->setObjectName(QStringLiteral("LabelSelected"));
    EditSelChip = new QLineEdit(this);
    EditSelChip->setObjectName(QStringLiteral("EditSelChip"));
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    // Labels sit on row 0, lists on row 1, the selection on row 2 and the buttons on row 3.
    grid->addWidget(LabelSeries, 0, 0);
    grid->addWidget(LabelChips, 0, 1);
    grid->addWidget(ListBoxSeries, 1, 0);
    grid->addWidget(ListBoxChips, 1, 1);
    grid->addWidget(LabelSelected, 2, 0);
    grid->addWidget(EditSelChip, 2, 1);
    grid->addWidget(BitBtnOK, 3, 0);
    grid->addWidget(BitBtnCancel, 3, 1);

    // A click on the selected item counts as well as a change of selection (keys).
    ConnectGuarded(ListBoxSeries, &QListWidget::currentRowChanged, this,
                   [this] { ListBoxSeriesClick(); });
    ConnectGuarded(ListBoxSeries, &QListWidget::itemClicked, this,
                   [this] { ListBoxSeriesClick(); });
    ConnectGuarded(ListBoxChips, &QListWidget::currentRowChanged, this,
                   [this] { ListBoxChipsClick(); });
    ConnectGuarded(ListBoxChips, &QListWidget::itemClicked, this, [this] { ListBoxChipsClick(); });
    // A double click confirms and leaves the dialog open.
    ConnectGuarded(ListBoxChips, &QListWidget::itemDoubleClicked, this,
                   [this] { BitBtnOKClick(); });
    // OK closes after its handler has run, also when that failed.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        Guard([this] { BitBtnOKClick(); });
        accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void THC32xChipSelFm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program asks for reload the lists; a spontaneous show from the window system
    // keeps the operator's selection.
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void THC32xChipSelFm::FormShow() {
    // Cleared on each show, so it is true only once BitBtnOKClick has completed since this show.
    confirmed_ = false;
    {
        // Blocked so that adding rows and setCurrentRow do not run ListBoxSeriesClick midway; it
        // runs once below, after the list is complete.
        const QSignalBlocker block(ListBoxSeries);
        ListBoxSeries->clear();
        for (const TChipSeries& series : ChipCatalogue) {
            ListBoxSeries->addItem(QString::fromLatin1(series.DisplayName));
        }
        ListBoxSeries->setCurrentRow(0);
    }
    // Every series in sight, without scrolling.
    ListBoxSeries->setMinimumHeight(ListBoxSeries->sizeHintForRow(0) * ListBoxSeries->count() +
                                    2 * ListBoxSeries->frameWidth());
    // Fills the model list for row 0 and then the edit field.
    ListBoxSeriesClick();
}

void THC32xChipSelFm::ListBoxSeriesClick() {
    const int row = ListBoxSeries->currentRow();
    {
        // Blocked for the same reason, so ListBoxChipsClick runs once, after the refill.
        const QSignalBlocker block(ListBoxChips);
        ListBoxChips->clear();
        // With no current series row the model list stays empty.
        if (row >= 0 && row < kChipSeriesCount) {
            for (const char* model : ChipCatalogue[row].Models) {
                ListBoxChips->addItem(QString::fromLatin1(model));
            }
        }
        ListBoxChips->setCurrentRow(0);
    }
    // Copies the first model's name into the edit field; an empty list leaves the field unchanged.
    ListBoxChipsClick();
}

void THC32xChipSelFm::ListBoxChipsClick() {
    // Without a current item the field keeps its text.
    if (const QListWidgetItem* item = ListBoxChips->currentItem()) {
        EditSelChip->setText(item->text());
    }
}

uint16_t THC32xChipSelFm::GetFlashSizeKB(const QString& Name) {
    // Must run after ChipModelIndex is set for this chip, since it adds to that value:
    // "HC32F002C4UZ" at row 1 ends up as 0x81.
    if (IsHC32F002Name(Name)) ChipParams.ChipModelIndex += 0x80;
    return FlashSizeOfName(Name);
}

void THC32xChipSelFm::BitBtnOKClick() {
    const int seriesRow = ListBoxSeries->currentRow();
    // Without a series nothing is written, and confirmed_ keeps its earlier value.
    if (seriesRow < 0 || seriesRow >= kChipSeriesCount) return;

    // Fields that this dialog does not choose are reset, so that nothing of an earlier chip
    // remains.
    CtrlSettings.BlankCheckFlags = 0;
    ChipParams.ChipGroupCode = 0;
    ChipParams.DataAreaSize = 0;
    CtrlSettings.ProtectFlags = 0;
    CtrlSettings.BslBaudIndex = 0;
    ChipParams.OptFileAddr = 0xFFFFFFFF;  // no option-byte window in object files
    ChipParams.ChipHasOtp = 0;
    ChipParams.ChipSelected = 1;

    // The name comes from the edit field, the codes from the two lists.
    const QString name = EditSelChip->text();
    ChipParams.ChipName = name;
    ChipParams.ProgTypeCode = 0x1C;
    // When there is no current model row, row 0 is used.
    ChipParams.ChipModelIndex = static_cast<uint8_t>(std::max(ListBoxChips->currentRow(), 0));
    ChipParams.ChipSeriesCode = ChipCatalogue[seriesRow].SeriesCode;
    // Runs after the index is set, as GetFlashSizeKB requires.
    ChipParams.FlashSizeKB = GetFlashSizeKB(name);

    // Examples: "HC32L166JATA" in HC32L16xxx (code 0x40) at row 2 gets index 0x42 and CtrlFlags2
    // 0. "HC32F002D4PZ" in HC32F00xxx (code 0x00) at row 2 gets index 0x82, so CtrlFlags2 becomes
    // 0x80.
    switch (ChipParams.ChipSeriesCode) {
        case 0x40:
            if (name.startsWith(QLatin1String("HC32L16")) ||
                name.startsWith(QLatin1String("HC32L18"))) {
                ChipParams.ChipModelIndex |= 0x40;
            }
            // Flag bits of an earlier model must not carry over to this one.
            CtrlSettings.CtrlFlags2 = 0;
            break;
        case 0x00:
        case 0x10:
            // For codes 0x00 and 0x10 the flag follows the 0x80 that GetFlashSizeKB adds for
            // "HC32F002" names.
            CtrlSettings.CtrlFlags2 = ChipParams.ChipModelIndex >= 0x80 ? 0x80 : 0;
            break;
        case 0x30:
            CtrlSettings.CtrlFlags2 = 0;
            // "HC32F420" names under code 0x30 are stored with series code 0x32.
            if (name.startsWith(QLatin1String("HC32F420"))) ChipParams.ChipSeriesCode = 0x32;
            break;
        default:
            // Every other code, such as 0x42, 0x20 or 0x80, gets 0x08.
            CtrlSettings.CtrlFlags2 = 0x08;
            break;
    }
    // The programmed size starts out equal to the whole flash size.
    ChipParams.ProgSizeKB = ChipParams.FlashSizeKB;
    // Set last, after every field has been written.
    confirmed_ = true;
}
