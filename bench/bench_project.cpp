// Project save and load of a 512 KiB and of a 3072 KiB model, in megabytes of project file
// per second of real time (counter "MB"), next to a plain copy of a file of the same size.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "platform/Dialogs.h"
#include "target/MainFormApi.h"
#include "target/ProjectFile.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

namespace {

// The two texts the writer takes from the main window.
class BenchForm : public TMainFormApi {
  public:
    // Each hook here does nothing or returns an empty value or null; only ChipFieldText and
    // ProductText give real text, so a save or load runs without a window.
    void FillHexViewer(uint32_t, uint32_t) override {}
    void RedrawHexRows(uint32_t) override {}
    void FillDataView() override {}
    void ShowOtpData() override {}
    void ShowImageChecksums(uint32_t, uint32_t) override {}
    void ShowLoadedImage() override {}
    void AdvanceSerialNumbers(uint8_t, const TSlotSerial&) override {}
    QString SerialValueText(uint32_t) const override { return {}; }
    QComboBox* PortList() override { return nullptr; }
    QLabel* InfoPanelLabel() override { return nullptr; }
    void SetStatusPanel(int, const QString&) override {}
    QString ChipFieldText() const override { return QStringLiteral("HC32F460PETB"); }
    QString ProductText() const override { return QStringLiteral("production.hex"); }
};

// These live for the whole run: PrepareModel installs silent and points the shared form pointer at
// benchForm, and the temporary folder holds every file the benchmarks write.
SilentDialogs silent;
BenchForm benchForm;
QTemporaryDir folder;

// Each benchmark and size gets its own file, e.g. "save.tvj" with kb 512 gives
// <folder>/save.tvj-512, so the two sizes never share a file.
QString PathOf(const char* name, int64_t kb) {
    return folder.path() + QStringLiteral("/%1-%2").arg(QLatin1String(name)).arg(kb);
}

// Called at the start of each benchmark. It sets the chip records with a fixed seed and fills kb
// KiB of the flash image with a pattern that depends only on i, so every run saves the same bytes.
void PrepareModel(int64_t kb) {
    Dialogs::Install(&silent);
    AppContext.TavrinKVQxFRM = &benchForm;
    SeedRandom(1);
    ChipParams.ChipName = QStringLiteral("HC32F460PETB");
    ChipParams.ProgTypeCode = 0x1C;
    ChipParams.DevKind = 4;
    // The sizes used, 512 and 3072, fit in uint16_t.
    ChipParams.FlashSizeKB = static_cast<uint16_t>(kb);
    ChipParams.ProgSizeKB = static_cast<uint16_t>(kb);
    ChipParams.ChipHasOtp = 0;
    ChipParams.DataAreaSize = 0;
    for (uint32_t i = 0; i < uint32_t(kb) * 1024; ++i) {
        // The i >> 9 term shifts the pattern by one every 512 bytes, e.g. i = 600 gives 18600 + 1
        // = 18601, stored as 169.
        TargetImages.FlashImage[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    }
}

qint64 FileSize(const QString& path) {
    return QFile(path).size();
}

// As a rate, MB is bytes times iterations divided by the elapsed time, e.g. a 3 MB file handled 10
// times in one second reads 30 MB/s; file_bytes records the size itself.
void SetRate(benchmark::State& state, qint64 bytes) {
    state.counters["MB"] = benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
    state.counters["file_bytes"] = double(bytes);
}

void BM_SaveProject(benchmark::State& state) {
    PrepareModel(state.range(0));
    const QString path = PathOf("save.tvj", state.range(0));
    // The same path is overwritten each iteration, and the size is read once after the loop.
    for (auto _ : state) SaveProjectFile(path, 0x1C);
    SetRate(state, FileSize(path));
}

void BM_LoadProject(benchmark::State& state) {
    PrepareModel(state.range(0));
    const QString path = PathOf("load.tvj", state.range(0));
    // The file is saved once before timing, so the loop times only the load; any result other than
    // PrjOk marks the run as failed.
    SaveProjectFile(path, 0x1C);
    for (auto _ : state) {
        if (LoadProjectFile(path) != PrjOk) state.SkipWithError("project refused");
    }
    SetRate(state, FileSize(path));
}

// The same number of bytes as the project file, copied plainly.
void BM_PlainFileCopy(benchmark::State& state) {
    PrepareModel(state.range(0));
    const QString source = PathOf("copy-source.tvj", state.range(0));
    const QString target = PathOf("copy-target.tvj", state.range(0));
    // The source is a saved project, so the copy moves exactly as many bytes as the project
    // benchmarks.
    SaveProjectFile(source, 0x1C);
    for (auto _ : state) {
        // The target is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(target);
        if (!QFile::copy(source, target)) state.SkipWithError("copy failed");
    }
    SetRate(state, FileSize(source));
}

}  // namespace

// UseRealTime bases times and the MB rate on wall-clock time, which includes waiting on file I/O.
BENCHMARK(BM_SaveProject)->Arg(512)->Arg(3072)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Arg(512)->Arg(3072)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileCopy)->Arg(512)->Arg(3072)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
