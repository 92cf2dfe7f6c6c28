// Port list refresh and device search.
#include <QComboBox>
#include <QStringList>
#include <chrono>
#include <thread>

#include "console/BusyGuard.h"
#include "console/MainWindow.h"
#include "link/DeviceSearch.h"
#include "link/PortList.h"
#include "platform/Errors.h"
#include "platform/Gauge.h"
#include "platform/SerialPort.h"
#include "target/SharedRecords.h"

namespace {

// Time a programmer gets after its port opened before the identify request.
constexpr std::chrono::milliseconds kOpenSettleTime{50};

// Frees a slot before the list is built again: nothing held, gauge cleared, port closed.
// A slot without an open port has no programmer until a search finds one on it.
void ReleaseSlot(TSlotState& slot) {
    slot.RxLen = 0;
    slot.SlotConnected = 0;
    slot.SlotBusy = 0;
    if (TGauge* gauge = slot.SlotGauge) {
        gauge->setEnabled(false);
        gauge->SetProgress(0);
        gauge->SetForeColor(kGaugeBlue);
    }
    if (TComm* comm = slot.SlotComm; comm && comm->PortHandle() != 0) comm->ClosePort();
}

}  // namespace

// Both commands close the ports: a programmer at work would be cut off in the middle of
// its operation, so they wait until every programmer is done.
void TTavrinKVQxFRM::FreshBtnClick() {
    if (RefusedWhileBusy()) return;
    ComboBoxCOM->clear();
    for (int s = 0; s < kSlotCount; ++s) ReleaseSlot(SlotState[s]);
    ListComPorts(ComboBoxCOM);
}

// A port that cannot be opened leaves its slot without a programmer; the later entries
// are still opened and searched, and the open errors are shown once the search is done.
void TTavrinKVQxFRM::BitBtnFindDevClick() {
    if (RefusedWhileBusy()) return;
    ComboBoxCOM->clear();
    for (int s = 0; s < kSlotCount; ++s) ReleaseSlot(SlotState[s]);
    ListComPorts(ComboBoxCOM);
    QStringList openErrors;
    for (int k = 0; k < kSlotCount && k < ComboBoxCOM->count(); ++k) {
        AddInfo(QStringLiteral("查找设备%1............").arg(k + 1));
        TSlotState& slot = SlotState[k];
        slot.SlotPortName = ComboBoxCOM->itemText(k);
        TComm* comm = slot.SlotComm;
        if (!comm) continue;
        comm->CommName = slot.SlotPortName;
        try {
            comm->OpenPort();
        } catch (const ECommsError& e) {
            openErrors << e.Message();
            continue;
        }
        // Blocks without handling events: the answers are taken once the search is done.
        std::this_thread::sleep_for(kOpenSettleTime);
        if (comm->PortHandle() != 0) SendIdentifyRequest(static_cast<uint8_t>(k));
    }
    if (!openErrors.isEmpty()) throw ECommsError(openErrors.join(QLatin1Char('\n')));
}
