#pragma once
// What the benchmarks share: a dialog service that answers at once, so that only the
// work itself is measured, the resident size of the process, and the main() of a
// benchmark program with a window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QList>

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

// The resident size of the process in MiB; 0 when it cannot be read.
inline double ResidentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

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
