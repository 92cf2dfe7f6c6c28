#include "link/AnswerDispatch.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "link/CommandPackets.h"
#include "link/FirmwareUpgrade.h"
#include "link/FrameCodec.h"
#include "link/ReadStage.h"
#include "link/ResultMessages.h"
#include "link/SlotOperations.h"
#include "platform/Dialogs.h"
#include "platform/Gauge.h"
#include "platform/HexText.h"
#include "target/InfoLog.h"
#include "target/MainFormApi.h"
#include "target/ObjectFiles.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"

namespace {

// Blank check answers besides success.
constexpr uint8_t ResNotBlank = 0x15;
constexpr uint8_t ResNotBlankAlt = 0x95;

constexpr uint16_t kBlockStepKB = 4;   // one 4 KiB block
constexpr uint16_t kChainTicks = 500;  // erase and option bytes within the sequence
constexpr uint16_t kProgramAnswerTimeout = 1000;
constexpr uint32_t kChipIdBytes = 12;
constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kRowsPerBlock = kBlockBytes / kRowBytes;
constexpr uint32_t kMaxReadLength = 4096;

// Data bytes of the answer last decoded on each slot: its packet less header and check word.
std::array<uint32_t, kSlotCount> AnswerDataLength{};
// Whether that answer's check word was wrong.
std::array<bool, kSlotCount> AnswerCheckWordBad{};

const uint8_t* AnswerData(uint8_t Slot) {
    return SlotBuffers[Slot].PacketBuf.data() + kPacketHeaderSize;
}

bool IsAutoRun(uint8_t Slot) {
    return SlotState[Slot].SlotAutoRun != 0;
}

void Line(const char* text, uint8_t Slot) {
    AddSlotInfo(QString::fromUtf8(text), Slot);
}

TMainFormApi* MainForm() {
    return AppContext.TavrinKVQxFRM;
}

// ---- answer codes --------------------------------------------------------------------

// A status answer: true on success; any other code ends the operation with its message.
bool StatusSucceeded(uint8_t Code, uint8_t Slot) {
    if (Code == ResOk || Code == ResAck) return true;
    ShowResult(Code, Slot);
    return false;
}

// A data answer that must carry Need bytes. Any code but 0 ends the operation with its
// message; so does an answer too short to hold the data, as a faulty packet, since the
// bytes behind it in the buffer are left over from earlier packets.
bool DataReceived(uint8_t Code, uint32_t Need, uint8_t Slot) {
    if (Code == ResOk && AnswerDataLength[Slot] >= Need) return true;
    ShowResult(Code != ResOk ? Code : ResBadFrame, Slot);
    return false;
}

// ---- steps of a chain ------------------------------------------------------------------

// Moves the slot on to the next operation of a chain and sends its first packet.
void StartStep(const QString& line, uint8_t Operation, uint16_t Ticks, uint16_t Total,
               bool (*Send)(uint8_t), uint8_t Slot) {
    AddSlotInfo(line, Slot);
    SlotState[Slot].SlotOperation = Operation;
    StartSlotOperation(Ticks, Total, Slot);
    Send(Slot);
}

bool SendErase(uint8_t Slot) {
    return SendCommand(CmdChipOp, SubErase, Slot);
}

void StartEraseStep(const char* line, uint8_t Slot) {
    StartStep(QString::fromUtf8(line), opErase, kChainTicks, kChainTicks, SendErase, Slot);
}

void StartProgramStep(uint8_t Slot) {
    StartStep(QStringLiteral("开始芯片编程..."), opProgram, kChainTicks, ChipParams.ProgSizeKB,
              SendProgramBlock, Slot);
}

void StartVerifyStep(uint8_t Slot) {
    // The sequence reads twice the program size; past the valid end only the serial number
    // that the run sent is compared.
    StartStep(QStringLiteral("开始数据校验......"), opVerify, 0,
              static_cast<uint16_t>(2 * ChipParams.ProgSizeKB), SendReadBack, Slot);
}

void StartDownloadDataStep(uint8_t Slot) {
    StartStep(QStringLiteral("下载数据......"), opDownloadData, 0,
              static_cast<uint16_t>(ChipParams.ProgSizeKB + kBlockStepKB), SendDownloadStep, Slot);
}

// ---- block transfers -------------------------------------------------------------------

// Steps past the block just done, the gauge showing the next block's KiB + 1; true while
// blocks are left. Counted wide, so a block count near the top of 16 bits still ends.
bool AdvanceBlock(uint8_t Slot) {
    TSlotState& s = SlotState[Slot];
    const uint32_t next = static_cast<uint32_t>(s.SlotBlockIndex) + kBlockStepKB;
    s.SlotBlockIndex = static_cast<uint16_t>(next);
    if (s.SlotGauge) s.SlotGauge->SetProgress(static_cast<int>(next + 1));
    return next < s.SlotBlockCount;
}

// One block done: the next one goes out, or the operation's last step runs.
void NextBlockOrFinish(uint8_t Slot, bool (*Send)(uint8_t), void (*Finish)(uint8_t)) {
    if (AdvanceBlock(Slot)) {
        Send(Slot);
    } else {
        Finish(Slot);
    }
}

void ProgramDone(uint8_t Slot) {
    Line("编程操作成功!", Slot);
    if (IsAutoRun(Slot)) {
        StartVerifyStep(Slot);
        return;
    }
    EndSlotOperation(0, Slot);
}

void VerifyDone(uint8_t Slot) {
    SlotState[Slot].SlotBlockIndex = 0;
    Line("Flash数据校验成功!", Slot);
    if (!IsAutoRun(Slot)) {
        EndSlotOperation(0, Slot);
    } else if (CtrlSettings.ReadProtectEnabled) {
        StartWriteOptionBytes(Slot);
    } else {
        ReportProgrammingSuccess(Slot);
    }
}

void ReadMemoryDone(uint8_t Slot) {
    Line("Main Flash读取成功!", Slot);
    CommitReadStage();
    EndSlotOperation(0, Slot);
    TargetImages.ImageLoaded = 1;
    // The data read end where a file's would, and the save, the views and the checksums
    // cover them, not the span of an earlier load or settings collection.
    FindValidEnd();
    SpanImageToValidEnd();
    if (TMainFormApi* form = MainForm()) form->ShowLoadedImage();
}

// ---- verify ------------------------------------------------------------------------------

// Whether a byte of the number that the run sent lies in the row from RowOffset on.
bool SentInRow(const TSlotSerial& run, uint32_t RowOffset) {
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if ((run.Sent >> k & 1u) && run.SentAt[k] >= RowOffset &&
            run.SentAt[k] - RowOffset < kRowBytes) {
            return true;
        }
    }
    return false;
}

