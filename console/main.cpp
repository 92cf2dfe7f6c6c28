// The program: creates the application, the main window and the dialogs, and runs the
// message loop until the main window closes.
#include <QApplication>
#include <QDialog>
#include <csignal>

#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/SignalWatch.h"

namespace {

// Log-out, shut-down, kill and Ctrl+C end the run. Open modal boxes are cancelled first,
// as the operator would close them before giving the exit command, and every event loop,
// nested ones included, ends; main() then gives the exit command once the handlers that
// waited in those loops have finished.
void StopOnSignal() {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->hide();
        }
    }
    QApplication::exit(0);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin410KVQ"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin410KVQ"));
    QApplication::setOrganizationName(QStringLiteral("Tavrin410KVQ"));

    TTavrinKVQxFRM mainForm;
    Dialogs::SetMainWindow(&mainForm);
    CreateProgramDialogs(mainForm);

    SignalWatch stopSignals({SIGTERM, SIGINT, SIGHUP});
    bool stopSignalled = false;
    QObject::connect(&stopSignals, &SignalWatch::Raised, &mainForm, [&stopSignalled] {
        stopSignalled = true;
        StopOnSignal();
    });

    mainForm.show();
    const int result = app.exec();
    // After a stop signal the exit command has not run yet: ports closed, closing log
    // written, with every line that the interrupted handlers still added. After the exit
    // command or the close box it has, and this does nothing more.
    if (stopSignalled) {
        Guard([&mainForm] { mainForm.ExitOnStopSignal(); });
    } else {
        Guard([&mainForm] { mainForm.SpdBtnExitClick(); });
    }
    ForgetProgramDialogs();
    return result;
}
