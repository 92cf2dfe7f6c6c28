/*
 * Holds the one instance of each shared record. ResetSharedRecords rebuilds them from their
 * defaults and zero-fills the large arrays in place, and AppFolder prefers AppContext.AppPath over
 * the program file's folder.
 */
#include "target/SharedRecords.h"

#include <algorithm>

#include "platform/ProgramFolder.h"
#include "target/LoadedBytes.h"
#include "target/LogOverflow.h"
#include "target/SerialPlacement.h"
#include "target/UsedSerials.h"

TChipParams ChipParams;
TCtrlSettings CtrlSettings;
TProductionSettings ProductionSettings;
TTargetImages TargetImages;
TImageRanges ImageRanges;
TImageChecksums ImageChecksums;
TResultCounters ResultCounters;
TAppContext AppContext;
TProjectInfo ProjectInfo;
TReadRequest ReadRequest;
std::array<TSlotState, kSlotArraySize> SlotState;
std::array<TSlotBuffers, kSlotArraySize> SlotBuffers;
TFirmwareFile FirmwareFile;

namespace {

// Zeroes the image and buffer arrays where they lie, not by assigning a whole new record.
template <class A>
void Zero(A& a) {
    std::fill(a.begin(), a.end(), 0);
}

}  // namespace

void ResetSharedRecords(bool clearRefs) {
    ChipParams = TChipParams{};
    CtrlSettings = TCtrlSettings{};
    ProductionSettings = TProductionSettings{};
    Zero(TargetImages.FlashImage);
    Zero(TargetImages.DataAreaImage);
    Zero(TargetImages.OptionBytes);
    Zero(TargetImages.CfgBlock);
    TargetImages.ImageLoaded = 0;
    ImageRanges = TImageRanges{};
    ImageChecksums = TImageChecksums{};
    ResultCounters = TResultCounters{};
    UsedSerials.Clear();
    // The images were zeroed above, so the serial record is dropped without Withdraw giving bytes
    // back.
    SerialInImage = TSerialInImage{};
    LoadedBytes = TLoadedBytes{};
    ProjectInfo = TProjectInfo{};
    ReadRequest = TReadRequest{};
    // Covers all five elements, one more than the four programmer slots.
    for (int s = 0; s < kSlotArraySize; ++s) {
        // The gauge and port are read before the reset so that, without clearRefs, they survive
        // it.
        TGauge* gauge = SlotState[s].SlotGauge;
        TComm* comm = SlotState[s].SlotComm;
        SlotState[s] = TSlotState{};
        if (!clearRefs) {
            SlotState[s].SlotGauge = gauge;
            SlotState[s].SlotComm = comm;
        }
        Zero(SlotBuffers[s].PacketBuf);
        Zero(SlotBuffers[s].TxEncBuf);
        Zero(SlotBuffers[s].FrameBuf);
        Zero(SlotBuffers[s].RxBuf);
    }
    Zero(FirmwareFile.FwVersion);
    Zero(FirmwareFile.FwFileBuf);
    FirmwareFile.FwDataSize = 0;
    FirmwareFile.FwEndAddr = 0;
    FirmwareFile.FwBaseAddr = 0;
    FirmwareFile.FirmwareFileOk = 0;
    ResetLogOverflow();
    // Only clearRefs drops the program folder, log and main-window references.
    if (clearRefs) AppContext = TAppContext{};
}

QString AppFolder() {
    return AppContext.AppPath.isEmpty() ? ProgramFolder() : AppContext.AppPath;
}
