#include "link/FirmwareUpgrade.h"

#include <QColor>
#include <algorithm>
#include <string>

#include "link/AnswerDispatch.h"
#include "link/CommandPackets.h"
#include "link/FirmwareBytes.h"
#include "link/ResultMessages.h"
#include "link/SlotOperations.h"
#include "platform/ByteOrder.h"
#include "platform/Gauge.h"
#include "target/ObjectFiles.h"

namespace {

// The loader's own key area, so that loading never overwrites slot 0's last answer.
std::array<uint8_t, kFwKeyAreaSize> KeyArea;

// Counts the loads; an upgrade remembers the count it started with, so that a later load
// that leaves no good image in the buffer stops it instead of sending what is left there.
uint32_t LoadCount = 0;
std::array<uint32_t, kSlotCount> UpgradeLoad{};

void ReadFwHeader(const uint8_t* buf, uint32_t& sum) {
    TFirmwareFile& fw = FirmwareFile;
    const uint16_t key = ReadWordSum(buf + kFwHeaderKeyOffset, sum);
    fw.FwEndAddr = ReadWordSum(buf + kFwEndAddrOffset, sum) ^ key;
    ReadWordSum(buf + kFwHeaderWord1Offset, sum);
    ReadWordSum(buf + kFwHeaderWord2Offset, sum);
    fw.FwDataSize = ReadWordSum(buf + kFwDataSizeOffset, sum) ^ key;
}

// Replaces the front of the buffer with the plain image; the scrambled source always lies
// kFwImageOffset bytes ahead of the destination, so each group is read before it is
// overwritten.
void DescrambleImage(uint8_t* buf, uint32_t length, uint32_t& sum) {
    for (uint32_t at = 0; at < length; at += 4) {
        const uint8_t* src = buf + kFwImageOffset + at;
        uint8_t group[4];
        std::copy_n(src, 4, group);
        AddToSum(group, sum, 4);
        const uint32_t k = at % kFwKeyAreaSize;
        buf[at] = group[0] ^ KeyArea[k];
        buf[at + 1] = group[1] ^ KeyArea[k + 1];
        buf[at + 2] = group[2] ^ KeyArea[k];
        buf[at + 3] = group[3] ^ KeyArea[k + 1];
    }
}

// The blocks run from the base up to the end address: an end at or below the base would
// wrap the block count, one above the limit would lie beyond the buffer.
bool FwEndAddrUsable(uint16_t end) {
    return end > kFwBaseAddr && end <= kFwMaxEndAddr;
}

// The programmer took the block: it answered with a success code. An answer whose check
// word is wrong counts as taken too, since the programmers' loaders may answer so; every
// other code, the programmer's own status 0x23 included, is the programmer refusing the
// block.
bool BlockTaken(uint8_t code, uint8_t slot) {
    return code == ResOk || code == ResAck || (code == ResBadCheck && AnswerCheckWordWrong(slot));
}

}  // namespace

void LoadFirmwareFile(const QString& FileName) {
    TFirmwareFile& fw = FirmwareFile;
    uint8_t* buf = fw.FwFileBuf.data();
    ++LoadCount;
    fw.FwFileBuf.fill(0xFF);
    KeyArea.fill(0);
    uint32_t sum = 0;
    int32_t lastIdx = -1;
    // A file not read whole is never good: its missing bytes would be sent as firmware.
    if (!ReadBinFile(FileName, fw.FwFileBuf, lastIdx)) {
        fw.FirmwareFileOk = 0;
        return;
    }

    std::string tag;
    ReadMaskedText(buf + kFwTagOffset, sum, static_cast<uint8_t>(kFwTag.size()), FwTagMask, tag);
    if (tag != kFwTag) {
        fw.FirmwareFileOk = 0;
        return;
    }
    fw.FirmwareFileOk = 1;
    fw.FwBaseAddr = kFwBaseAddr;
    fw.FwVersion.fill(0);
    ReadFwVersion(buf + kFwVersionOffset, sum, kFwVersionLength);
    ReadFwHeader(buf, sum);
    AddToSum(buf + kFwDescriptionOffset, sum, kFwDescriptionLength);
    std::copy_n(buf + kFwKeyTableOffset, kFwKeyTableLength, KeyArea.begin());
    AddToSum(buf + kFwKeyTableOffset, sum, kFwKeyTableLength);

    // Image, trailer and sum must lie inside the buffer.
    if (fw.FwDataSize > kFwMaxDataSize) {
        fw.FirmwareFileOk = 0;
        return;
    }
    const uint32_t imageLength = FwImageLength(fw.FwDataSize);
    DescrambleImage(buf, imageLength, sum);
    AddToSum(buf + kFwImageOffset + imageLength, sum, kFwTrailerLength);
    const bool sumOk = Get32(buf + FwSumOffset(fw.FwDataSize)) == sum;
    fw.FirmwareFileOk = sumOk && FwEndAddrUsable(fw.FwEndAddr) ? 1 : 0;
}

