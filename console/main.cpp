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

// Log-out, shut-down, kill and Ctrl+C end the run as the exit command does, so the ports
// are closed and the closing log is written. Open modal boxes are cancelled first, as the
// operator would close them before giving the exit command; the loop then ends also when
// a nested one was running.
void StopOnSignal(TTavrinKVQxFRM& mainForm) {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->hide();
        }
    }
    Guard([&mainForm] { mainForm.SpdBtnExitClick(); });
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
    QObject::connect(&stopSignals, &SignalWatch::Raised, &mainForm,
                     [&mainForm] { StopOnSignal(mainForm); });

    mainForm.show();
    const int result = app.exec();
    ForgetProgramDialogs();
    return result;
}
