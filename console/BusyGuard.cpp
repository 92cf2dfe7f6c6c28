/*
 * Each check works out a busy condition from the shared slot states and passes it to Refused.
 * Refused shows the wait message only when the condition holds and returns it unchanged. The
 * slot-wide check scans every slot, while the read check looks only at slot 0's running read.
 */
#include "console/BusyGuard.h"

#include <QString>

#include "platform/Dialogs.h"
#include "target/SharedRecords.h"

namespace {

const QString kBusyText = QStringLiteral("编程器正在工作，请等待操作完成！");

bool Refused(bool busy) {
    if (busy) Dialogs::Information(kBusyText);
    return busy;
}

// The image that programmer 1 is reading into, as a flag; 0 when it reads none.
uint8_t ReadRunning() {
    const TSlotState& s = SlotState[0];
    if (s.SlotBusy == 0) return 0;
    if (s.SlotOperation == opReadMemory) return kFlashRead;
    if (s.SlotOperation == opReadOtp) return kOtpRead;
    return 0;
}

}  // namespace

bool RefusedWhileBusy() {
    bool busy = false;
    for (int slot = 0; slot < kSlotCount; ++slot) busy = busy || SlotState[slot].SlotBusy != 0;
    return Refused(busy);
}

bool RefusedWhileSlotBusy(uint8_t Slot) {
    return Refused(SlotState[Slot].SlotBusy != 0);
}

bool RefusedWhileReading(uint8_t Reads) {
    return Refused((ReadRunning() & Reads) != 0);
}