// The image indexes of the number that the verify of a run that sent none (a verify on
// its own) leaves out, placed by the settings that the run started with: it cannot know
// the chip's number. None when the bytes would cross the end of their span: no program
// puts a number there, and the bytes past that end are the chip's first ones, its code.
std::optional<TSerialIndexes> SkippedSerialBytes(const TSlotSerial& settings,
                                                 const TSlotSerial& run) {
    if (run.Sent != 0 || settings.SerialOn == 0) return std::nullopt;
    if (!SerialFitsBelow(settings.SerialAddr, kFlashImageSize)) return std::nullopt;
    return SerialIndexes(settings.SerialAddr);
}

// What the chip must hold at an image offset; none: the byte is not compared. In a run
// whose program blocks carried the number, its bytes are those sent, whatever the image
// holds there, and they are compared past the image's valid end too: the run wrote them.
std::optional<uint8_t> ExpectedChipByte(const TSlotSerial& run,
                                        const std::optional<TSerialIndexes>& skipped,
                                        uint32_t offset, bool pastValidEnd) {
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if ((run.Sent >> k & 1u) && run.SentAt[k] == offset) return run.SentBytes[k];
    }
    if (skipped && std::ranges::find(*skipped, offset) != skipped->end()) return std::nullopt;
    if (pastValidEnd) return std::nullopt;
    return TargetImages.FlashImage[offset];
}

