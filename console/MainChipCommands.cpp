// Chip command handlers: each checks its preconditions, prepares the settings and starts
// its operation on the programmers by sending the first packet; the answers carry it on.
#include <QCheckBox>
#include <QKeyEvent>
#include <QStringList>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "console/BusyGuard.h"
#include "console/MainWindow.h"
#include "console/ReadAddressDialog.h"
#include "link/CommandPackets.h"
#include "link/OtpWrite.h"
#include "link/ReadStage.h"
#include "link/SlotOperations.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/Gauge.h"
#include "platform/HexText.h"
#include "platform/KeyTarget.h"
#include "platform/SpinEdit.h"
#include "target/InfoLog.h"
#include "target/OptionBytes.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

namespace {

const QString kNoChipText = QStringLiteral("请选择并确认芯片型号！");
const QString kNoImageText = QStringLiteral("请加载目标文件！");
const QString kNoProgrammerText = QStringLiteral("请连接好设备！");
const QString kSerialPastChipText = QStringLiteral("序列号地址 %1 超出芯片Flash范围，请重新设置！");
const QString kSerialsSharedText = QStringLiteral("编程器 %1 的序列号都是 %2，请重新设置！");
const QString kSerialUsedPart = QStringLiteral("编程器 %1 的序列号 %2");
const QString kSerialUsedText = QStringLiteral("%1 已写入过芯片，请重新设置！");
const QString kSerialStepZeroText =
    QStringLiteral("序列号增量为0时，脱机工作的编程器会给每颗芯片写入同一个序列号，请重新设置！");
const QString kSerialImageInUseText =
    QStringLiteral("编程器 %1 正在按之前的序列号设置工作，请等待其操作完成！");

// What a command does before it starts the slots: collection, sum, serial numbers.
enum TPreparation : uint8_t {
    kPrepNone = 0,
    kPrepOptSum = 1,   // CalcOptSum
    kPrepCollect = 2,  // CollectCtrlSettings
    kPrepSerial = 4,   // PutSerialIntoImage, when ChkBoxPCSN is ticked
};

// What an operation does with the serial number of the settings it starts with.
enum class TSerialUse : uint8_t {
    None,      // nothing: it takes no serial settings
    Compared,  // its verify passes over the number's bytes
    Written,   // it puts the number into chips
    // The programmer takes the number and numbers the chips it programs alone from it, one
    // step on after each.
    NumberedAlone,
};

// The number goes into a chip, now or later: no other programmer may start from it.
constexpr bool GivesNumber(TSerialUse use) {
    return use == TSerialUse::Written || use == TSerialUse::NumberedAlone;
}

constexpr int8_t kAutoRunUnchanged = -1;
constexpr uint16_t kFixedTicks = 500;
constexpr uint16_t kChipIdTotal = 300;
constexpr uint16_t kOtpWriteTotal = 4;
constexpr uint16_t kEraseGaugeBase = 900;
constexpr uint16_t kEraseTimeoutBase = 1000;  // the time-out runs 100 ticks past the gauge
constexpr uint16_t kReadAddressTicks = 500;
constexpr int kReadAddressGaugeStart = 250;

// A command that starts on every free programmer.
struct TCommandMember {
    bool Separator;
    bool Focus;
    bool ImageNeeded;
    uint8_t Preparation;
    uint8_t Code;
    int8_t AutoRun;         // or kAutoRunUnchanged
    const char* StartLine;  // %1: the programmer number
    uint16_t (*Ticks)();
    uint16_t (*Total)();
    bool (*FirstPacket)(uint8_t Slot);
    uint16_t (*TimeoutAfterSend)() = nullptr;  // nullptr: the time-out stays as started
    // The reads of programmer 1 (kFlashRead, kOtpRead) during which the command refuses:
    // it sends the image being filled, or settings built from it.
    uint8_t RefusedDuringReads = 0;
    TSerialUse Serial = TSerialUse::None;
};

uint16_t NoTicks() {
    return 0;
}
uint16_t FixedTicks() {
    return kFixedTicks;
}
uint16_t ProgSize() {
    return ChipParams.ProgSizeKB;
}
uint16_t EraseGauge() {
    return static_cast<uint16_t>(ChipParams.ProgSizeKB / 5 + kEraseGaugeBase);
}
uint16_t EraseTimeout() {
    return static_cast<uint16_t>(ChipParams.ProgSizeKB / 5 + kEraseTimeoutBase);
}
uint16_t ChipIdTotal() {
    return kChipIdTotal;
}
uint16_t OtpWriteTotal() {
    return kOtpWriteTotal;
}

bool SendBlankCheck(uint8_t Slot) {
    return SendCommand(CmdChipOp, SubBlankCheck, Slot);
}
bool SendErase(uint8_t Slot) {
    return SendCommand(CmdChipOp, SubErase, Slot);
}
bool SendReadOptionBytes(uint8_t Slot) {
    return SendCommand(CmdChipOp, SubReadOptionBytes, Slot);
}
bool SendReadChipId(uint8_t Slot) {
    return SendCommand(CmdChipOp, SubReadChipId, Slot);
}

// The sequence may end by writing the option bytes: their sum goes with it.
constexpr TCommandMember kAutoMember{.Separator = true,
                                     .Focus = true,
                                     .ImageNeeded = true,
                                     .Preparation = kPrepOptSum | kPrepCollect | kPrepSerial,
                                     .Code = opBlankCheck,
                                     .AutoRun = 1,
                                     .StartLine = "芯片%1 ：芯片查空......",
                                     .Ticks = FixedTicks,
                                     .Total = ProgSize,
                                     .FirstPacket = SendBlankCheck,
                                     .RefusedDuringReads = kFlashRead | kOtpRead,
                                     .Serial = TSerialUse::Written};
constexpr TCommandMember kDownloadMember{.Separator = true,
                                         .Focus = true,
                                         .ImageNeeded = true,
                                         .Preparation = kPrepOptSum | kPrepCollect,
                                         .Code = opDownload,
                                         .AutoRun = 0,
                                         .StartLine = "C%1 ：开始下载芯片RAMCode数据......",
                                         .Ticks = FixedTicks,
                                         .Total = ProgSize,
                                         .FirstPacket = SendDownloadRamCode,
                                         .RefusedDuringReads = kFlashRead | kOtpRead,
                                         .Serial = TSerialUse::NumberedAlone};
constexpr TCommandMember kBlankCheckMember{.Separator = false,
                                           .Focus = false,
                                           .ImageNeeded = false,
                                           .Preparation = kPrepCollect,
                                           .Code = opBlankCheck,
                                           .AutoRun = 0,
                                           .StartLine = "芯片%1 ：芯片查空......",
                                           .Ticks = FixedTicks,
                                           .Total = ProgSize,
                                           .FirstPacket = SendBlankCheck};
constexpr TCommandMember kEraseMember{.Separator = false,
                                      .Focus = false,
                                      .ImageNeeded = false,
                                      .Preparation = kPrepCollect,
                                      .Code = opErase,
                                      .AutoRun = 0,
                                      .StartLine = "芯片%1 ：芯片擦除......",
                                      .Ticks = EraseGauge,
                                      .Total = ProgSize,
                                      .FirstPacket = SendErase,
                                      .TimeoutAfterSend = EraseTimeout};
constexpr TCommandMember kProgramMember{.Separator = false,
                                        .Focus = false,
                                        .ImageNeeded = true,
                                        .Preparation = kPrepCollect | kPrepSerial,
                                        .Code = opProgram,
                                        .AutoRun = 0,
                                        .StartLine = "芯片%1 ：开始芯片编程 ......",
                                        .Ticks = NoTicks,
                                        .Total = ProgSize,
                                        .FirstPacket = SendProgramBlock,
                                        .RefusedDuringReads = kFlashRead | kOtpRead,
                                        .Serial = TSerialUse::Written};
constexpr TCommandMember kVerifyMember{.Separator = false,
                                       .Focus = true,
                                       .ImageNeeded = true,
                                       .Preparation = kPrepCollect,
                                       .Code = opVerify,
                                       .AutoRun = 0,
                                       .StartLine = "芯片%1 ：开始数据校验......",
                                       .Ticks = NoTicks,
                                       .Total = ProgSize,
                                       .FirstPacket = SendReadBack,
                                       .RefusedDuringReads = kFlashRead | kOtpRead,
                                       .Serial = TSerialUse::Compared};
constexpr TCommandMember kReadOptionBytesMember{.Separator = false,
                                                .Focus = false,
                                                .ImageNeeded = false,
                                                .Preparation = kPrepCollect,
                                                .Code = opReadOptionBytes,
                                                .AutoRun = kAutoRunUnchanged,
                                                .StartLine = "芯片%1 ：读Option Byte ......",
                                                .Ticks = FixedTicks,
                                                .Total = ProgSize,
                                                .FirstPacket = SendReadOptionBytes};
// The sum goes with the option bytes it covers, computed as a download computes it.
constexpr TCommandMember kWriteOptionBytesMember{.Separator = false,
                                                 .Focus = false,
                                                 .ImageNeeded = false,
                                                 .Preparation = kPrepOptSum | kPrepCollect,
                                                 .Code = opWriteOptionBytes,
                                                 .AutoRun = 0,
                                                 .StartLine = "芯片%1 ：设置芯片保护数据......",
                                                 .Ticks = FixedTicks,
                                                 .Total = ProgSize,
                                                 .FirstPacket = SendWriteOptionBytes};
constexpr TCommandMember kReadChipIdMember{.Separator = false,
                                           .Focus = false,
                                           .ImageNeeded = false,
                                           .Preparation = kPrepNone,
                                           .Code = opReadChipId,
                                           .AutoRun = kAutoRunUnchanged,
                                           .StartLine = "芯片%1 ：读取芯片......",
                                           .Ticks = FixedTicks,
                                           .Total = ChipIdTotal,
                                           .FirstPacket = SendReadChipId};
constexpr TCommandMember kWriteOtpMember{.Separator = false,
                                         .Focus = false,
                                         .ImageNeeded = true,
                                         .Preparation = kPrepCollect,
                                         .Code = opWriteOtp,
                                         .AutoRun = 0,
                                         .StartLine = "芯片%1 ：编程芯片OTP数据 ......",
                                         .Ticks = NoTicks,
                                         .Total = OtpWriteTotal,
                                         .FirstPacket = SendWriteOtp,
                                         .RefusedDuringReads = kOtpRead};

bool SlotFree(int Slot) {
    return SlotState[Slot].SlotConnected != 0 && SlotState[Slot].SlotBusy == 0;
}

// The program packets put each byte of a programmer's serial number into the block that
// holds its image index. Refused, with a box that names the address, when a byte lies
// past the blocks that the chip gets (the chip would go out without its number), or when
// the four bytes cross the end of the span at which the place wraps (the last ones would
// go over the chip's first bytes, its code).
bool SerialNumberPastChip() {
    const TProductionSettings& p = ProductionSettings;
    const uint64_t chipEnd = uint64_t{ChipParams.ProgSizeKB} * 1024;
    if (p.SerialOn == 0 || SerialFitsBelow(p.SerialAddr, chipEnd)) return false;
    Dialogs::Information(kSerialPastChipText.arg(Hex0x(p.SerialAddr, 8)));
    return true;
}

// The numbers a connected programmer has in use: the one its field gives its next chip
// and, while it runs, the one its run is putting into a chip or its own store.
std::vector<uint32_t> NumbersInUse(uint8_t Slot) {
    if (SlotState[Slot].SlotConnected == 0) return {};
    std::vector<uint32_t> numbers{ProductionSettings.SlotSerialValue(Slot)};
    const TSlotSerial& held = SlotState[Slot].SlotSerial;
    if (SlotState[Slot].SlotBusy && held.Held && held.Written && held.SerialOn &&
        held.SerialValue != numbers.front()) {
        numbers.push_back(held.SerialValue);
    }
    return numbers;
}

// Two programmers that start from one serial number would number their chips alike from
// then on, as they advance in step; a free one that starts from a number that a running
// one writes, or gives its next chip, would give it to a second chip. Refused, with a box
// that names the programmers that share the first such number and the number as the
// fields show it.
bool SerialNumbersShared(const TTavrinKVQxFRM& form) {
    if (ProductionSettings.SerialOn == 0) return false;
    std::array<std::vector<uint32_t>, kSlotCount> numbers;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) numbers[slot] = NumbersInUse(slot);
    for (uint8_t first = 0; first < kSlotCount; ++first) {
        for (const uint32_t value : numbers[first]) {
            QStringList sharing;
            bool startsOne = false;  // the command starts one of them
            for (uint8_t other = first; other < kSlotCount; ++other) {
                if (std::ranges::find(numbers[other], value) == numbers[other].end()) continue;
                sharing << QString::number(other + 1);
                startsOne = startsOne || SlotFree(other);
            }
            if (sharing.size() < 2 || !startsOne) continue;
            Dialogs::Information(kSerialsSharedText.arg(sharing.join(QStringLiteral("、")),
                                                        form.SerialValueText(value)));
            return true;
        }
    }
    return false;
}

