/*
 * Declares the chip selection dialog, whose constructor creates every public widget pointer, and
 * the global HC32xChipSelFm pointer.
 */
#pragma once
// The chip selection dialog.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class THC32xChipSelFm : public QDialog {
    Q_OBJECT
public:
    explicit THC32xChipSelFm(QWidget* parent = nullptr);

    QLabel* LabelSeries;
    QListWidget* ListBoxSeries;
    QLabel* LabelChips;
    QListWidget* ListBoxChips;
    QLabel* LabelSelected;
    QLineEdit* EditSelChip;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;
};

extern THC32xChipSelFm* HC32xChipSelFm;
