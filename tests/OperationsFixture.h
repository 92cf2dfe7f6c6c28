#pragma once
// The real main window with four simulated programmers on pseudo-terminals, found by the
// program's own device search through "ConfigTvk.ini"; a chip chosen through the chip
// dialog and an image loaded through the open command, as an operator does it.
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "ObjFileTestUtil.h"
#include "link/CommandPackets.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/ChipCatalogue.h"
#include "target/SharedRecords.h"
#include "tools/kvqsim/KvqSim.h"

class OperationsFixture : public MainFixture {
  protected:
    static constexpr int kPorts = 4;

    void SetUp() override {
        MainFixture::SetUp();
        sim = std::make_unique<TKvqSim>(kPorts);
        ASSERT_TRUE(sim->WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
        StartUp();
        ASSERT_TRUE(WaitFor(AllConnected)) << LogTexts().join(QLatin1Char('\n')).toStdString();
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
    }
    void TearDown() override {
        MainFixture::TearDown();
        sim.reset();
    }

    // Chooses a model of the catalogue in the chip dialog and confirms it.
    void ChooseChip(const QString& model) {
        const int series = SeriesOfModel(model);
        ASSERT_GE(series, 0) << model.toStdString();
        ChooseInChipDialog(series, model);
        ASSERT_EQ(ChipParams.ChipSelected, 1);
    }

    // Writes the bytes as an Intel HEX file at the flash start and opens it.
    void LoadImage(const Bytes& data, const QString& name = QStringLiteral("image.hex")) {
        const QString path = folder() + name;
        WriteFileBytes(path, HexFileOf(data, ChipParams.FlashStartAddr));
        dialogs.ChooseFile(path);
        form->FileOpenBtnClick();
        ASSERT_EQ(TargetImages.ImageLoaded, 1);
    }

    static QByteArray HexFileOf(const Bytes& data, uint32_t base) {
        QByteArray text;
        uint32_t upper = ~0u;
        for (size_t at = 0; at < data.size(); at += 16) {
            const uint32_t addr = base + static_cast<uint32_t>(at);
            if (addr >> 16 != upper) {
                upper = addr >> 16;
                text += QByteArray::fromStdString(
                            HexRecord(4, 0, {uint8_t(upper >> 8), uint8_t(upper)})) +
                        "\r\n";
            }
            const Bytes row(data.begin() + at, data.begin() + std::min(at + 16, data.size()));
            text += QByteArray::fromStdString(HexRecord(0, addr & 0xFFFF, row)) + "\r\n";
        }
        return text + ":00000001FF\r\n";
    }

    // Every programmer not in the list is taken away.
    static void OnlyProgrammers(std::initializer_list<int> slotList) {
        for (int s = 0; s < kSlotCount; ++s) {
            SlotState[s].SlotConnected =
                std::find(slotList.begin(), slotList.end(), s) != slotList.end();
        }
    }
    static bool AllConnected() {
        for (int s = 0; s < kPorts; ++s) {
            if (SlotState[s].SlotConnected == 0) return false;
        }
        return true;
    }
    static bool AnyBusy() {
        for (int s = 0; s < kSlotCount; ++s) {
            if (SlotState[s].SlotBusy) return true;
        }
        return false;
    }
    // Runs events until every started operation has ended.
    bool WaitIdle(int milliseconds = 20000) {
        return WaitFor([] { return !AnyBusy(); }, milliseconds);
    }
    // Time-outs without waiting for them: the window's timer is stopped and ticked by hand.
    void Tick(int ticks) {
        form->Timer1->stop();
        for (int i = 0; i < ticks; ++i) form->Timer1Timer();
    }

    // The log lines of programmer slot + 1, without time and slot prefix.
    QStringList SlotTexts(int slot) const {
        const QString prefix = QStringLiteral("C%1: ").arg(slot + 1);
        QStringList out;
        for (const QString& t : LogTexts()) {
            if (t.startsWith(prefix)) out << t.mid(prefix.size());
        }
        return out;
    }
    std::string Log() const { return LogTexts().join(QLatin1Char('\n')).toStdString(); }

    TGauge* Gauge(int slot) const { return form->Gauges[slot]; }
    static bool Red(const TGauge* g) { return g->ForeColor() == QColor(Qt::red); }
    static bool Full(const TGauge* g) { return g->Progress() == g->MaxValue(); }

    // The chip's flash as the simulated programmer holds it.
    Bytes ChipFlash(int slot, size_t count) const {
        const auto& f = sim->Port(slot)->Chip().Flash;
        return Bytes(f.begin(), f.begin() + std::min(count, f.size()));
    }

    std::unique_ptr<TKvqSim> sim;
};
