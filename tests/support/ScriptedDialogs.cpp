/*
 * Stands in for the program's dialog service during tests: construction installs this object
 * through Dialogs::Install, and destruction installs null rather than any earlier service. Every
 * box passes through Record, which appends it to shown and then calls the optional onShown hook.
 * The two-button boxes also take the front of answers. File dialogs and forms each pop the front
 * script of their own queue, so scripts must be queued in the order the tested code opens them.
 */
#include "support/ScriptedDialogs.h"

#include <QDialog>

ScriptedDialogs::ScriptedDialogs() {
    Dialogs::Install(this);
}
ScriptedDialogs::~ScriptedDialogs() {
    Dialogs::Install(nullptr);
}

void ScriptedDialogs::ChooseFile(const QString& path, int filterIndex) {
    files.push_back([path, filterIndex](TFileDialog& d) {
        d.FileName = path;
        // A filter index of 0 keeps the dialog's own index; only an index of 0 or below becomes 1,
        // the first entry.
        if (filterIndex > 0)
            d.FilterIndex = filterIndex;
        else if (d.FilterIndex <= 0)
            d.FilterIndex = 1;
        return true;
    });
}

void ScriptedDialogs::CancelFile() {
    files.push_back([](TFileDialog&) { return false; });
}

QStringList ScriptedDialogs::Texts() const {
    QStringList texts;
    for (const Shown& s : shown) texts << s.text;
    return texts;
}

int ScriptedDialogs::Count(const QString& text) const {
    int n = 0;
    // Each exact match adds 1, since the comparison's bool converts to 0 or 1.
    for (const Shown& s : shown) n += s.text == text;
    return n;
}

void ScriptedDialogs::Record(const QString& kind, const QString& text) {
    shown.push_back({kind, text});
    if (onShown) onShown(shown.back());
}

bool ScriptedDialogs::NextAnswer() {
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::Message(const QString& text) {
    Record(QStringLiteral("Message"), text);
}
void ScriptedDialogs::Information(const QString& text) {
    Record(QStringLiteral("Information"), text);
}
void ScriptedDialogs::Warning(const QString& text) {
    Record(QStringLiteral("Warning"), text);
}
void ScriptedDialogs::Error(const QString& text) {
    Record(QStringLiteral("Error"), text);
}
bool ScriptedDialogs::OkAbort(const QString& text) {
    Record(QStringLiteral("OkAbort"), text);
    return NextAnswer();
}
bool ScriptedDialogs::YesAbort(const QString& text) {
    Record(QStringLiteral("YesAbort"), text);
    return NextAnswer();
}

bool ScriptedDialogs::ExecFile(TFileDialog& dialog) {
    // Copied before the script runs, so the record shows the dialog as the code set it up, not as
    // the script filled it.
    fileDialogsRun.push_back(dialog);
    if (files.empty()) return false;
    auto script = std::move(files.front());
    files.pop_front();
    return script(dialog);
}

int ScriptedDialogs::ExecForm(QDialog& form) {
    // Starting as Rejected makes a form that closes without accepting report a cancel.
    form.setResult(QDialog::Rejected);
    form.show();
    if (!forms.empty()) {
        auto script = std::move(forms.front());
        forms.pop_front();
        script(form);
    }
    // A form the script left open is cancelled here, so ExecForm never returns with the form still
    // shown.
    if (form.isVisible()) form.reject();
    return form.result();
}