// A programmer that the command starts from a number that went into a chip since the
// program started would give it to a second chip. Refused, with a log line and a box that
// name every such programmer and its number as the fields show it.
bool SerialNumberUsedBefore(TTavrinKVQxFRM& form) {
    if (ProductionSettings.SerialOn == 0) return false;
    QStringList given;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        const uint32_t value = ProductionSettings.SlotSerialValue(slot);
        if (!SlotFree(slot) || !UsedSerials.Contains(value)) continue;
        given << kSerialUsedPart.arg(QString::number(slot + 1), form.SerialValueText(value));
    }
    if (given.isEmpty()) return false;
    const QString text = kSerialUsedText.arg(given.join(QStringLiteral("、")));
    form.AddInfo(text);
    Dialogs::Information(text);
    return true;
}

// A programmer working alone moves its number on by the step after each chip: with a step
// of 0 every chip it programs would get the same number.
bool SerialStepZeroAlone() {
    const TProductionSettings& p = ProductionSettings;
    if (p.SerialOn == 0 || p.SerialStep != 0) return false;
    Dialogs::Information(kSerialStepZeroText);
    return true;
}

// With 允许联机序列号 the number goes into the image that running programmers still send
// and compare. Refused while one of them started with its number elsewhere, or with none:
// those image bytes are data to it, and would change under it.
bool SerialImageInUse() {
    const TProductionSettings& p = ProductionSettings;
    QStringList running;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        const TSlotSerial& held = SlotState[slot].SlotSerial;
        if (!SlotState[slot].SlotBusy || !held.Held) continue;
        if (held.SerialOn != 0 && held.SerialAddr == p.SerialAddr) continue;
        running << QString::number(slot + 1);
    }
    if (running.isEmpty()) return false;
    Dialogs::Information(kSerialImageInUseText.arg(running.join(QStringLiteral("、"))));
    return true;
}

