// End to end: download, program and verify a 512 KiB image on four simulated programmers
// at once, the main window shown and painting its log and gauges (offscreen), the
// simulated programmers on a thread of their own as separate devices. Reports the whole
// time and, per answer, the delay from the read that brought it to the moment the next
// packet has been handed to the device (the port's write queue empty): p50, p99 and the
// maximum.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSemaphore>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "console/About.h"
#include "console/TV2xKVQxMain.h"
#include "link/HdlQLxComRT.h"
#include "link/IdentDevRT.h"
#include "link/ParsRxPktRT.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/ProgramFolder.h"
#include "platform/TComm.h"
#include "platform/TGauge.h"
#include "platform/TMemo.h"
#include "target/ChipSelectHCx.h"
#include "target/Defin2QLx.h"
#include "target/HCxCfgSet.h"
#include "target/SetOfsAddr.h"
#include "tools/kvqsim/KvqSim.h"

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

bool AnyBusy() {
    for (int s = 0; s < kSlotCount; ++s) {
        if (SlotState[s].SlotBusy) return true;
    }
    return false;
}

bool RunUntilIdle(int seconds = 120) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (AnyBusy() && Clock::now() < end);
    return !AnyBusy();
}

QByteArray HexRecord(uint8_t type, uint16_t addr, const uint8_t* data, int n) {
    QByteArray line = QByteArray(":") + QByteArray::number(n, 16).rightJustified(2, '0') +
                      QByteArray::number(addr, 16).rightJustified(4, '0') +
                      QByteArray::number(type, 16).rightJustified(2, '0');
    unsigned sum = n + (addr >> 8) + (addr & 0xFF) + type;
    for (int i = 0; i < n; ++i) {
        line += QByteArray::number(data[i], 16).rightJustified(2, '0');
        sum += data[i];
    }
    return (line + QByteArray::number((0x100 - (sum & 0xFF)) & 0xFF, 16).rightJustified(2, '0'))
               .toUpper() +
           "\r\n";
}

QString WriteImageFile(const QString& folder) {
    QByteArray text;
    std::vector<uint8_t> image(kImageBytes);
    for (uint32_t i = 0; i < kImageBytes; ++i) image[i] = uint8_t(i * 29 + (i >> 11) + 1);
    for (uint32_t at = 0; at < kImageBytes; at += 16) {
        if (at % 0x10000 == 0) {
            const uint8_t upper[2] = {uint8_t(at >> 24), uint8_t(at >> 16)};
            text += HexRecord(4, 0, upper, 2);
        }
        text += HexRecord(0, uint16_t(at), image.data() + at, 16);
    }
    text += ":00000001FF\r\n";
    const QString path = folder + QStringLiteral("image.hex");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(text);
    return path;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_DownloadProgramVerify512KiBOnFour(benchmark::State& state) {
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    const QString dir = folder.path() + QLatin1Char('/');
    TSimThread programmers;
    programmers.StartAndWait();
    programmers.Sim().WriteIni(dir + QStringLiteral("ConfigTvk.ini"));

    auto form = std::make_unique<TTavrinKVQxFRM>();
    AboutForm = new TAboutForm(form.get());
    HC32xChipSelFm = new THC32xChipSelFm(form.get());
    FormOfsAddr = new TFormOfsAddr(form.get());
    HC32xOptSetFrm = new THC32xOptSetFrm(form.get());
    form->resize(1366, 768);
    form->show();
    const auto exposeEnd = Clock::now() + std::chrono::seconds(5);
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) &&
           Clock::now() < exposeEnd) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    form->FormShow();
    TimeReception(*form);
    TEventWatch watch(*form);
    const auto searchEnd = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < searchEnd &&
           !std::all_of(SlotState.begin(), SlotState.begin() + kPorts,
                        [](const TSlotState& s) { return s.SlotConnected != 0; })) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The chip as the operator confirms it in the chip dialog, then the image file.
    THC32xChipSelFm& chips = *HC32xChipSelFm;
    chips.FormShow();
    chips.ListBoxSeries->setCurrentRow(kSeriesF4);
    chips.ListBoxChips->setCurrentItem(
        chips.ListBoxChips->findItems(kChip, Qt::MatchExactly).value(0));
    chips.BitBtnOKClick();
    form->MCUNameEdit->setText(ChipParams.ChipName);
    form->LoadObjectFile(WriteImageFile(dir));

    bool ok = ChipParams.ProgSizeKB == 512;
    answerDelaysUs.clear();
    answerDelaysUs.reserve(4 * (2 * 132 + 8));
    const auto start = Clock::now();
    for (auto _ : state) {
        for (auto command : {&TTavrinKVQxFRM::SpdBtnDownLoadClick, &TTavrinKVQxFRM::SpdBtnProgClick,
                             &TTavrinKVQxFRM::SpdBtnVerifyClick}) {
            (form.get()->*command)();
            ok = RunUntilIdle() && ok;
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

    form.reset();
    AboutForm = nullptr;
    HC32xChipSelFm = nullptr;
    FormOfsAddr = nullptr;
    HC32xOptSetFrm = nullptr;
    SetProgramFolder(QString());
}
BENCHMARK(BM_DownloadProgramVerify512KiBOnFour)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs(false);
    Dialogs::Install(&dialogs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dialogs::Install(nullptr);
    return 0;
}