// The last image offset up to which a verify compares the image; past it only the number
// that the run sent.
int64_t VerifyBound() {
    const int64_t bound =
        static_cast<int64_t>(ImageRanges.ValidEndAddr) - ChipParams.FlashStartAddr;
    return std::min<int64_t>(bound, kFlashImageSize - 1);
}

QString MismatchText(uint8_t Slot, uint32_t address, uint8_t image, uint8_t chip) {
    return QStringLiteral("Chip %1 ：Buffer Address %2 = %3, Chip = %4")
        .arg(Slot + 1)
        .arg(Hex0x(address, 8), Hex0x(image, 2), Hex0x(chip, 2));
}

bool VerifyRuns(uint8_t Slot) {
    return SlotState[Slot].SlotBusy != 0 && SlotState[Slot].SlotOperation == opVerify;
}

// One differing byte: logged, then the operator decides (true: go on); meanwhile the
// slot's time-out stands still.
bool AskOnMismatch(uint8_t Slot, uint32_t address, uint8_t image, uint8_t chip) {
    const QString text = MismatchText(Slot, address, image, chip);
    AddSlotInfo(text, Slot);
    const TSlotTimeoutHold hold(Slot);
    return Dialogs::YesAbort(text);
}

// ---- read at an address ------------------------------------------------------------------

uint32_t ReadAddressRows() {
    return std::min<uint32_t>(ReadRequest.ReadLength, kMaxReadLength) / kRowBytes;
}

void DumpReadAddress(uint8_t Slot) {
    const uint8_t* data = AnswerData(Slot);
    AddLogLine(QStringLiteral("> Read Address Memory Data below: "));
    for (uint32_t r = 0; r < ReadAddressRows(); ++r) {
        QString line = Hex0x(ReadRequest.ReadAddr + kRowBytes * r, 8) + QStringLiteral(" : ");
        for (uint32_t b = 0; b < kRowBytes; ++b) {
            line += HexDigits(data[kRowBytes * r + b], 2) + QLatin1Char(' ');
            if (b % 4 == 3) line += QLatin1Char(' ');
        }
        AddLogLine(line);
    }
}

// ---- dispatch ------------------------------------------------------------------------------

struct TAnswerRoute {
    uint8_t Operation;
    void (*Handler)(uint8_t Code, uint8_t Slot);
};

constexpr TAnswerRoute kAnswerRoutes[] = {
    {opDownloadData, HandleDownloadDataAnswer},
    {opErase, HandleEraseAnswer},
    {opBlankCheck, HandleBlankCheckAnswer},
    {opProgram, HandleProgramAnswer},
    {opVerify, HandleVerifyAnswer},
    {opReadMemory, HandleReadMemoryAnswer},
    {opWriteOptionBytes, HandleWriteOptionBytesAnswer},
    {opReadOptionBytes, HandleReadOptionBytesAnswer},
    {opReadChipId, HandleReadChipIdAnswer},
    {opDownload, HandleRamCodeAnswer},
    {opReadAddress, HandleReadAddressAnswer},
    {opUpgrade, HandleFirmwareBlockAnswer},
};

}  // namespace

void HandleAnswer(uint16_t FrameLen, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    TSlotBuffers& b = SlotBuffers[Slot];
    const uint16_t frameLen = static_cast<uint16_t>(std::min<size_t>(FrameLen, b.FrameBuf.size()));
    uint16_t length = 0;
    const uint8_t result = DecodeFrame(b.FrameBuf.data(), frameLen, b.PacketBuf.data(), length);
    if (result != ResOk) {
        ShowResult(result, Slot);
        return;
    }
    if (b.PacketBuf[0] == kProgressReportCommand) {
        HandleProgressReport(Slot);
        return;
    }
    const uint8_t code = CheckAnswerPacket(b.PacketBuf.data(), length);
    const uint32_t overhead = kPacketHeaderSize + kCheckWordSize;
    AnswerDataLength[Slot] = length > overhead ? length - overhead : 0;
    AnswerCheckWordBad[Slot] =
        code == ResBadCheck && !AnswerCheckWordOk(b.PacketBuf.data(), length);
    const uint8_t operation = SlotState[Slot].SlotOperation;
    for (const TAnswerRoute& route : kAnswerRoutes) {
        if (route.Operation == operation) {
            route.Handler(code, Slot);
            return;
        }
    }
    HandleProgressReport(Slot);
}