void ShowChipSettings(TTavrinKVQxFRM& form) {
    form.ViewPageCtrl->setCurrentWidget(form.ChipSett);
}

void StartMemberOnSlot(TTavrinKVQxFRM& form, const TCommandMember& m, uint8_t slot) {
    TSlotState& s = SlotState[slot];
    s.SlotOperation = m.Code;
    if (m.AutoRun != kAutoRunUnchanged) s.SlotAutoRun = static_cast<uint8_t>(m.AutoRun);
    form.AddInfo(QString::fromUtf8(m.StartLine).arg(slot + 1));
    // The program blocks, the verify and the download record of the whole operation, a
    // chain included, place the serial number as the settings stand now; a verify compares
    // the number its run sent, or passes over it when the run sent none.
    if (m.Serial != TSerialUse::None) HoldSlotSerial(slot, GivesNumber(m.Serial));
    StartSlotOperation(m.Ticks(), m.Total(), slot);
    m.FirstPacket(slot);
    if (m.TimeoutAfterSend) s.SlotTimeout = m.TimeoutAfterSend();
}

// The common start of the commands that run on every free programmer.
void StartOnFreeSlots(TTavrinKVQxFRM& form, const TCommandMember& m) {
    if (RefusedWhileReading(m.RefusedDuringReads)) return;
    if (m.Separator) AddLogLine(kSeparatorLine);
    ShowChipSettings(form);
    if (m.Focus) form.PanelBtns->setFocus();
    if (ChipParams.ChipSelected == 0) {
        Dialogs::Information(kNoChipText);
        return;
    }
    if (m.ImageNeeded && TargetImages.ImageLoaded == 0) {
        Dialogs::Information(kNoImageText);
        return;
    }
    if (m.Preparation & kPrepCollect) form.CollectCtrlSettings();
    // Over the option bytes as the collection left them, so that every packet of the
    // command carries the sum that goes with its option bytes.
    if (m.Preparation & kPrepOptSum) CalcOptSum();
    if (m.Serial == TSerialUse::NumberedAlone && SerialStepZeroAlone()) return;
    if (GivesNumber(m.Serial) && SerialNumberPastChip()) return;
    if (GivesNumber(m.Serial) && (SerialNumbersShared(form) || SerialNumberUsedBefore(form))) {
        return;
    }
    if ((m.Preparation & kPrepSerial) && form.ChkBoxPCSN->isChecked()) {
        if (SerialImageInUse()) return;
        form.PutSerialIntoImage();
    }

    int started = 0;
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        if (!SlotFree(slot)) continue;
        ++started;
        StartMemberOnSlot(form, m, slot);
    }
    if (started == 0) Dialogs::Information(kNoProgrammerText);
}

