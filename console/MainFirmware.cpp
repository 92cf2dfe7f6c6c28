#include <QFileInfo>
#include <QTabWidget>

#include "console/MainWindow.h"
#include "link/CommandPackets.h"
#include "link/FirmwareUpgrade.h"
#include "platform/Dialogs.h"
#include "platform/SerialPort.h"
#include "target/SharedRecords.h"

namespace {
const QString kNoDeviceText = QStringLiteral("No Device is Connected!");
}  // namespace

void TTavrinKVQxFRM::DoFirmwareUpgrade1Click() {
    const QString name = QString::fromLatin1(kFwFileName);
    const QString path = AppContext.AppPath + name;
    if (!QFileInfo(path).isFile()) {
        FirmwareFile.FirmwareFileOk = 0;
        Dialogs::Message(FirmwareNotFoundMessage());
        return;
    }
    LoadFirmwareFile(path);
    if (FirmwareFile.FirmwareFileOk == 0) {
        Dialogs::Message(FirmwareNotGoodMessage());
        return;
    }
    // Every slot with an open port, identified or not: a programmer that still runs an
    // older firmware may not have identified itself. A slot without a port has nothing to
    // upgrade.
    int started = 0;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        const TComm* comm = SlotState[slot].SlotComm;
        if (!comm || comm->PortHandle() == 0) continue;
        SlotState[slot].RxLen = 0;
        StartFirmwareUpgrade(slot);
        ++started;
    }
    if (started == 0) Dialogs::Message(kNoDeviceText);
}

void TTavrinKVQxFRM::RestProgrammer1Click() {
    ViewPageCtrl->setCurrentWidget(ChipSett);
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        const TSlotState& s = SlotState[slot];
        if (s.SlotBusy != 0 || s.SlotConnected == 0) continue;
        AddInfo(QStringLiteral("Reset Programmer %1.").arg(slot + 1));
        SendResetProgrammer(slot);
    }
}
