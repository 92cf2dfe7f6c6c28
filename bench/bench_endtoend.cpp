// End to end: download, program and verify a 512 KiB image on four simulated programmers
// at once, the main window offscreen and the simulator in the same process. Reports the
// whole time and, per answer, the delay from the arrival of the chunk that completed it
// to the return of its handling, by which the next packet has been queued on the port.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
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
    TKvqSim sim(kPorts);
    sim.WriteIni(dir + QStringLiteral("ConfigTvk.ini"));

    auto form = std::make_unique<TTavrinKVQxFRM>();
    AboutForm = new TAboutForm(form.get());
    HC32xChipSelFm = new THC32xChipSelFm(form.get());
    FormOfsAddr = new TFormOfsAddr(form.get());
    HC32xOptSetFrm = new THC32xOptSetFrm(form.get());
    form->resize(1366, 768);
    form->show();
    form->FormShow();
    TimeReception(*form);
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