// Checks of the memory reads that run on programmer 1 alone. They never take over its
// operation, and wait for every programmer: what they read replaces the images that the
// others are being fed.
bool FirstProgrammerReady() {
    if (ChipParams.ChipSelected == 0) {
        Dialogs::Information(kNoChipText);
        return false;
    }
    if (SlotState[0].SlotConnected == 0) {
        Dialogs::Information(kNoProgrammerText);
        return false;
    }
    return !RefusedWhileBusy();
}

}  // namespace

void TTavrinKVQxFRM::AutoSpdBtnClick() {
    StartOnFreeSlots(*this, kAutoMember);
}
void TTavrinKVQxFRM::SpdBtnDownLoadClick() {
    StartOnFreeSlots(*this, kDownloadMember);
}
void TTavrinKVQxFRM::SpdBtnBlankChkClick() {
    StartOnFreeSlots(*this, kBlankCheckMember);
}
void TTavrinKVQxFRM::SpdBtnEraseClick() {
    StartOnFreeSlots(*this, kEraseMember);
}
void TTavrinKVQxFRM::SpdBtnProgClick() {
    StartOnFreeSlots(*this, kProgramMember);
}
void TTavrinKVQxFRM::SpdBtnVerifyClick() {
    StartOnFreeSlots(*this, kVerifyMember);
}
void TTavrinKVQxFRM::ReadOptionByte1Click() {
    StartOnFreeSlots(*this, kReadOptionBytesMember);
}
void TTavrinKVQxFRM::SpdBtnWrtOPBClick() {
    StartOnFreeSlots(*this, kWriteOptionBytesMember);
}
void TTavrinKVQxFRM::ReadQL32xxChipID1Click() {
    StartOnFreeSlots(*this, kReadChipIdMember);
}
void TTavrinKVQxFRM::WriteOTPDataMemory1Click() {
    StartOnFreeSlots(*this, kWriteOtpMember);
}

