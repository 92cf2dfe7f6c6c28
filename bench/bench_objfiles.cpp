// Reading and writing a 4 MiB image as Intel HEX and as S-records, beside srec_cat
// turning the same files into a binary image (the whole external process is timed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <vector>

#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

// posix_spawn below passes this process's environment to srec_cat.
extern char** environ;

namespace {

constexpr uint32_t kBase = 0x08000000;
// Inclusive last address: with kBase 0x08000000 the files span kFlashImageSize bytes from kBase.
constexpr uint32_t kLast = kBase + kFlashImageSize - 1;

// One random image and its HEX and S-record files, written once and shared by every benchmark
// here; the temporary folder goes away when the static object is destroyed at exit.
struct BenchFiles {
    QTemporaryDir dir;
    std::vector<uint8_t> image;
    std::string hex, s19, bin;

    BenchFiles() : image(kFlashImageSize) {
        // A fixed seed, so the read-back check always compares against the same image.
        std::mt19937 rng(410);
        for (auto& b : image) b = static_cast<uint8_t>(rng());
        hex = dir.filePath(QStringLiteral("image.hex")).toStdString();
        s19 = dir.filePath(QStringLiteral("image.s19")).toStdString();
        bin = dir.filePath(QStringLiteral("out.bin")).toStdString();
        ChipParams.OptFileAddr = 0xFFFFFFFF;
        WriteHexFile(QString::fromStdString(hex), image, kBase, kBase, kLast);
        WriteS19File(QString::fromStdString(s19), image, kBase, kBase, kLast);
    }
};

// A function-local static, built on first call, so the file writing happens before any timed loop
// starts.
BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void ReadImage(benchmark::State& state, bool hex) {
    BenchFiles& f = Files();
    const QString name = QString::fromStdString(hex ? f.hex : f.s19);
    // One destination buffer is reused by every iteration and checked only after the loop.
    std::vector<uint8_t> dest(kFlashImageSize);
    for (auto _ : state) {
        uint32_t start = 0, end = 0, sum = 0;
        if (hex)
            ReadHexFile(name, kBase, dest, start, end, sum);
        else
            ReadS19File(name, kBase, dest, start, end, sum);
        benchmark::DoNotOptimize(sum);
    }
    // The check runs outside the timed loop; a mismatch marks the benchmark as failed instead of
    // reporting a rate.
    if (dest != f.image) state.SkipWithError("the image read back differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kFlashImageSize);
}

void WriteImage(benchmark::State& state, bool hex) {
    BenchFiles& f = Files();
    // Separate output files, so the inputs read by ReadImage and srec_cat stay unchanged.
    const QString name = f.dir.filePath(hex ? QStringLiteral("w.hex") : QStringLiteral("w.s19"));
    for (auto _ : state) {
        if (hex)
            WriteHexFile(name, f.image, kBase, kBase, kLast);
        else
            WriteS19File(name, f.image, kBase, kBase, kLast);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFlashImageSize);
}

// srec_cat <file> -<format> -offset -base -o out.bin -binary, as one process.
void SrecCatToBinary(benchmark::State& state, bool hex) {
    // An empty result means srec_cat is not on PATH, and the benchmark is skipped.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (tool.isEmpty()) {
        state.SkipWithError("srec_cat is not installed");
        return;
    }
    BenchFiles& f = Files();
    const std::string exe = tool.toStdString();
    // The negative offset moves the addresses down by 0x08000000, so the binary starts at file
    // offset 0 like the image.
    std::vector<std::string> args = {exe,
                                     hex ? f.hex : f.s19,
                                     hex ? "-intel" : "-motorola",
                                     "-offset",
                                     "-0x08000000",
                                     "-o",
                                     f.bin,
                                     "-binary"};
    std::vector<char*> argv;
    // The args strings must outlive argv; both live until the function returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its notes on missing optional records would only clutter the report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // File descriptor 2, the child's standard error, is opened on /dev/null.
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // An iteration counts only when the spawn succeeds, waitpid returns that child and it
        // exits normally with status 0; the first failure ends the loop.
        if (posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("srec_cat failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFlashImageSize);
}

// Real time is used because srec_cat works in a child process whose CPU time this process does not
// see.
BENCHMARK_CAPTURE(ReadImage, Hex, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteImage, Hex, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SrecCatToBinary, Hex, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadImage, SRecord, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WriteImage, SRecord, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SrecCatToBinary, SRecord, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
