#pragma once
// What the benchmarks share: a dialog service that answers at once, so that only the
// work itself is measured, and the main() of a benchmark program with a window.
#include <benchmark/benchmark.h>

#include <QApplication>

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

// Runs the program's benchmarks on the offscreen platform (unless another is set), with
// silent dialogs that give `yes` to Yes/Abort questions.
inline int RunBenchmarks(int argc, char** argv, bool yes = true) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs(yes);
    Dialogs::Install(&dialogs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dialogs::Install(nullptr);
    return 0;
}