void TTavrinKVQxFRM::ReadChipMemory1Click() {
    ShowChipSettings(*this);
    if (!FirstProgrammerReady()) return;
    // The whole flash of the model is read.
    ChipParams.ProgSizeKB = ChipParams.FlashSizeKB;
    SlotState[0].SlotOperation = opReadMemory;
    SlotState[0].SlotAutoRun = 0;
    AddInfo(QStringLiteral("芯片1 ：开始读取芯片数据......"));
    StartSlotOperation(0, ChipParams.ProgSizeKB, 0);
    // The blocks replace the image only when all have come.
    BeginReadStage(ChipParams.ProgSizeKB);
    SendReadBack(0);
}

void TTavrinKVQxFRM::ReadOTPMemory1Click() {
    if (!FirstProgrammerReady()) return;
    SlotState[0].SlotOperation = opReadOtp;
    SlotState[0].SlotAutoRun = 0;
    AddInfo(QStringLiteral("芯片1 ：读取芯片OTP数据......"));
    StartOperationSlot1(ChipParams.ProgSizeKB);
    SendCommand(CmdReadOtpBlock, SlotState[0].SlotBlockIndex, 0);
}

void TTavrinKVQxFRM::ReadAddress1Click() {
    if (RefusedWhileSlotBusy(0)) return;
    // A dialog closed without OK cancels the read.
    if (!ExecReadAddressDialog()) return;
    if (ReadRequest.ReadLength == 0) return;
    SlotState[0].SlotOperation = opReadAddress;
    StartSlotOperation(kReadAddressTicks, kReadAddressTicks, 0);
    if (TGauge* gauge = SlotState[0].SlotGauge) gauge->SetProgress(kReadAddressGaugeStart);
    SendReadAddress(CmdChipOp, SubReadAddress, 0);
}

void TTavrinKVQxFRM::ChkBoxAutoClick() {
    const bool on = ChkBoxAuto->isChecked();
    SpinEditIn->setEnabled(on);
    SpinEditOut->setEnabled(on);
}

void TTavrinKVQxFRM::FormKeyPress(QChar key) {
    // The key is not consumed: the focused control gets it as well.
    if (key == QLatin1Char(' ') || key == QLatin1Char('\r')) AutoSpdBtnClick();
}

bool TTavrinKVQxFRM::eventFilter(QObject* watched, QEvent* event) {
    // The window previews every key of its controls; a key press that its control leaves
    // travels up the parent chain, so each press is looked at once, at the control it was
    // sent to. Typing and menu work stay with that control.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* receiver = static_cast<QWidget*>(watched);
        // isAncestorOf holds for the widget itself: a second press at the same control is
        // a press of its own.
        const bool passedUp = key == keySeen_ && key->timestamp() == keySeenStamp_ && keySeenAt_ &&
                              receiver != keySeenAt_ && receiver->isAncestorOf(keySeenAt_);
        if (!passedUp) {
            keySeen_ = key;
            keySeenStamp_ = key->timestamp();
            keySeenAt_ = receiver;
            const bool windowKey = !KeyBelongsToControl(receiver);
            if (windowKey && key->key() == Qt::Key_Space) {
                Guard([this] { FormKeyPress(QLatin1Char(' ')); });
            } else if (windowKey && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                Guard([this] { FormKeyPress(QLatin1Char('\r')); });
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