bool AnswerCheckWordWrong(uint8_t Slot) {
    return Slot < kSlotCount && AnswerCheckWordBad[Slot];
}

// ---- download -------------------------------------------------------------------------------

void HandleRamCodeAnswer(uint8_t Code, uint8_t Slot) {
    if (StatusSucceeded(Code, Slot)) StartDownloadDataStep(Slot);
}

void HandleDownloadDataAnswer(uint8_t Code, uint8_t Slot) {
    if (StatusSucceeded(Code, Slot)) AdvanceDownload(Slot);
}

void AdvanceDownload(uint8_t Slot) {
    TSlotState& s = SlotState[Slot];
    if (s.SlotPhase == 0) {
        // The record is in; the image blocks follow from KB 0.
        s.SlotPhase = 1;
        s.SlotBlockIndex = 0;
        SendDownloadStep(Slot);
        if (s.SlotGauge) s.SlotGauge->SetProgress(s.SlotBlockIndex + 1);
        return;
    }
    NextBlockOrFinish(Slot, SendDownloadStep, FinishDownload);
}

void FinishDownload(uint8_t Slot) {
    EndSlotOperation(0, Slot);
    Line("下载操作成功!", Slot);
    // Sent after the end: an answer to it arrives idle and goes to the reports.
    SendResetProgrammer(Slot);
}

// ---- blank check, erase, program ----------------------------------------------------------

void HandleBlankCheckAnswer(uint8_t Code, uint8_t Slot) {
    const bool autoRun = IsAutoRun(Slot);
    switch (Code) {
        case ResOk:
        case ResAck:
            Line("当前芯片为空!", Slot);
            if (autoRun) {
                StartProgramStep(Slot);
            } else {
                EndSlotOperation(0, Slot);
            }
            return;
        case ResNotBlank:
        case ResNotBlankAlt:
            Line("当前芯片不为空!", Slot);
            if (autoRun) {
                StartEraseStep("芯片擦除......", Slot);
            } else {
                EndSlotOperation(1, Slot);
            }
            return;
        case ResWriteProtected:
        case ResReadProtected:
            if (autoRun) {
                StartEraseStep("芯片已保护，擦除芯片...", Slot);
            } else {
                ShowResult(Code, Slot);
            }
            return;
        default:
            ShowResult(Code, Slot);
            return;
    }
}

void HandleEraseAnswer(uint8_t Code, uint8_t Slot) {
    if (!StatusSucceeded(Code, Slot)) return;
    Line("擦除芯片操作成功!", Slot);
    if (IsAutoRun(Slot)) {
        StartProgramStep(Slot);
    } else {
        EndSlotOperation(0, Slot);
    }
}

void HandleProgramAnswer(uint8_t Code, uint8_t Slot) {
    if (!StatusSucceeded(Code, Slot)) return;
    SlotState[Slot].SlotTimeout = kProgramAnswerTimeout;
    NextBlockOrFinish(Slot, SendProgramBlock, ProgramDone);
}

// ---- verify and read memory ----------------------------------------------------------------

void HandleVerifyAnswer(uint8_t Code, uint8_t Slot) {
    if (DataReceived(Code, kBlockBytes, Slot)) VerifyBlock(Slot);
}

