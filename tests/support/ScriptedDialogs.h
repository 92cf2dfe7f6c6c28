#pragma once
// A scripted dialog service for tests: records every box shown, answers from queues,
// and runs file dialogs and forms without a person.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "support/QtPrinters.h"

class ScriptedDialogs : public Dialogs::Service {
  public:
    struct Shown {
        QString kind;  // "Message", "Information", "Warning", "Error", "OkAbort", "YesAbort"
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers of the next OkAbort/YesAbort boxes (true = OK/Yes); true when empty.
    std::deque<bool> answers;
    // Scripts of the next file dialogs: each sets the dialog's fields and returns whether
    // the operator confirmed; an empty queue cancels.
    std::deque<std::function<bool(TFileDialog&)>> files;
    // Scripts of the next forms: each runs while the form is shown and may click its
    // buttons; a form still open afterwards is closed as cancelled. An empty queue
    // cancels at once (after the form's show handler ran).
    std::deque<std::function<void(QDialog&)>> forms;

    std::vector<Shown> shown;
    // Every file dialog run, in order, as it stood when shown (title, filter, index).
    std::vector<TFileDialog> fileDialogsRun;

    // Queues a confirmed file dialog that picks the file (and filter entry, 1-based).
    void ChooseFile(const QString& path, int filterIndex = 0);
    void CancelFile();
    QStringList Texts() const;
    QString LastText() const { return shown.empty() ? QString() : shown.back().text; }
    int Count(const QString& text) const;

    void Message(const QString& text) override;
    void Information(const QString& text) override;
    void Warning(const QString& text) override;
    void Error(const QString& text) override;
    bool OkAbort(const QString& text) override;
    bool YesAbort(const QString& text) override;
    bool ExecFile(TFileDialog& dialog) override;
    int ExecForm(QDialog& form) override;

    // Optional: runs whenever a box is shown (e.g. to let events happen meanwhile).
    std::function<void(const Shown&)> onShown;

  private:
    bool NextAnswer();
    void Record(const QString& kind, const QString& text);
};
