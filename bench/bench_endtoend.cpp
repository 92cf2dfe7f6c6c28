// End to end: download, program and verify a 512 KiB image on four simulated programmers
// at once, the main window offscreen and the simulator in the same process. Reports the
// whole time and, per answer, the delay from the arrival of the chunk that completed it
// to the return of its handling, by which the next packet has been queued on the port.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "link/HdlQLxComRT.h"
#include "link/IdentDevRT.h"
#include "link/ParsRxPktRT.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/TComm.h"
#include "platform/TMemo.h"
#include "target/Defin2QLx.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPorts = 4;
constexpr uint32_t kImageBytes = 512 * 1024;
const QString kChip = QStringLiteral("HC32F460KETA");  // 512 KiB
constexpr int kSeriesF4 = 4;                           // its row in the chip dialog

// ---- the measuring receive path --------------------------------------------------------

std::array<Clock::time_point, kSlotCount> chunkArrival;
std::vector<double> answerDelaysUs;

void TimedHandleAnswer(uint16_t FrameLen, uint8_t Slot) {
    HandleAnswer(FrameLen, Slot);
    const auto delay = Clock::now() - chunkArrival[Slot];
    answerDelaysUs.push_back(std::chrono::duration<double, std::micro>(delay).count());
}

const TFrameRoutes kTimedRoutes{HandleIdentifyAnswer, TimedHandleAnswer};

// Puts the measuring path in place of the window's receive connections.
void TimeReception(TTavrinKVQxFRM& form) {
    for (int s = 0; s < kSlotCount; ++s) {
        TComm* comm = form.SPComms[s];
        QObject::disconnect(comm, &TComm::OnReceiveData, &form, nullptr);
        QObject::connect(comm, &TComm::OnReceiveData, &form,
                         [s](const uint8_t* buffer, uint16_t length) {
                             chunkArrival[s] = Clock::now();
                             Guard([&] { ReceiveSlotChunk(s, buffer, length, kTimedRoutes); });
                         });
    }
}

// ---- the run -----------------------------------------------------------------------------

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_DownloadProgramVerify512KiBOnFour(benchmark::State& state) {
    QTemporaryDir folder;
    const QString dir = folder.path() + QLatin1Char('/');
    TKvqSim sim(kPorts);
    sim.WriteIni(dir + QStringLiteral("ConfigTvk.ini"));
    bench::TBenchWindow window(dir, kPorts);
    TTavrinKVQxFRM* form = window.form.get();
    TimeReception(*form);
    window.ChooseChip(kSeriesF4, kChip);
    form->LoadObjectFile(bench::WriteImageFile(dir, kImageBytes));

    bool ok = ChipParams.ProgSizeKB == 512;
    answerDelaysUs.clear();
    answerDelaysUs.reserve(4 * (2 * 132 + 8));
    const auto start = Clock::now();
    for (auto _ : state) {
        for (auto command : {&TTavrinKVQxFRM::SpdBtnDownLoadClick, &TTavrinKVQxFRM::SpdBtnProgClick,
                             &TTavrinKVQxFRM::SpdBtnVerifyClick}) {
            (form->*command)();
            ok = bench::RunUntilIdle() && ok;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    for (int s = 0; s < kPorts; ++s) {
        const auto& flash = sim.Port(s)->Chip().Flash;
        ok = ok && flash.size() == kImageBytes &&
             std::equal(flash.begin(), flash.end(), TargetImages.FlashImage.begin()) &&
             sim.Port(s)->Store().Image.size() >= kImageBytes &&
             std::equal(flash.begin(), flash.end(), sim.Port(s)->Store().Image.begin());
    }
    const QStringList log = form->InfoMemo->Lines();
    const auto count = [&](const char* text) { return log.filter(QString::fromUtf8(text)).size(); };
    ok = ok && count("下载操作成功!") == kPorts && count("编程操作成功!") == kPorts &&
         count("Flash数据校验成功!") == kPorts;
    if (!ok) state.SkipWithError("the run did not end with the image on every chip");

    state.counters["whole_run_s"] = seconds;
    state.counters["answers"] = double(answerDelaysUs.size());
    state.counters["answer_to_next_p50_us"] = Percentile(answerDelaysUs, 0.50);
    state.counters["answer_to_next_p99_us"] = Percentile(answerDelaysUs, 0.99);
    state.counters["answer_to_next_max_us"] = Percentile(answerDelaysUs, 1.0);
}
BENCHMARK(BM_DownloadProgramVerify512KiBOnFour)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, false);
}
