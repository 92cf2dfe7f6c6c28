// The serial numbers given since the program started, at a week of round-the-clock work (a
// million numbers, four programmers numbering in turn): the memory the list holds, the
// time to add a number, and the check at a command's start, as four look-ups and as a
// whole program command refused by a number given before.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

namespace {

constexpr uint32_t kWeek = 1000000;
constexpr uint32_t kProgrammerStart[4] = {0x00000000, 0x40000000, 0x80000000, 0xC0000000};

// Number k of the shift: the programmers take turns, each moving on by one.
uint32_t ShiftNumber(uint32_t k) {
    return kProgrammerStart[k % 4] + k / 4;
}

void FillWeek(TUsedSerials& used, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) used.Add(ShiftNumber(k));
}

// Arg: the numbers of the shift. Counters: the list's bytes and the resident growth in
// MiB, and the mean time of one add in microseconds.
void BM_RememberAWeek(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    double bytes = 0;
    double growth = 0;
    double addMicros = 0;
    for (auto _ : state) {
        TUsedSerials used;
        const double before = ResidentMiB();
        const auto start = std::chrono::steady_clock::now();
        FillWeek(used, count);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        growth = ResidentMiB() - before;
        bytes = double(used.BytesHeld());
        addMicros = took.count() / count;
        if (used.Count() != count) state.SkipWithError("numbers lost");
    }
    state.counters["list_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["rss_growth_MiB"] = growth;
    state.counters["add_us"] = addMicros;
}
BENCHMARK(BM_RememberAWeek)->Arg(kWeek)->Iterations(1)->Unit(benchmark::kMillisecond);

// The look-ups of a command's start: one per programmer, half of them numbers given.
void BM_FourLookUps(benchmark::State& state) {
    TUsedSerials used;
    FillWeek(used, static_cast<uint32_t>(state.range(0)));
    const uint32_t next = static_cast<uint32_t>(state.range(0)) / 4;
    const uint32_t fields[4] = {kProgrammerStart[0] + next - 1, kProgrammerStart[1] + next,
                                kProgrammerStart[2] + next - 1, kProgrammerStart[3] + next};
    for (auto _ : state) {
        for (const uint32_t f : fields) benchmark::DoNotOptimize(used.Contains(f));
    }
}
BENCHMARK(BM_FourLookUps)->Arg(1)->Arg(kWeek)->Unit(benchmark::kNanosecond);

// The program command on four idle programmers, refused because programmer 4 would start
// from a number given before; the window collects its settings first, as it does for
// every command. Arg: the numbers given.
void BM_ProgramRefusedByAGivenNumber(benchmark::State& state) {
    ResetSharedRecords(true);
    QTemporaryDir folder;
    bench::TBenchWindow window(folder.path() + QLatin1Char('/'), 0);
    TTavrinKVQxFRM* form = window.form.get();
    window.ChooseChip(1, QStringLiteral("HC32F030K8TA"));
    TargetImages.ImageLoaded = 1;
    for (int s = 0; s < kSlotCount; ++s) SlotState[s].SlotConnected = 1;
    const auto count = static_cast<uint32_t>(state.range(0));
    FillWeek(UsedSerials, count);
    UsedSerials.Add(0xC0000000);
    form->CheckBoxSN->setChecked(true);
    form->SNEdit1->setText(QStringLiteral("0x3FFFFFFF"));
    form->SNEdit2->setText(QStringLiteral("0x7FFFFFFF"));
    form->SNEdit3->setText(QStringLiteral("0xBFFFFFFF"));
    form->SNEdit4->setText(QStringLiteral("0xC0000000"));
    for (auto _ : state) {
        form->SpdBtnProg->click();
        if (bench::AnyBusy()) state.SkipWithError("the command started");
    }
    for (int s = 0; s < kSlotCount; ++s) SlotState[s].SlotConnected = 0;
    ResetSharedRecords();
}
BENCHMARK(BM_ProgramRefusedByAGivenNumber)->Arg(0)->Arg(kWeek)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
