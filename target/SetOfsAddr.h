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

    // Offers the flash start and sets BinLoadOffset to it (offset 0).
    void FormShow();
    // Takes the typed address as BinLoadOffset; an address outside the flash image is
    // refused with a box and the offset stays at the flash start.
    void BitBtn1Click();

    QLabel* Label1;
    QLineEdit* EditOfsAddr;
    QPushButton* BitBtn1;

  protected:
    void showEvent(QShowEvent* event) override;
};

extern TFormOfsAddr* FormOfsAddr;
