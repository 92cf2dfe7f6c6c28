/*
 * Declares the about dialog, its OK button and the shared instance pointer.
 */
#pragma once
// The about dialog.
#include <QDialog>

class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    QPushButton* OKButton;
};

extern TAboutForm* AboutForm;
