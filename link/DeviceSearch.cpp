#include "link/DeviceSearch.h"

#include <QLabel>
#include <QString>
#include <cstring>

#include "link/FirmwareUpgrade.h"
#include "link/FrameCodec.h"
#include "link/ResultMessages.h"
#include "platform/Gauge.h"
#include "platform/SerialPort.h"
#include "target/MainFormApi.h"
#include "target/SharedRecords.h"

namespace {

// Edition names at the start of a programmer's device name.
const char kThisEdition[] = "Tavrin410KVQ";
const char kSiblingEdition[] = "Tavrin410QL";

constexpr int kMaxNameChars = static_cast<int>(sizeof(TDeviceNameBuf)) - 1;

static_assert(5 + kFrameTrailerLength == kIdentifyRequestLength);

TDeviceNameBuf ExpectedName(const char* edition) {
    TDeviceNameBuf name{};
    std::strncpy(name.data(), edition, kMaxNameChars);
    return name;
}

// A byte below 0x20 or from 0x80 up ends the received name.
bool IsNameChar(uint8_t c) {
    return c >= 0x20 && c < 0x80;
}

void ShowInInfoPanel(const QString& text) {
    if (!AppContext.TavrinKVQxFRM) return;
    if (QLabel* panel = AppContext.TavrinKVQxFRM->InfoPanelLabel()) panel->setText(text);
}

// A programmer that needs new firmware is upgraded; without a good file it stays
// unidentified, and the operator is told why.
void UpgradeOrTell(const QString& name, uint8_t slot) {
    if (FirmwareFile.FirmwareFileOk == 0) {
        AddSlotInfo(FirmwareNeededLine(name), slot);
        return;
    }
    StartFirmwareUpgrade(slot);
}

// A programmer of this edition: identified, or upgraded first when its firmware is older.
void AcceptThisEdition(const QByteArray& name, uint8_t slot) {
    const QString text = QString::fromLatin1(name);
    AddSlotInfo(QStringLiteral("找到设备 ：%1!").arg(text), slot);
    if (CompareFwVersion(name) == kFwUpgradeNeeded) {
        UpgradeOrTell(text, slot);
        return;
    }
    TSlotState& s = SlotState[slot];
    s.SlotOperation = opIdentified;
    s.SlotConnected = 1;
    if (s.SlotGauge) s.SlotGauge->setEnabled(true);
    ShowInInfoPanel(text);
}

void ReportNotFound(uint8_t slot) {
    const QString text = QStringLiteral("未找到设备!");
    SlotState[slot].SlotConnected = 0;
    ShowInInfoPanel(text);
    AddSlotInfo(text, slot);
}

}  // namespace

void SendIdentifyRequest(uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    uint8_t* request = SlotBuffers[Slot].TxEncBuf.data();
    request[0] = kFrameDelimiter;
    std::memcpy(request + 1, IdentifyMarker, sizeof IdentifyMarker);
    request[4] = kFrameDelimiter;
    std::memset(request + 5, 0xFF, kFrameTrailerLength);
    if (TComm* comm = SlotState[Slot].SlotComm)
        comm->WritePortData(request, kIdentifyRequestLength);
}

int CheckDeviceName(const uint8_t* Packet, uint16_t PacketLen, TDeviceNameBuf& Name,
                    uint8_t Offset) {
    if (PacketLen < 4 || std::memcmp(Packet, IdentifyMarker, sizeof IdentifyMarker) != 0) {
        return ResNotIdentified;
    }
    const int n = Packet[3];
    // The name takes n + 1 bytes from Offset; an answer that ends before is refused
    // rather than read beyond its end.
    if (n == 0 || PacketLen < Offset + n + 1) return ResNotIdentified;

    TDeviceNameBuf received{};
    for (int i = 0; i <= n && i < kMaxNameChars && IsNameChar(Packet[Offset + i]); ++i) {
        received[i] = static_cast<char>(Packet[Offset + i]);
    }
    for (int i = 0; i < kMaxNameChars && Name[i] != 0; ++i) {
        const int difference = static_cast<uint8_t>(received[i]) - static_cast<uint8_t>(Name[i]);
        if (difference != 0) return difference;
    }
    Name = received;
    return 0;
}

uint8_t CompareFwVersion(const QByteArray& Name) {
    const qsizetype at = Name.indexOf(" V");
    const QByteArray version = at < 0 ? QByteArray() : Name.mid(at + 1, kMaxDeviceVersionLength);
    const auto& file = FirmwareFile.FwVersion;
    const size_t fileLength = ::strnlen(file.data(), file.size());
    // A name without a version sorts below every file version.
    if (version.isEmpty()) return fileLength > 0 ? kFwUpgradeNeeded : 0;
    // Compared over the device's own version only: V1.2 equals a file's V1.20.
    for (qsizetype i = 0; i < version.size(); ++i) {
        const uint8_t mine = static_cast<uint8_t>(version[i]);
        const uint8_t theirs = static_cast<size_t>(i) < fileLength
                                   ? static_cast<uint8_t>(file[static_cast<size_t>(i)])
                                   : 0;
        if (mine != theirs) return mine < theirs ? kFwUpgradeNeeded : 0;
    }
    return 0;
}

void HandleIdentifyAnswer(uint16_t FrameLen, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotBuffers& b = SlotBuffers[Slot];
    uint16_t packetLen = 0;
    if (DecodeFrame(b.FrameBuf.data(), FrameLen, b.PacketBuf.data(), packetLen) != ResOk) return;

    TDeviceNameBuf name = ExpectedName(kThisEdition);
    if (CheckDeviceName(b.PacketBuf.data(), packetLen, name, kDeviceNameOffset) == 0) {
        AcceptThisEdition(QByteArray(name.data()), Slot);
        return;
    }
    name = ExpectedName(kSiblingEdition);
    if (CheckDeviceName(b.PacketBuf.data(), packetLen, name, kDeviceNameOffset) == 0) {
        UpgradeOrTell(QString::fromLatin1(name.data()), Slot);
        return;
    }
    ReportNotFound(Slot);
}
