#pragma once
// The chip selection dialog.
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class THC32xChipSelFm : public QDialog {
    Q_OBJECT
  public:
    explicit THC32xChipSelFm(QWidget* parent = nullptr);

    // Fills the series list and opens the first series.
    void FormShow();
    // Lists the models of the selected series and takes the first.
    void ListBoxSeriesClick();
    // Takes the selected model's name into EditSelChip.
    void ListBoxChipsClick();
    // The confirmation: fills the chip fields of the shared records.
    void BitBtnOKClick();
    // Flash size of a model name; adds 0x80 to ChipModelIndex for "HC32F002" names.
    uint16_t GetFlashSizeKB(const QString& Name);

    // Whether a confirmation ran since the dialog was last shown.
    bool Confirmed() const { return confirmed_; }

    QLabel* LabelSeries;
    QListWidget* ListBoxSeries;
    QLabel* LabelChips;
    QListWidget* ListBoxChips;
    QLabel* LabelSelected;
    QLineEdit* EditSelChip;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool confirmed_ = false;
};

extern THC32xChipSelFm* HC32xChipSelFm;
