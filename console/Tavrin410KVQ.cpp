// The program: creates the application, the main window and the dialogs, and runs the
// message loop until the main window closes.
#include <QApplication>

#include "console/About.h"
#include "console/TV2xKVQxMain.h"
#include "target/ChipSelectHCx.h"
#include "target/HCxCfgSet.h"
#include "target/SetOfsAddr.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin410KVQ"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin410KVQ"));
    QApplication::setOrganizationName(QStringLiteral("Tavrin410KVQ"));

    TTavrinKVQxFRM mainForm;
    TAboutForm aboutForm(&mainForm);
    AboutForm = &aboutForm;
    THC32xChipSelFm chipSelForm(&mainForm);
    HC32xChipSelFm = &chipSelForm;
    TFormOfsAddr ofsAddrForm(&mainForm);
    FormOfsAddr = &ofsAddrForm;
    THC32xOptSetFrm optSetForm(&mainForm);
    HC32xOptSetFrm = &optSetForm;

    mainForm.show();
    const int result = app.exec();
    AboutForm = nullptr;
    HC32xChipSelFm = nullptr;
    FormOfsAddr = nullptr;
    HC32xOptSetFrm = nullptr;
    return result;
}
