/*
 * Builds the about dialog as three centred labels above a centred default OK button that accepts
 * it. The labels are the bold product name, the version from kProgramVersion and a line with the
 * Qt version from qVersion. About1Click opens it through Dialogs::ExecForm only while the global
 * AboutForm is set.
 */
#include "console/AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "console/MainWindow.h"
#include "platform/Dialogs.h"

TAboutForm* AboutForm = nullptr;

namespace {

// Kept equal to the project version of the build files.
constexpr char kProgramVersion[] = "1.0.0";

// Makes a horizontally centred label owned by parent, with name as its object name.
QLabel* NewLine(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);

    ProductName = NewLine(this, "ProductName", QStringLiteral("Tavrin410KVQ Flash MCU Programmer"));
    QFont f = ProductName->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    ProductName->setFont(f);
    Version =
        NewLine(this, "Version", QStringLiteral("Version ") + QString::fromLatin1(kProgramVersion));
    Comments = NewLine(
        this, "Comments",
        QStringLiteral("Tavrin410KVQ for Linux\nBuilt with Qt ") + QString::fromLatin1(qVersion()));
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addWidget(Comments);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setMinimumWidth(90);
    layout->addSpacing(6);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTavrinKVQxFRM::About1Click() {
    if (AboutForm) Dialogs::ExecForm(*AboutForm);
}
