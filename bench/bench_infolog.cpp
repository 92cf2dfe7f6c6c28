// The information log on screen (offscreen platform): appending one line with few and with
// nearly kInfoLogLineLimit lines held, and the move of the oldest lines to the overflow file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "platform/LogMemo.h"
#include "target/InfoLog.h"
#include "target/LogOverflow.h"
#include "target/SharedRecords.h"

namespace {

constexpr int kBatch = 1000;

QString Line(int i) {
    return QStringLiteral("> 12:00:00 C%1: Do Main Flash Programming.... 芯片 %2")
        .arg(i % 4 + 1)
        .arg(i);
}

// A memo as the window shows it, holding the given number of lines.
void ShowMemo(TMemo& memo, int lines) {
    memo.resize(900, 500);
    memo.show();
    for (int i = 0; i < lines; ++i) memo.AddLine(Line(i));
    QCoreApplication::processEvents();
}

// Appends batches of kBatch lines (the time shown is per batch) to a memo of range(0) lines;
// between batches (not timed) the memo is brought back to its size and repainted.
void BM_AppendLine(benchmark::State& state) {
    const int held = int(state.range(0));
    TMemo memo;
    ShowMemo(memo, held);
    int next = held;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) memo.AddLine(Line(next++));
        state.PauseTiming();
        memo.RemoveFirstLines(kBatch);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AppendLine)->Arg(100)->Arg(kInfoLogLineLimit - kBatch)->Unit(benchmark::kMicrosecond);

// The line that reaches the limit and the turn of the event loop after it, which moves the
// oldest lines: written to the overflow file, removed from the memo, and the notice.
void BM_MoveAtTheLimit(benchmark::State& state) {
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Log"));
    AppContext.AppPath = folder.path() + QLatin1Char('/');
    TMemo memo;
    AppContext.LogMemo = &memo;
    ShowMemo(memo, 0);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (memo.LineCount() < kInfoLogLineLimit - 1) memo.AddLine(Line(next++));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        AddLogLine(Line(next++));
        QCoreApplication::processEvents();
        if (memo.LineCount() != kInfoLogLineLimit - kInfoLogMoveCount + 1) {
            state.SkipWithError("the oldest lines were not moved");
            break;
        }
    }
    AppContext.LogMemo = nullptr;
    AppContext.AppPath.clear();
}
BENCHMARK(BM_MoveAtTheLimit)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
