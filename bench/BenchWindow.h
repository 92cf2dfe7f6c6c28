#pragma once
// What the end-to-end benchmarks share: the real main window offscreen with simulated
// programmers in the same process, found by the program's own device search, a chip chosen
// as in the chip dialog and an Intel HEX image file opened as the operator opens it.
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "console/MainWindow.h"
#include "platform/ProgramFolder.h"
#include "target/ChipDialog.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"
#include "tools/kvqsim/KvqSim.h"

namespace bench {

inline bool AnyBusy() {
    for (int s = 0; s < kSlotCount; ++s) {
        if (SlotState[s].SlotBusy) return true;
    }
    return false;
}

// Runs events until every started operation has ended or the time is up.
inline bool RunUntilIdle(int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (AnyBusy() && std::chrono::steady_clock::now() < end);
    return !AnyBusy();
}

inline QByteArray HexRecord(uint8_t type, uint16_t addr, const uint8_t* data, int n) {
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

// Writes "image.hex" into the folder: the given number of pattern bytes from address 0.
inline QString WriteImageFile(const QString& folder, uint32_t bytes) {
    QByteArray text;
    std::vector<uint8_t> image(bytes);
    for (uint32_t i = 0; i < bytes; ++i) image[i] = uint8_t(i * 29 + (i >> 11) + 1);
    for (uint32_t at = 0; at < bytes; at += 16) {
        if (at % 0x10000 == 0) {
            const uint8_t upper[2] = {uint8_t(at >> 24), uint8_t(at >> 16)};
            text += HexRecord(4, 0, upper, 2);
        }
        text += HexRecord(0, uint16_t(at), image.data() + at, int(std::min(16u, bytes - at)));
    }
    text += ":00000001FF\r\n";
    const QString path = folder + QStringLiteral("image.hex");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write(text);
    return path;
}

// The main window with the dialogs that start-up creates, its program folder the given one
// (with "ConfigTvk.ini" naming the simulated ports), shown, exposed and started up; the
// programmers have answered the device search when Connected() holds.
class TBenchWindow {
  public:
    TBenchWindow(const QString& folder, int ports) : ports_(ports) {
        SetProgramFolder(folder);
        form = std::make_unique<TTavrinKVQxFRM>();
        CreateProgramDialogs(*form);
        form->resize(1366, 768);
        form->show();
        // Painting as on a screen: start up only once the window can be drawn.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(form->windowHandle() && form->windowHandle()->isExposed()) &&
               std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        form->FormShow();
    }
    ~TBenchWindow() {
        form.reset();
        ForgetProgramDialogs();
        SetProgramFolder(QString());
    }
    TBenchWindow(const TBenchWindow&) = delete;
    TBenchWindow& operator=(const TBenchWindow&) = delete;

    // Runs events until every programmer has answered the device search, at most 10 s.
    bool WaitConnected() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && !Connected()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return Connected();
    }

    bool Connected() const {
        return std::all_of(SlotState.begin(), SlotState.begin() + ports_,
                           [](const TSlotState& s) { return s.SlotConnected != 0; });
    }

    // The chip as the operator confirms it in the chip dialog: series row, model, OK.
    void ChooseChip(int series, const QString& model) {
        THC32xChipSelFm& chips = *HC32xChipSelFm;
        chips.FormShow();
        chips.ListBoxSeries->setCurrentRow(series);
        chips.ListBoxChips->setCurrentItem(
            chips.ListBoxChips->findItems(model, Qt::MatchExactly).value(0));
        chips.BitBtnOKClick();
        form->MCUNameEdit->setText(ChipParams.ChipName);
    }

    std::unique_ptr<TTavrinKVQxFRM> form;

  private:
    int ports_;
};

}  // namespace bench
