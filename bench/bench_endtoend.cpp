// End to end: download, program and verify a 512 KiB image on four simulated programmers
// at once, the main window shown and painting its log and gauges (offscreen), the
// simulated programmers on a thread of their own as separate devices. Reports the whole
// time and, per answer, the delay from the read that brought it to the moment the next
// packet has been handed to the device (the port's write queue empty): p50, p99 and the
// maximum.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSemaphore>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "link/AnswerDispatch.h"
#include "link/DeviceSearch.h"
#include "link/Reception.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "platform/SerialPort.h"
#include "target/SharedRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPorts = 4;
constexpr uint32_t kImageBytes = 512 * 1024;
const QString kChip = QStringLiteral("HC32F460KETA");  // 512 KiB
constexpr int kSeriesF4 = 4;                           // its row in the chip dialog

// ---- the programmers, on their own thread ----------------------------------------------

class TSimThread : public QThread {
  public:
    // Starts the thread and waits until its programmers listen.
    void StartAndWait() {
        start();
        ready_.acquire();
    }
    // Valid between StartAndWait and the end of the thread; only for reading paths.
    const TKvqSim& Sim() const { return *sim_; }
    // What each programmer holds, taken when the thread ends.
    std::vector<uint8_t> flash[kPorts];
    std::vector<uint8_t> stored[kPorts];

  protected:
    void run() override {
        TKvqSim sim(kPorts);
        sim_ = &sim;
        ready_.release();
        exec();
        for (int s = 0; s < kPorts; ++s) {
            flash[s] = sim.Port(s)->Chip().Flash;
            stored[s] = sim.Port(s)->Store().Image;
        }
        sim_ = nullptr;
    }

  private:
    TKvqSim* sim_ = nullptr;
    QSemaphore ready_;
};

// ---- the measuring receive path --------------------------------------------------------

// Per slot: the earliest read not yet handed on, and an answer whose next packet still
// waits in the port's write queue.
struct TSlotTiming {
    QSerialPort* port = nullptr;
    bool readPending = false;
    Clock::time_point firstRead;
    bool writePending = false;
    Clock::time_point writeFrom;
};

std::array<TSlotTiming, kSlotCount> timing;
std::vector<double> answerDelaysUs;

void RecordDelay(Clock::time_point from) {
    answerDelaysUs.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - from).count());
}

void TimedHandleAnswer(uint16_t FrameLen, uint8_t Slot) {
    TSlotTiming& t = timing[Slot];
    const Clock::time_point from = t.firstRead;
    HandleAnswer(FrameLen, Slot);
    if (t.port->bytesToWrite() == 0) {
        RecordDelay(from);
    } else {
        t.writePending = true;
        t.writeFrom = from;
    }
}

const TFrameRoutes kTimedRoutes{HandleIdentifyAnswer, TimedHandleAnswer};

// Puts the measuring path in place of the window's receive connections; bytesWritten
// comes after a write that the port could not finish at once.
void TimeReception(TTavrinKVQxFRM& form) {
    for (int s = 0; s < kSlotCount; ++s) {
        TComm* comm = form.SPComms[s];
        TSlotTiming& t = timing[s];
        t.port = comm->findChild<QSerialPort*>();
        QObject::connect(t.port, &QSerialPort::bytesWritten, &form, [&t] {
            if (!t.writePending || t.port->bytesToWrite() != 0) return;
            t.writePending = false;
            RecordDelay(t.writeFrom);
        });
        QObject::disconnect(comm, &TComm::OnReceiveData, &form, nullptr);
        QObject::connect(comm, &TComm::OnReceiveData, &form,
                         [s, &t](const uint8_t* buffer, uint16_t length) {
                             Guard([&] { ReceiveSlotChunk(s, buffer, length, kTimedRoutes); });
                             if (t.port->bytesAvailable() == 0) t.readPending = false;
                         });
    }
}

// Watches the events of the run: the read notification of a port, just before the port
// reads from the device, stamps the slot's read; the paints of the information log and
// of the gauges are counted.
class TEventWatch : public QObject {
  public:
    explicit TEventWatch(TTavrinKVQxFRM& form) : form_(form) { qApp->installEventFilter(this); }
    ~TEventWatch() override { qApp->removeEventFilter(this); }
    int logPaints = 0;
    int gaugePaints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::SockAct) StampRead(watched);
        if (event->type() == QEvent::Paint) {
            if (watched == form_.InfoMemo->viewport()) ++logPaints;
            for (TGauge* g : form_.Gauges) {
                if (watched == g) ++gaugePaints;
            }
        }
        return false;
    }

  private:
    static void StampRead(QObject* watched) {
        const auto* notifier = qobject_cast<QSocketNotifier*>(watched);
        if (!notifier || notifier->type() != QSocketNotifier::Read) return;
        for (TSlotTiming& t : timing) {
            if (t.port != notifier->parent() || t.readPending) continue;
            t.readPending = true;
            t.firstRead = Clock::now();
        }
    }

    TTavrinKVQxFRM& form_;
};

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
    TSimThread programmers;
    programmers.StartAndWait();
    programmers.Sim().WriteIni(dir + QStringLiteral("ConfigTvk.ini"));

    bench::TBenchWindow window(dir, kPorts);
    TTavrinKVQxFRM* form = window.form.get();
    TimeReception(*form);
    TEventWatch watch(*form);
    window.WaitConnected();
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

    programmers.quit();
    programmers.wait();
    for (int s = 0; s < kPorts; ++s) {
        const auto& flash = programmers.flash[s];
        const auto& stored = programmers.stored[s];
        ok = ok && flash.size() == kImageBytes &&
             std::equal(flash.begin(), flash.end(), TargetImages.FlashImage.begin()) &&
             stored.size() >= kImageBytes && std::equal(flash.begin(), flash.end(), stored.begin());
    }
    const QStringList log = form->InfoMemo->Lines();
    const auto count = [&](const char* text) { return log.filter(QString::fromUtf8(text)).size(); };
    ok = ok && count("下载操作成功!") == kPorts && count("编程操作成功!") == kPorts &&
         count("Flash数据校验成功!") == kPorts;
    if (!ok) state.SkipWithError("the run did not end with the image on every chip");
    if (watch.logPaints == 0 || watch.gaugePaints == 0) {
        state.SkipWithError("the window did not paint its log and gauges");
    }

    state.counters["whole_run_s"] = seconds;
    state.counters["answers"] = double(answerDelaysUs.size());
    state.counters["answer_to_next_p50_us"] = Percentile(answerDelaysUs, 0.50);
    state.counters["answer_to_next_p99_us"] = Percentile(answerDelaysUs, 0.99);
    state.counters["answer_to_next_max_us"] = Percentile(answerDelaysUs, 1.0);
    state.counters["log_paints"] = watch.logPaints;
    state.counters["gauge_paints"] = watch.gaugePaints;
}
BENCHMARK(BM_DownloadProgramVerify512KiBOnFour)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, false);
}