void StartFirmwareUpgrade(uint8_t Slot) {
    if (FirmwareFile.FirmwareFileOk == 0 || Slot >= kSlotCount) return;
    TSlotState& s = SlotState[Slot];
    s.SlotConnected = 1;
    s.SlotOperation = opUpgrade;
    s.SlotBusy = 1;
    s.SlotTimeout = kFwUpgradeTimeout;
    s.SlotBlockIndex = FirmwareFile.FwBaseAddr;
    s.SlotBlockCount = static_cast<uint16_t>(
        (FirmwareFile.FwEndAddr - FirmwareFile.FwBaseAddr) / kFwBlockUnits + 1);
    UpgradeLoad[Slot] = LoadCount;
    if (TGauge* g = s.SlotGauge) g->Restart(s.SlotBlockCount, 2);
    AddSlotInfo(QStringLiteral("开始升级编程器固件......"), Slot);
    SendFirmwareBlock(s.SlotBlockIndex, Slot);
}

bool SendFirmwareBlock(uint16_t Addr, uint8_t Slot) {
    if (Slot >= kSlotCount) return false;
    const TFirmwareFile& fw = FirmwareFile;
    uint8_t* p = SlotBuffers[Slot].PacketBuf.data();
    const uint16_t units = static_cast<uint16_t>(Addr - fw.FwBaseAddr);
    const uint8_t block = static_cast<uint8_t>(units / kFwBlockUnits);
    p[0] = CmdFirmwareBlock;
    Put16(p, 1, Addr);
    p[3] = block;
    p[4] = static_cast<uint8_t>(SlotState[Slot].SlotBlockCount);
    p[5] = kFwBlockMarker;
    Put16(p, 6, kFwBlockPayload);

    const uint8_t m0 = FwMaskTable[block & 0xFE];
    const uint8_t m1 = FwMaskTable[(block & 0xFE) + 1];
    const uint16_t from = static_cast<uint16_t>(2 * units);
    uint8_t* payload = p + kPacketHeaderSize;
    for (uint16_t i = 0; i < kFwBlockPayload; i += 4) {
        // A 16-bit index stays inside the 64 KiB buffer whatever the address.
        const auto at = [&](uint16_t j) {
            return fw.FwFileBuf[static_cast<uint16_t>(from + i + j)];
        };
        payload[i] = at(0) ^ m0;
        payload[i + 1] = at(1) ^ m1;
        payload[i + 2] = at(2) ^ m0;
        payload[i + 3] = m1;  // the image's fourth byte is not sent
    }
    return FinishPacket(kFwBlockPayload, Slot);
}

void HandleFirmwareBlockAnswer(uint8_t Code, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotState& s = SlotState[Slot];
    if (!BlockTaken(Code, Slot)) {
        // A refused block leaves broken firmware: no reset, and the failed end of the
        // upgrade forgets the programmer.
        ShowResult(Code, Slot);
        return;
    }
    if (UpgradeLoad[Slot] != LoadCount && FirmwareFile.FirmwareFileOk == 0) {
        // The buffer was loaded again meanwhile and holds no good image now.
        AddSlotInfo(QStringLiteral("Firmware file %1 is not good any more!")
                        .arg(QString::fromLatin1(kFwFileName)),
                    Slot);
        EndSlotOperation(1, Slot);
        return;
    }
    if (s.SlotGauge) s.SlotGauge->SetProgress(s.SlotGauge->Progress() + 1);
    s.SlotBlockIndex += kFwBlockUnits;
    if (s.SlotBlockIndex < FirmwareFile.FwEndAddr) {
        SendFirmwareBlock(s.SlotBlockIndex, Slot);
        return;
    }
    SendResetProgrammer(Slot);
    AddSlotInfo(QStringLiteral("Firmware Upgrade Completed!"), Slot);
    EndSlotOperation(0, Slot);
}
