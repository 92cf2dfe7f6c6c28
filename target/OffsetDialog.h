#pragma once
// The binary load offset dialog: where the first byte of a raw binary file goes.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TFormOfsAddr : public QDialog {
    Q_OBJECT
  public:
    explicit TFormOfsAddr(QWidget* parent = nullptr);

    // The dialog's result when OK found no usable address. The load goes on only when the
    // dialog was accepted: refused or closed without OK, it is cancelled.
    static constexpr int kRefused = 2;

    // Offers the flash start and sets BinLoadOffset to it (offset 0).
    void FormShow();
    // Takes the typed address as BinLoadOffset and returns true. An address outside the
    // flash image is refused with a box and false; a text that is no number raises
    // EConvertError. Either way the offset stays at the flash start.
    bool BitBtn1Click();

    QLabel* Label1;
    QLineEdit* EditOfsAddr;
    QPushButton* BitBtn1;

  protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormOfsAddr* FormOfsAddr;
