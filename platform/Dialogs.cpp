/*
 * Routes every box and file dialog through one replaceable service. The header's free functions
 * call Current(), which returns an installed service or else the built-in Qt one. The Qt service
 * opens each box modally over Parent(): the active modal dialog, else the window given to
 * SetMainWindow, else the active window. File dialogs take their settings from a TFileDialog, run
 * Qt's own dialog, and write the chosen name and 1-based filter index back into it. Install only
 * stores the pointer, so an installed service must outlive its use.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "platform/FileDialog.h"

namespace Dialogs {
namespace {

// QPointer becomes null when the main window is destroyed, so Parent() falls through to the active
// window.
QPointer<QWidget> mainWindow;

// Boxes belong to the main window, or to the modal dialog open over it, so that they
// open centred over it and stay above it.
QWidget* Parent() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (mainWindow) return mainWindow;
    return QApplication::activeWindow();
}

// Runs the box modally and returns the standard button that closed it; every box gets Title() as
// its caption.
int Box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, Title(), text, buttons, Parent());
    return box.exec();
}

class QtService : public Service {
  public:
    void Message(const QString& text) override { Box(QMessageBox::NoIcon, text, QMessageBox::Ok); }
    void Information(const QString& text) override {
        Box(QMessageBox::Information, text, QMessageBox::Ok);
    }
    void Warning(const QString& text) override { Box(QMessageBox::Warning, text, QMessageBox::Ok); }
    void Error(const QString& text) override { Box(QMessageBox::Critical, text, QMessageBox::Ok); }
    // Anything but OK, Abort included, returns false.
    bool OkAbort(const QString& text) override {
        return Box(QMessageBox::Critical, text, QMessageBox::Ok | QMessageBox::Abort) ==
               QMessageBox::Ok;
    }
    bool YesAbort(const QString& text) override {
        return Box(QMessageBox::Critical, text, QMessageBox::Yes | QMessageBox::Abort) ==
               QMessageBox::Yes;
    }
    bool ExecFile(TFileDialog& dialog) override {
        QFileDialog fd(Parent(), dialog.Title);
        fd.setOption(QFileDialog::DontUseNativeDialog, true);
        fd.setAcceptMode(dialog.Kind == TFileDialog::Save ? QFileDialog::AcceptSave
                                                          : QFileDialog::AcceptOpen);
        // Open accepts only an existing file; Save accepts any name, existing or new.
        fd.setFileMode(dialog.Kind == TFileDialog::Save ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
        const QStringList filters = dialog.QtFilters();
        fd.setNameFilters(filters);
        // FilterIndex is 1-based, so 2 gives list index 1, and 0 or below gives the first entry.
        // An index past the list selects no filter and leaves Qt's choice.
        const int index = dialog.FilterIndex >= 1 ? dialog.FilterIndex - 1 : 0;
        if (index < filters.size()) fd.selectNameFilter(filters[index]);
        if (dialog.ExtByFilter) {
            // The suffix follows the entry, so that the overwrite question sees the name
            // the file gets.
            fd.setDefaultSuffix(dialog.EntrySuffix(index + 1));
            // Each filter change resets the suffix. A filter text not in the list gives indexOf
            // -1, so EntrySuffix(0) returns an empty suffix.
            QObject::connect(&fd, &QFileDialog::filterSelected, &fd, [&](const QString& f) {
                fd.setDefaultSuffix(dialog.EntrySuffix(filters.indexOf(f) + 1));
            });
        } else if (!dialog.DefaultExt.isEmpty()) {
            // Without ExtByFilter, DefaultExt with its "*." stripped is the suffix for every
            // entry.
            fd.setDefaultSuffix(dialog.DefaultSuffix());
        }
        // Preselects the name from the last run, so the dialog reopens on it.
        if (!dialog.FileName.isEmpty()) fd.selectFile(dialog.FileName);
        // Cancel, or acceptance with no file, leaves FileName and FilterIndex unchanged.
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
        dialog.FileName = fd.selectedFiles().first();
        // Stores the entry back 1-based; a filter text not found gives 0, which the next line
        // turns into 1.
        dialog.FilterIndex = filters.indexOf(fd.selectedNameFilter()) + 1;
        if (dialog.FilterIndex <= 0) dialog.FilterIndex = 1;
        return true;
    }
    int ExecForm(QDialog& form) override { return form.exec(); }
};

// The fallback service, used whenever nothing is installed.
QtService qtService;
Service* current = nullptr;

}  // namespace

// The pointer is checked on every call, so Install(nullptr) restores the Qt service at once.
Service& Current() {
    return current ? *current : qtService;
}
void Install(Service* service) {
    current = service;
}
void SetMainWindow(QWidget* window) {
    mainWindow = window;
}

// Uses the fixed name when no display name is set.
QString Title() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tavrin410KVQ") : name;
}

}  // namespace Dialogs
