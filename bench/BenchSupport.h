#pragma once
// What the benchmarks share: a dialog service that answers at once, so that only the
// work itself is measured.
#include "platform/Dialogs.h"

class SilentDialogs : public Dialogs::Service {
  public:
    // yes: the answer to a Yes/Abort question.
    explicit SilentDialogs(bool yes = true) : yes_(yes) {}
    void Message(const QString&) override {}
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
    void Error(const QString&) override {}
    bool OkAbort(const QString&) override { return true; }
    bool YesAbort(const QString&) override { return yes_; }
    bool ExecFile(TFileDialog&) override { return false; }
    int ExecForm(QDialog&) override { return 0; }

  private:
    bool yes_;
};
