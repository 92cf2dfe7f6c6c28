#pragma once
// The process-wide records that the three subsystems share. One instance of each for
// the whole run, read and written directly on the user-interface thread.
#include <QString>
#include <array>
#include <cstdint>

class TMemo;
class TGauge;
class TComm;
class TMainFormApi;

// ---- chosen chip model ---------------------------------------------------------------
struct TChipParams {
    QString ChipName;
    uint8_t ProgTypeCode = 0;
    uint8_t ChipSeriesCode = 0;
    uint8_t ChipModelIndex = 0;
    uint8_t DevKind = 0;
    uint8_t ChipGroupCode = 0;
    uint8_t CtrlFlags3 = 0;
    uint8_t ChipFlags = 0;
    uint16_t FlashSizeKB = 0;
    uint16_t ProgSizeKB = 0;
    uint16_t DataAreaSize = 0;
    uint16_t ChipWordA = 0;
    uint16_t ChipWordB = 0;
    uint8_t ChipSelected = 0;
    uint8_t ChipHasOtp = 0;  // 0 or 0x80: test for non-zero
    uint32_t OptFileAddr = 0;
    uint32_t FlashStartAddr = 0;
    uint32_t DataAreaStartAddr = 0;
    uint32_t DataAreaEndAddr = 0;
};

// ---- the operator's programming options ----------------------------------------------
struct TCtrlSettings {
    uint8_t BslBaudIndex = 0;
    uint8_t ProtectFlags = 0;
    uint8_t CtrlFlags1 = 0;
    uint8_t CtrlFlags2 = 0;
    uint8_t PowerOnDelay = 0;   // 10 ms units
    uint8_t PowerOffDelay = 0;  // 10 ms units
    uint8_t OutputFlags = 0;
    uint8_t BlankCheckFlags = 0;
    uint8_t AutoDetectOn = 0;
    uint16_t RunTime = 0;       // 10 ms units
    uint16_t ChipInDelay = 0;   // 30 ms units
    uint16_t ChipOutDelay = 0;  // 30 ms units
    uint8_t ReadProtectEnabled = 0;
};

// ---- serial numbers and the count limit ----------------------------------------------
constexpr uint8_t kFlagOn = 0x0F;   // CountLimitOn, SerialOn: switched on
constexpr uint8_t kSerialSize = 4;  // a serial number is four bytes

// The serial-number settings of one programmer: those an operation running on its slot
// started with (Held), or those standing now.
struct TSlotSerial {
    uint8_t Held = 0;     // taken at the operation's start; 0: none taken
    uint8_t Written = 0;  // the operation puts the number into chips or the programmer
    uint8_t SerialOn = 0;
    uint32_t SerialAddr = 0;
    uint32_t SerialValue = 0;  // the slot's own number
    uint16_t SerialStep = 0;
    uint8_t Used = 0;  // the program block that carries the number has gone out
    // Bit k: byte k of the number went out in a program block of the run, as SentBytes[k]
    // at image index SentAt[k]; the run's verify compares the chip with those.
    uint8_t Sent = 0;
    std::array<uint8_t, kSerialSize> SentBytes{};
    std::array<uint32_t, kSerialSize> SentAt{};
};

struct TProductionSettings {
    uint8_t SerialViewFlags = 0;
    uint8_t CountLimitOn = 0;
    uint32_t CountLimit = 0;
    uint8_t SerialOn = 0;
    uint8_t SerialSize = 0;
    uint16_t SerialStep = 0;
    uint32_t SerialAddr = 0;
    std::array<uint32_t, 5> SerialValue{};  // [1] to [4] are used

    // Programmer Slot + 1 (slot 0..3) writes its own number, SerialValue[Slot + 1].
    uint32_t& SlotSerialValue(uint8_t Slot) { return SerialValue.at(Slot + 1u); }
    uint32_t SlotSerialValue(uint8_t Slot) const { return SerialValue.at(Slot + 1u); }
    // The settings standing now, with programmer Slot + 1's own number.
    TSlotSerial SlotSerial(uint8_t Slot) const {
        return TSlotSerial{.Held = 0,
                           .Written = 0,
                           .SerialOn = SerialOn,
                           .SerialAddr = SerialAddr,
                           .SerialValue = SlotSerialValue(Slot),
                           .SerialStep = SerialStep,
                           .Used = 0};
    }
};

// ---- memory images --------------------------------------------------------------------
constexpr uint32_t kFlashImageSize = 0x400000;  // 4 MiB
constexpr uint32_t kDataAreaImageSize = 4096;
constexpr uint32_t kOptionBytesSize = 256;
constexpr uint32_t kOptionBytesUsed = 128;  // the option bytes a chip has
constexpr uint32_t kCfgBlockSize = 4096;

struct TTargetImages {
    std::array<uint8_t, kFlashImageSize> FlashImage{};
    std::array<uint8_t, kDataAreaImageSize> DataAreaImage{};
    std::array<uint8_t, kOptionBytesSize> OptionBytes{};
    std::array<uint8_t, kCfgBlockSize> CfgBlock{};
    uint8_t ImageLoaded = 0;
};

struct TImageRanges {
    uint32_t ValidEndAddr = 0;
    uint32_t ImageStartAddr = 0;
    uint32_t ImageEndAddr = 0;
    uint32_t FileStartAddr = 0;
    uint32_t FileEndAddr = 0;
    uint32_t BinLoadOffset = 0;
    uint32_t OtpStartAddr = 0;
};

