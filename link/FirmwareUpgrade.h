#pragma once
// Programmer firmware file and firmware upgrade. The file "TavrinKVQ.KBN" beside the
// program is loaded into FirmwareFile; an upgrade sends its plain image to one slot's
// programmer in blocks of 1024 firmware address units (2048 image bytes), one block per
// answer, and then tells the programmer to reset.
//
// The constants below are shared with the programmers' firmware and with the tool that
// makes firmware files (tools/fwbuild); the simulator uses them too.
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

#include "target/SharedRecords.h"

constexpr char kFwFileName[] = "TavrinKVQ.KBN";
// The box shown when the firmware file is not beside the program.
inline QString FirmwareNotFoundMessage() {
    return QStringLiteral("文件\"%1\"没有找到，请确认！").arg(QString::fromLatin1(kFwFileName));
}
// The start-up log line and the upgrade command's box when the file is there but not good
// (wrong tag, wrong sum, a size the buffer cannot hold): no programmer can be upgraded.
inline QString FirmwareNotGoodLine() {
    return QStringLiteral(
               "File of \"%1\" is not good: programmers of another version cannot be "
               "upgraded!")
        .arg(QString::fromLatin1(kFwFileName));
}
// The log line of a slot whose programmer needs new firmware while no good file is loaded:
// it stays unidentified, and the upgrade command is what reloads the file and upgrades it.
inline QString FirmwareNeededLine(const QString& DeviceName) {
    // In one pass, so that a "%2" in the device name stays as it is.
    return QStringLiteral(
               "%1 需要升级固件，固件文件\"%2\"无效或没有找到：更换该文件之前无法使用此编程器！")
        .arg(DeviceName, QString::fromLatin1(kFwFileName));
}
inline QString FirmwareNotGoodMessage() {
    return QStringLiteral("文件\"%1\"不是有效的编程器固件文件，无法升级编程器，请确认！")
        .arg(QString::fromLatin1(kFwFileName));
}

// ---- file layout ------------------------------------------------------------------------
// Every byte of the tag is stored xor FwTagMask (a zero byte stays zero).
constexpr uint8_t FwTagMask = 0x2D;
constexpr std::string_view kFwTag = "TV2xFmWr";

constexpr uint32_t kFwTagOffset = 0;
constexpr uint32_t kFwFreeOffset = 8;  // two bytes, neither read nor summed
constexpr uint32_t kFwVersionOffset = 10;
constexpr uint16_t kFwVersionLength = 22;
constexpr uint32_t kFwHeaderKeyOffset = 32;  // the following words are stored xor this key
constexpr uint32_t kFwEndAddrOffset = 34;
constexpr uint32_t kFwHeaderWord1Offset = 36;
constexpr uint32_t kFwHeaderWord2Offset = 38;
constexpr uint32_t kFwDataSizeOffset = 40;
constexpr uint32_t kFwDescriptionOffset = 42;
constexpr uint16_t kFwDescriptionLength = 64;
constexpr uint32_t kFwKeyTableOffset = 106;
constexpr uint16_t kFwKeyTableLength = 3240;
constexpr uint32_t kFwImageOffset = 3346;
constexpr uint16_t kFwTrailerLength = 838;
constexpr uint32_t kFwSumLength = 4;
constexpr uint32_t kFwKeyAreaSize = 4096;  // key table, then zeros

// First firmware address of an upgrade, and the highest end address whose blocks the
// 64 KiB file buffer holds (one address unit is two image bytes).
constexpr uint16_t kFwBaseAddr = 0x2000;
constexpr uint16_t kFwMaxEndAddr = 0xA000;

// Length of the scrambled image: the data size rounded up to whole groups of 16 bytes.
constexpr uint32_t FwImageLength(uint16_t DataSize) {
    return (static_cast<uint32_t>(DataSize) + 15) / 16 * 16;
}
// Offset of the sum behind the image and the trailer, and the length of a good file.
constexpr uint32_t FwSumOffset(uint16_t DataSize) {
    return kFwImageOffset + FwImageLength(DataSize) + kFwTrailerLength;
}
constexpr uint32_t FwFileLength(uint16_t DataSize) {
    return FwSumOffset(DataSize) + kFwSumLength;
}
// The largest data size whose image, trailer and sum fit the file buffer.
constexpr uint16_t kFwMaxDataSize = 61344;
static_assert(FwFileLength(kFwMaxDataSize) <= kFwFileBufSize &&
              FwFileLength(kFwMaxDataSize + 1) > kFwFileBufSize);

// ---- upgrade ----------------------------------------------------------------------------
constexpr uint16_t kFwBlockUnits = 0x400;    // firmware address units per block
constexpr uint16_t kFwBlockPayload = 0x800;  // image bytes per block
constexpr uint16_t kFwUpgradeTimeout = 500;  // ticks of 10 ms before the first answer
constexpr uint8_t kFwBlockMarker = 0x0F;     // packet byte 5 of every block

// Block b is masked with the pair FwMaskTable[b & 0xFE], FwMaskTable[(b & 0xFE) + 1].
constexpr size_t kFwMaskTableSize = 320;
constexpr std::array<uint8_t, kFwMaskTableSize> MakeFwMaskTable() {
    std::array<uint8_t, kFwMaskTableSize> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>((0x5C + 37 * i) % 256);
    return t;
}
constexpr std::array<uint8_t, kFwMaskTableSize> FwMaskTable = MakeFwMaskTable();

// Reads the firmware file into FirmwareFile and sets FirmwareFileOk. A file with the
// wrong tag leaves the version and header values of the previous load; a file whose
// sum is wrong, whose image, trailer and sum do not fit the buffer, or whose end address
// does not lie above kFwBaseAddr or lies above kFwMaxEndAddr is not good. The caller has
// tested that the file exists.
void LoadFirmwareFile(const QString& FileName);
// Starts the upgrade on one slot; does nothing while no good firmware file is loaded.
void StartFirmwareUpgrade(uint8_t Slot);
// Builds, frames and queues the block at firmware address Addr for the slot.
bool SendFirmwareBlock(uint16_t Addr, uint8_t Slot);
// An answer of the slot's programmer during the upgrade: the next block, or the reset and
// the end of the upgrade. A code other than 0 and 6 refuses the block (an answer whose
// check word is wrong aside): the upgrade ends with that result's message, failed.
void HandleFirmwareBlockAnswer(uint8_t Code, uint8_t Slot);
