/*
 * Builds the chip selection dialog's widgets and places them in a four-row grid: the two labels,
 * then the series and model lists side by side, then the selected-chip edit, then the buttons. OK
 * accepts the dialog and Cancel rejects it.
 */
#include "target/ChipSelectHCx.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Stays null until a caller creates the dialog; the constructor does not assign it.
THC32xChipSelFm* HC32xChipSelFm = nullptr;

THC32xChipSelFm::THC32xChipSelFm(QWidget* parent) : QDialog(parent) {
    // Each widget's object name matches its member name, so a lookup by object name finds it.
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
    // As the default button, OK is pressed by Enter, which accepts the dialog.
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    grid->addWidget(LabelSeries, 0, 0);
    grid->addWidget(LabelChips, 0, 1);
    grid->addWidget(ListBoxSeries, 1, 0);
    grid->addWidget(ListBoxChips, 1, 1);
    grid->addWidget(LabelSelected, 2, 0);
    grid->addWidget(EditSelChip, 2, 1);
    grid->addWidget(BitBtnOK, 3, 0);
    grid->addWidget(BitBtnCancel, 3, 1);
    // These only close the dialog with a result code; nothing here reads the lists or the edit.
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
