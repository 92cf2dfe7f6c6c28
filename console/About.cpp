/*
 * Builds a minimal about dialog: a bold title, enlarged 1.3 times, above an OK button whose click
 * accepts the dialog. About1Click shows it through Dialogs::ExecForm only when the global
 * AboutForm is set; while it is null the command does nothing.
 */
#include "console/About.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/TV2xKVQxMain.h"
#include "platform/Dialogs.h"

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Tavrin410KVQ Flash MCU Programmer"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    layout->addWidget(title);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    layout->addWidget(OKButton);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TTavrinKVQxFRM::About1Click() {
    if (AboutForm) Dialogs::ExecForm(*AboutForm);
}
