#pragma once
// The binary load offset dialog.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormOfsAddr : public QDialog {
    Q_OBJECT
public:
    explicit TFormOfsAddr(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* EditOfsAddr;
    QPushButton* BitBtn1;
};

extern TFormOfsAddr* FormOfsAddr;
