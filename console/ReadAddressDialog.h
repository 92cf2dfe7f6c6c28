#pragma once
// The read-address dialog: start address and length of a read of chip memory at any
// address, kept in ReadRequest for the whole run.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class TSpinEdit;

class TSetAddressForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSetAddressForm(QWidget* parent = nullptr);

    // Offers the last request (length held to its range).
    void FormShow();
    // Stores the typed address, rounded down to 16, and the length in ReadRequest; a text
    // that is no number raises the conversion error and stores nothing.
    void BitBtnOKClick();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* EditAddr;
    TSpinEdit* SpinEditRD;
    QPushButton* BitBtnOK;

  protected:
    void showEvent(QShowEvent* event) override;
};

// The dialog while the read-at-address command shows it, else nullptr.
extern TSetAddressForm* SetAddressForm;

// Creates the dialog over the main window, shows it modally and frees it. True when it
// was closed with OK; the close box and Escape cancel.
bool ExecReadAddressDialog();
