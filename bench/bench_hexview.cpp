// The flash view over 1 MiB of image: the fill, the fill with its first paint, and the
// memory the process holds before and after. The model reads the image on demand, so the
// fill must create no object per cell.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "bench/BenchSupport.h"
#include "console/HexViewModel.h"
#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kMebibyte = 0x100000;

// The main window on its "Main Flash" page, shown offscreen, with 1 MiB of image. It
// goes before the application object does.
std::unique_ptr<TTavrinKVQxFRM> form;

TTavrinKVQxFRM& Form() {
    if (!form) {
        for (uint32_t i = 0; i < kMebibyte; ++i) TargetImages.FlashImage[i] = uint8_t(i * 31 + 7);
        form = std::make_unique<TTavrinKVQxFRM>();
        form->resize(1366, 768);
        form->show();
        QCoreApplication::processEvents();  // start-up shows the log page first
        form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
        QCoreApplication::processEvents();
    }
    return *form;
}

qsizetype ViewObjects(TTavrinKVQxFRM& form) {
    return form.HexViewer->findChildren<QObject*>().size();
}

void BM_FillHexViewer1MiB(benchmark::State& state) {
    TTavrinKVQxFRM& form = Form();
    for (auto _ : state) {
        form.FillHexViewer(0, kMebibyte - 1);
        benchmark::DoNotOptimize(form.HexViewerModel->Rows());
    }
}
BENCHMARK(BM_FillHexViewer1MiB)->Unit(benchmark::kMicrosecond);

// Counts the paints of the view's viewport.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void BM_FillAndFirstPaint1MiB(benchmark::State& state) {
    TTavrinKVQxFRM& form = Form();
    form.HexViewerModel->Clear();
    QCoreApplication::processEvents();
    const double rssBefore = ResidentMiB();
    const qsizetype objectsBefore = ViewObjects(form);
    PaintCounter counter;
    form.HexViewer->viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        form.FillHexViewer(0, kMebibyte - 1);
        QCoreApplication::processEvents();  // the view's delayed layout and its paint
    }
    form.HexViewer->viewport()->removeEventFilter(&counter);
    state.counters["paints_per_fill"] = double(counter.paints) / double(state.iterations());
    state.counters["rows"] = form.HexViewerModel->Rows();
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_after_MiB"] = ResidentMiB();
    state.counters["objects_added"] = double(ViewObjects(form) - objectsBefore);
}
BENCHMARK(BM_FillAndFirstPaint1MiB)->Unit(benchmark::kMillisecond);

// The paint alone, over a view already filled and laid out.
void BM_PaintFilledView(benchmark::State& state) {
    TTavrinKVQxFRM& form = Form();
    form.FillHexViewer(0, kMebibyte - 1);
    QCoreApplication::processEvents();
    for (auto _ : state) form.HexViewer->viewport()->repaint();
}
BENCHMARK(BM_PaintFilledView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    Dialogs::Install(&dialogs);
    QTemporaryDir folder;  // start-up's "Log" folder goes here
    SetProgramFolder(folder.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    Dialogs::Install(nullptr);
    return 0;
}
