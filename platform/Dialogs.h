#pragma once
// One dialog service for every modal box and file dialog the program shows. The Qt
// implementation runs QMessageBox / QFileDialog modally (a nested event loop, as the
// original's boxes did); tests install a scripted service in its place.
#include <QString>

class QDialog;
class QWidget;
class TFileDialog;

namespace Dialogs {

class Service {
  public:
    virtual ~Service() = default;
    // A plain box with one OK button.
    virtual void Message(const QString& text) = 0;
    // Information icon, one OK button.
    virtual void Information(const QString& text) = 0;
    // Warning icon, one OK button.
    virtual void Warning(const QString& text) = 0;
    // Error icon, one OK button (exceptions caught at a handler's edge).
    virtual void Error(const QString& text) = 0;
    // Error icon, OK and Abort; true for OK.
    virtual bool OkAbort(const QString& text) = 0;
    // Error icon, Yes and Abort; true for Yes.
    virtual bool YesAbort(const QString& text) = 0;
    // Runs a file dialog; true when the operator confirmed a file.
    virtual bool ExecFile(TFileDialog& dialog) = 0;
    // Runs one of the program's own forms modally; returns QDialog's result code.
    virtual int ExecForm(QDialog& form) = 0;
};

// The service in use; the Qt service unless another is installed.
Service& Current();
// Installs a service (nullptr restores the Qt service). The caller keeps ownership.
void Install(Service* service);
// The window that the Qt service's boxes and file dialogs open over.
void SetMainWindow(QWidget* window);

inline void Message(const QString& text) {
    Current().Message(text);
}
inline void Information(const QString& text) {
    Current().Information(text);
}
inline void Warning(const QString& text) {
    Current().Warning(text);
}
inline void Error(const QString& text) {
    Current().Error(text);
}
inline bool OkAbort(const QString& text) {
    return Current().OkAbort(text);
}
inline bool YesAbort(const QString& text) {
    return Current().YesAbort(text);
}
inline bool ExecFile(TFileDialog& dialog) {
    return Current().ExecFile(dialog);
}
inline int ExecForm(QDialog& form) {
    return Current().ExecForm(form);
}

// The box title: the application title.
QString Title();

}  // namespace Dialogs
