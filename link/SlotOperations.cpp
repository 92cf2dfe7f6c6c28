#include "link/SlotOperations.h"

#include <QColor>

#include "link/ReadStage.h"
#include "link/ResultMessages.h"
#include "platform/Gauge.h"
#include "platform/SerialPort.h"
#include "target/InfoLog.h"
#include "target/MainFormApi.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

namespace {

// Holds of each slot's time-out (TSlotTimeoutHold); nested boxes may hold it twice.
int TimeoutHolds[kSlotCount] = {};

void PaintGaugeEnd(TGauge* gauge, bool failed) {
    if (!gauge) return;
    gauge->SetForeColor(failed ? kGaugeRed : kGaugeBlue);
    gauge->SetProgress(gauge->MaxValue());
}

// Operations whose answers bring no progress: the tick moves their gauge.
bool IsSteppedByTick(uint8_t operation) {
    return operation == opErase || operation == opBlankCheck || operation == opWriteOptionBytes ||
           operation == opReadOptionBytes;
}

// A programmer whose firmware upgrade failed is half-flashed: no command may start on it
// until a new search has found it again. One whose port hung up meanwhile was forgotten
// then, with its own line.
void ForgetFailedUpgrade(uint8_t slot) {
    const TComm* comm = SlotState[slot].SlotComm;
    if (comm && comm->PortHandle() == 0) return;
    ForgetProgrammer(QStringLiteral("Firmware Upgrade Failed!"), slot);
}

// A chip memory read leaves no stage behind: a completed one has put it into the image
// already, any other end drops it.
void EndChipRead(uint8_t operation) {
    if (operation == opReadMemory) DiscardReadStage();
}

// What an ended operation took at its start does not outlive it.
void ReleaseSlotSerial(TSlotState& s) {
    s.SlotSerial = TSlotSerial{};
}

}  // namespace

void StartSlotOperation(uint16_t Ticks, uint16_t Total, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotState& s = SlotState[Slot];
    s.SlotPhase = 0;
    s.SlotBlockIndex = 0;
    s.SlotBusy = 1;
    s.SlotTimeout = Ticks != 0 ? Ticks : 500;
    s.SlotBlockCount = Total;
    if (TGauge* g = s.SlotGauge) g->Restart(Ticks != 0 ? Ticks : Total, 2);
}

void EndSlotOperation(uint8_t Failed, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotState& s = SlotState[Slot];
    const bool upgradeFailed = s.SlotOperation == opUpgrade && Failed != 0;
    EndChipRead(s.SlotOperation);
    ReleaseSlotSerial(s);
    s.SlotBusy = 0;
    s.SlotOperation = opIdentified;
    s.SlotTimeout = 0;
    PaintGaugeEnd(s.SlotGauge, Failed != 0);
    if (upgradeFailed) ForgetFailedUpgrade(Slot);
}

void StartOperationSlot1(uint16_t GaugeMax) {
    TSlotState& s = SlotState[0];
    s.SlotPhase = 0;
    s.SlotBlockIndex = 0;
    s.RxLen = 0;
    s.SlotBusy = 1;
    s.SlotBlockCount = ChipParams.ProgSizeKB;
    s.SlotTimeout = 1000;
    if (TGauge* g = s.SlotGauge) g->Restart(GaugeMax, 1);
}

void StopOperationSlot(bool Failed, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotState& s = SlotState[Slot];
    const bool upgradeFailed = s.SlotOperation == opUpgrade && Failed;
    EndChipRead(s.SlotOperation);
    ReleaseSlotSerial(s);
    s.SlotBusy = 0;
    s.SlotOperation = opIdle;
    PaintGaugeEnd(s.SlotGauge, Failed);
    if (upgradeFailed) ForgetFailedUpgrade(Slot);
}

void TickSlotTimeouts() {
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        TSlotState& s = SlotState[slot];
        if (!s.SlotBusy || TimeoutHolds[slot] > 0) continue;
        if (IsSteppedByTick(s.SlotOperation) && s.SlotGauge) {
            s.SlotGauge->SetProgress(s.SlotGauge->Progress() + 1);
        }
        // A busy slot with no ticks left times out now instead of wrapping to 65535.
        if (s.SlotTimeout != 0 && --s.SlotTimeout != 0) continue;
        const QString who =
            s.SlotOperation == opDownloadData ? QStringLiteral("编程器") : QStringLiteral("芯片");
        AddInfo(QStringLiteral("%1 %2 ：操作超时！").arg(who).arg(slot + 1));
        StopOperationSlot(true, slot);
    }
}

void HoldSlotSerial(uint8_t Slot, bool Written) {
    if (Slot >= kSlotCount) return;
    TSlotSerial& held = SlotState[Slot].SlotSerial;
    held = ProductionSettings.SlotSerial(Slot);
    held.Held = 1;
    held.Written = Written ? 1 : 0;
}

TSlotSerial SlotSerialSettings(uint8_t Slot) {
    if (Slot >= kSlotCount) return TSlotSerial{};
    if (SlotState[Slot].SlotSerial.Held) return SlotState[Slot].SlotSerial;
    return ProductionSettings.SlotSerial(Slot);
}

void UseUpSlotSerial(uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotSerial& held = SlotState[Slot].SlotSerial;
    const TSlotSerial serial = SlotSerialSettings(Slot);
    if (serial.SerialOn == 0 || held.Used) return;
    UsedSerials.Add(serial.SerialValue);
    // Without a run of a command there is no field to move on.
    if (!held.Held) return;
    held.Used = 1;
    if (TMainFormApi* form = AppContext.TavrinKVQxFRM) form->AdvanceSerialNumbers(Slot, held);
}

TSlotTimeoutHold::TSlotTimeoutHold(uint8_t Slot) : slot_(Slot) {
    if (slot_ < kSlotCount) ++TimeoutHolds[slot_];
}

TSlotTimeoutHold::~TSlotTimeoutHold() {
    if (slot_ < kSlotCount) --TimeoutHolds[slot_];
}