struct TImageChecksums {
    uint16_t FlashCrc = 0;
    uint16_t FlashSum16 = 0;
    uint16_t OtpCrc = 0;
    uint16_t OtpSum16 = 0;
    uint16_t OptSum = 0;
    uint16_t OptSumInv = 0;
    uint32_t ImageChecksum = 0;
    uint32_t FileChecksum = 0;
    // The image indexes that FlashCrc and FlashSum16 were last taken over (none while
    // First > Last), and whether the sum is in its negated form.
    uint32_t FlashSumFirst = 1;
    uint32_t FlashSumLast = 0;
    uint8_t FlashSumNegated = 0;
};

struct TResultCounters {
    uint32_t TotalOkCount = 0;
    uint32_t TotalNgCount = 0;
    uint32_t LogSaveCounter = 0;
    uint32_t OnlineCounter = 0;
};

// ---- application-wide references ------------------------------------------------------
struct TAppContext {
    QString AppPath;                        // program folder, ending in '/'
    TMemo* LogMemo = nullptr;               // the information log
    TMainFormApi* TavrinKVQxFRM = nullptr;  // the main window, as the other subsystems see it
};

struct TProjectInfo {
    QString ObjFileName;
};

struct TReadRequest {
    uint32_t ReadAddr = 0;
    uint16_t ReadLength = 0;  // 0: no read asked for yet
};

// ---- per-programmer slots ---------------------------------------------------------------
constexpr int kSlotCount = 4;        // slots 0..3, programmers 1..4
constexpr int kSlotArraySize = 5;    // declared with five elements
constexpr int kSlotBufSize = 16384;  // holds the largest escaped frame and a full receive chunk

// Operation codes of a slot.
constexpr uint8_t opDownloadData = 0;
constexpr uint8_t opErase = 3;
constexpr uint8_t opBlankCheck = 5;
constexpr uint8_t opProgram = 7;
constexpr uint8_t opVerify = 9;
constexpr uint8_t opReadMemory = 13;
constexpr uint8_t opWriteOptionBytes = 19;
constexpr uint8_t opReadOptionBytes = 21;
constexpr uint8_t opReadChipId = 22;
constexpr uint8_t opWriteOtp = 25;
constexpr uint8_t opReadOtp = 27;
constexpr uint8_t opDownload = 32;
constexpr uint8_t opReadAddress = 37;
constexpr uint8_t opIdle = 48;
constexpr uint8_t opUpgrade = 160;
constexpr uint8_t opIdentified = 240;

struct TSlotState {
    uint16_t RxLen = 0;
    uint16_t SlotTimeout = 0;  // 10 ms ticks left
    QString SlotPortName;
    uint8_t SlotOperation = 0;
    uint8_t SlotPhase = 0;
    uint16_t SlotBlockCount = 0;
    uint16_t SlotBlockIndex = 0;
    TGauge* SlotGauge = nullptr;
    TComm* SlotComm = nullptr;
    uint8_t SlotConnected = 0;
    uint8_t SlotAutoRun = 0;
    uint8_t SlotBusy = 0;
    uint32_t SlotNgCount = 0;
    uint32_t SlotOkCount = 0;
    TSlotSerial SlotSerial;
    // The serial number that the programmer reported for the chip it works on, kept for
    // the report of that chip's end.
    uint8_t SlotSerialReported = 0;
    uint32_t SlotReportedSerial = 0;
};

struct TSlotBuffers {
    std::array<uint8_t, kSlotBufSize> PacketBuf{};  // packet being built; the decoded answer
    std::array<uint8_t, kSlotBufSize> TxEncBuf{};   // escaped frame handed to the port
    std::array<uint8_t, kSlotBufSize> FrameBuf{};   // one received frame
    std::array<uint8_t, kSlotBufSize> RxBuf{};      // received bytes not yet cut into frames
};

// ---- programmer firmware file -------------------------------------------------------------
constexpr uint32_t kFwFileBufSize = 65536;

struct TFirmwareFile {
    std::array<char, 32> FwVersion{};
    std::array<uint8_t, kFwFileBufSize> FwFileBuf{};
    uint16_t FwDataSize = 0;
    uint16_t FwEndAddr = 0;
    uint16_t FwBaseAddr = 0;
    uint8_t FirmwareFileOk = 0;
};

extern TChipParams ChipParams;
extern TCtrlSettings CtrlSettings;
extern TProductionSettings ProductionSettings;
extern TTargetImages TargetImages;
extern TImageRanges ImageRanges;
extern TImageChecksums ImageChecksums;
extern TResultCounters ResultCounters;
extern TAppContext AppContext;
extern TProjectInfo ProjectInfo;
extern TReadRequest ReadRequest;
extern std::array<TSlotState, kSlotArraySize> SlotState;
extern std::array<TSlotBuffers, kSlotArraySize> SlotBuffers;
extern TFirmwareFile FirmwareFile;

// Returns every record to its program-start state (zero, texts empty); the references
// of AppContext and the slots' gauges and ports are kept unless clearRefs is set.
void ResetSharedRecords(bool clearRefs = false);
// The program folder where side files lie: AppContext.AppPath, or before start-up set it
// the program file's folder.
QString AppFolder();
