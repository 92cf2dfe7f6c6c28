// A long shift: automatic sequences on four simulated programmers, the main window offscreen
// and the simulator in the same process. Reports the resident size after the image load
// and at the end, and counts the "Programming Success!" lines that the closing log and the
// overflow file hold together: one per good chip.
//   bench_longshift --benchmark_filter=/1500     the shift: 1500 sequences
//   bench_longshift --benchmark_filter=/100      a short run
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "platform/GbkText.h"
#include "platform/LogMemo.h"
#include "target/LogOverflow.h"
#include "target/SharedRecords.h"

namespace {

constexpr int kPorts = 4;
constexpr uint32_t kImageBytes = 10 * 1024;
const QString kChip = QStringLiteral("HC32F030K8TA");  // 64 KiB
constexpr int kSeriesF0x0 = 1;                         // its row in the chip dialog

struct LogCount {
    int files = 0;
    int lines = 0;
    int successes = 0;
};

LogCount CountLogLines(const QString& folder) {
    LogCount count;
    const QDir log(folder);
    for (const QString& name : log.entryList({QStringLiteral("KVQ_*.log")}, QDir::Files)) {
        QFile file(log.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        ++count.files;
        QStringList lines = FromGbk(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast();  // behind the last CR LF
        count.lines += int(lines.size());
        for (const QString& line : lines) {
            if (line.endsWith(QStringLiteral(": Programming Success!"))) ++count.successes;
        }
    }
    return count;
}

void BM_AutoSequencesOnFour(benchmark::State& state) {
    const int sequences = int(state.range(0));
    ResetSharedRecords(true);  // a run of its own
    QTemporaryDir folder;
    const QString dir = folder.path() + QLatin1Char('/');
    TKvqSim sim(kPorts);
    sim.WriteIni(dir + QStringLiteral("ConfigTvk.ini"));
    bench::TBenchWindow window(dir, kPorts);
    TTavrinKVQxFRM* form = window.form.get();
    window.WaitConnected();
    window.ChooseChip(kSeriesF0x0, kChip);
    form->LoadObjectFile(bench::WriteImageFile(dir, kImageBytes));
    bench::RunUntilIdle();
    bool ok = window.Connected() && TargetImages.ImageLoaded == 1;
    const double loaded = ResidentMiB();

    double highest = loaded;
    for (auto _ : state) {
        for (int i = 0; i < sequences && ok; ++i) {
            form->AutoSpdBtnClick();
            ok = bench::RunUntilIdle();
            if (i % 100 == 99) highest = std::max(highest, ResidentMiB());
        }
    }
    const double end = ResidentMiB();
    const int memoLines = form->InfoMemo->LineCount();
    const QString overflow = OverflowFileName();
    form->FormClose();
    const LogCount logged = CountLogLines(dir + QStringLiteral("Log"));

    const uint32_t good = ResultCounters.OnlineCounter;
    if (!ok)
        state.SkipWithError("a sequence did not end");
    else if (good != uint32_t(kPorts * sequences))
        state.SkipWithError("not every chip is good");
    else if (logged.successes != int(good))
        state.SkipWithError("success lines are not one per chip");
    state.counters["rss_after_load_MB"] = loaded;
    state.counters["rss_end_MB"] = end;
    state.counters["rss_highest_MB"] = highest;
    state.counters["growth_MB"] = end - loaded;
    state.counters["good_chips"] = good;
    state.counters["success_lines"] = logged.successes;
    state.counters["log_files"] = logged.files;
    state.counters["log_lines"] = logged.lines;
    state.counters["memo_lines_at_end"] = memoLines;
    state.counters["overflow_file"] = overflow.isEmpty() ? 0 : 1;
}
BENCHMARK(BM_AutoSequencesOnFour)
    ->Arg(1500)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, false);
}