void VerifyBlock(uint8_t Slot) {
    TSlotState& s = SlotState[Slot];
    // A mismatch dialog lets events run, and a command may then reuse the slot's packet
    // buffer: the comparison works on a copy of the block.
    std::array<uint8_t, kBlockBytes> chip;
    std::memcpy(chip.data(), AnswerData(Slot), kBlockBytes);
    const uint32_t blockOffset = static_cast<uint32_t>(s.SlotBlockIndex) * 1024;
    const int64_t bound = VerifyBound();
    const TSlotSerial run = SlotState[Slot].SlotSerial;
    const std::optional<TSerialIndexes> skipped = SkippedSerialBytes(SlotSerialSettings(Slot), run);

    bool mismatch = false;
    bool aborted = false;
    for (uint32_t r = 0; r < kRowsPerBlock && !mismatch; ++r) {
        const uint32_t rowOffset = blockOffset + kRowBytes * r;
        const bool pastValidEnd = rowOffset > bound;
        if (pastValidEnd && !SentInRow(run, rowOffset)) continue;
        for (uint32_t j = 0; j < kRowBytes && !aborted; ++j) {
            const uint32_t offset = rowOffset + j;
            const uint64_t address = static_cast<uint64_t>(ChipParams.FlashStartAddr) + offset;
            const std::optional<uint8_t> expected =
                ExpectedChipByte(run, skipped, offset, pastValidEnd);
            const uint8_t chipByte = chip[kRowBytes * r + j];
            if (!expected || chipByte == *expected) continue;
            mismatch = true;
            aborted = !AskOnMismatch(Slot, static_cast<uint32_t>(address), *expected, chipByte) ||
                      !VerifyRuns(Slot);
        }
    }
    if (!mismatch) {
        NextBlockOrFinish(Slot, SendReadBack, VerifyDone);
        return;
    }
    // The verify may have ended while the dialog was open (a line error, a hang-up), or
    // a command may have started another operation on the slot; that one is left to run.
    if (!VerifyRuns(Slot)) return;
    ShowResult(ResVerifyMismatch, Slot);
}

void HandleReadMemoryAnswer(uint8_t Code, uint8_t Slot) {
    if (DataReceived(Code, kBlockBytes, Slot)) StoreReadBlock(Slot);
}

void StoreReadBlock(uint8_t Slot) {
    const uint32_t offset = static_cast<uint32_t>(SlotState[Slot].SlotBlockIndex) * 1024;
    StoreInReadStage(offset, AnswerData(Slot), kBlockBytes);
    NextBlockOrFinish(Slot, SendReadBack, ReadMemoryDone);
}

// ---- option bytes ---------------------------------------------------------------------------

void StartWriteOptionBytes(uint8_t Slot) {
    StartStep(QStringLiteral("写Option Byte......"), opWriteOptionBytes, kChainTicks, kChainTicks,
              SendWriteOptionBytes, Slot);
}

void HandleWriteOptionBytesAnswer(uint8_t Code, uint8_t Slot) {
    if (!StatusSucceeded(Code, Slot)) return;
    Line("写Option Byte操作成功!", Slot);
    if (IsAutoRun(Slot)) {
        ReportProgrammingSuccess(Slot);
    } else {
        EndSlotOperation(0, Slot);
    }
}

void HandleReadOptionBytesAnswer(uint8_t Code, uint8_t Slot) {
    if (StatusSucceeded(Code, Slot)) EndSlotOperation(0, Slot);
}

// ---- chip ID and read at an address -----------------------------------------------------------

void HandleReadChipIdAnswer(uint8_t Code, uint8_t Slot) {
    if (!DataReceived(Code, kChipIdBytes, Slot)) return;
    const uint8_t* data = AnswerData(Slot);
    QString uid;
    for (uint32_t i = 0; i < kChipIdBytes; ++i) uid += HexDigits(data[i], 2) + QLatin1Char(' ');
    AddSlotInfo(QStringLiteral("UID=") + uid, Slot);
    EndSlotOperation(0, Slot);
}

void HandleReadAddressAnswer(uint8_t Code, uint8_t Slot) {
    if (!DataReceived(Code, ReadAddressRows() * kRowBytes, Slot)) return;
    EndSlotOperation(0, Slot);
    DumpReadAddress(Slot);
}

// ---- end of the automatic sequence -------------------------------------------------------------

void ReportProgrammingSuccess(uint8_t Slot) {
    Line("Programming Success!", Slot);
    TMainFormApi* form = MainForm();
    ++ResultCounters.OnlineCounter;
    if (form) {
        form->SetStatusPanel(2, QStringLiteral("联机计数器：%1").arg(ResultCounters.OnlineCounter));
    }
    EndSlotOperation(0, Slot);
}
