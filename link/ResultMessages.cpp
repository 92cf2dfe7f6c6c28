#include "link/ResultMessages.h"

#include <QColor>
#include <algorithm>
#include <optional>

#include "link/SlotOperations.h"
#include "platform/Beep.h"
#include "platform/Errors.h"
#include "platform/Gauge.h"
#include "platform/HexText.h"
#include "platform/LogMemo.h"
#include "platform/SafeFile.h"
#include "platform/SerialPort.h"
#include "platform/TimeFormat.h"
#include "target/InfoLog.h"
#include "target/MainFormApi.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

void (*ResultBeep)() = Beep;

namespace {

// ---- result messages -------------------------------------------------------------------

struct ResultMessage {
    uint8_t Code;
    const char* Text;
};

constexpr ResultMessage kResultMessages[] = {
    {ResOk, "操作成功！"},
    {ResAck, "操作成功！"},
    {ResNoResponse, "芯片没有响应！"},
    {ResWriteProtected, "芯片已被写保护！"},
    {ResReadProtected, "芯片已被读保护！"},
    {ResBadCheck, "数据包校验错误！"},
    {ResUnrecognizedCommand, "不认识的命令！"},
    {ResBadFrame, "数据包错误！"},
    {ResFlashError, "Flash Memory错误！"},
    {ResOtpWriteError, "写EEP/OTP数据错误！"},
    {ResVerifyMismatch, "数据校验错误！"},
    {ResChipChecksum, "芯片校验和不正确！"},
    {ResWrongChipType, "芯片类型不正确！"},
    {ResWrongChipMaker, "芯片厂家型号不正确！"},
    {ResCmdTimeout, "命令执行超时！"},
    {ResCmdError, "命令执行错误！"},
    {ResSerialWriteError, "写序列好数据错误！"},
    {ResOptionByteWriteError, "写Option Byte出错！"},
    {ResFlashSizeMismatch, "Flash的大小与芯片不匹配"},
    {ResAddressOutOfRange, "地址空间超出芯片范围！"},
    {ResInterfaceInitError, "初始化编程接口错误！"},
    {ResOptionDataError, "芯片Option数据错误！"},
    {ResNotErased, "芯片未擦除！"},
    {ResCommError, "串口通讯错误！"},
};

QString ResultText(uint8_t code) {
    for (const ResultMessage& m : kResultMessages) {
        if (m.Code == code) return QString::fromUtf8(m.Text);
    }
    return QStringLiteral("操作失败！错误代码: 0%1(0x%2)！").arg(code).arg(HexDigits(code, 2));
}

// ---- progress reports ------------------------------------------------------------------

struct ProgressReport {
    uint8_t Step;
    uint8_t Status;    // S
    uint16_t ValueLo;  // E
    uint16_t ValueHi;  // D
};

// How a step moves the slot's gauge.
enum class GaugeMove {
    Fixed,       // the row's position, maximum 100
    Block,       // position E + 2, maximum D
    Bank2Block,  // position E - 0x400 + 2 (at least 0), maximum D
};

constexpr int kLineAlways = -1;
constexpr uint16_t kBank2FirstBlock = 0x400;

struct ReportStepRow {
    uint8_t Step;
    const char* Line;
    int LineOnlyAtE;  // kLineAlways, or the block position E that brings the line
    GaugeMove Move;
    int Position;  // for GaugeMove::Fixed
    bool Blue;     // the step paints the gauge blue
};

constexpr ReportStepRow kReportSteps[] = {
    {StepInit, "Initial Programming Interface ....", kLineAlways, GaugeMove::Fixed, 5, true},
    {StepBlankCheck, "Chip Blank Checking....", kLineAlways, GaugeMove::Fixed, 50, false},
    {StepErase, "Do Chip Erasing....", kLineAlways, GaugeMove::Fixed, 50, false},
    {StepProgram, "Do Main Flash Programming....", 0, GaugeMove::Block, 0, true},
    {StepProgramBank2, "Do Main Flash Bank 2 Programming....", kBank2FirstBlock,
     GaugeMove::Bank2Block, 0, true},
    {StepProgramEep, "Do EEP Data Programming....", 0, GaugeMove::Block, 0, false},
    {StepVerify, "Do Main Flash Verification....", kLineAlways, GaugeMove::Fixed, 50, true},
    {StepVerifyBank2, "Do Main Flash Bank 2 Verification....", kLineAlways, GaugeMove::Fixed, 50,
     true},
    {StepVerifyEep, "Do EEP Data Verification....", kLineAlways, GaugeMove::Fixed, 50, false},
    {StepOptionBytes, "Do Chip Option Byte Programming....", kLineAlways, GaugeMove::Fixed, 50,
     false},
};

const ReportStepRow* FindStep(uint8_t step) {
    for (const ReportStepRow& row : kReportSteps) {
        if (row.Step == step) return &row;
    }
    return nullptr;
}

bool ReportSumIsZero(const uint8_t* bytes) {
    uint8_t sum = 0;
    for (int i = 0; i < kProgressReportLength; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum == 0;
}

ProgressReport ReadReport(const uint8_t* bytes) {
    return {bytes[1], bytes[2], static_cast<uint16_t>(bytes[3] | bytes[4] << 8),
            static_cast<uint16_t>(bytes[5] | bytes[6] << 8)};
}

QString Hex4(uint16_t value) {
    return HexDigits(value, 4);
}

// Position first, then maximum: the position is held to the old maximum, then to the new.
void MoveGauge(TGauge* gauge, int position, int maximum) {
    gauge->SetProgress(position);
    gauge->SetMaxValue(maximum);
}

void ApplyStepToGauge(const ReportStepRow& row, const ProgressReport& r, TGauge* gauge) {
    if (!gauge) return;
    switch (row.Move) {
        case GaugeMove::Fixed:
            MoveGauge(gauge, row.Position, 100);
            break;
        case GaugeMove::Block:
            MoveGauge(gauge, r.ValueLo + 2, r.ValueHi);
            break;
        case GaugeMove::Bank2Block:
            MoveGauge(gauge, std::max(r.ValueLo - int(kBank2FirstBlock) + 2, 0), r.ValueHi);
            break;
    }
    if (row.Blue) gauge->SetForeColor(kGaugeBlue);
}

// The serial number a programmer reports for the chip it works on; the chip's end decides
// whether it went into a good chip.
void NoteReportedSerial(const ProgressReport& r, uint8_t slot) {
    SlotState[slot].SlotSerialReported = 1;
    SlotState[slot].SlotReportedSerial = uint32_t{r.ValueHi} << 16 | r.ValueLo;
}

// The number that the slot's own run is putting into the chip it reports on.
bool OwnRunsNumber(uint32_t number, uint8_t slot) {
    const TSlotState& s = SlotState[slot];
    const TSlotSerial& held = s.SlotSerial;
    return s.SlotBusy && held.Held && held.Written && held.SerialValue == number;
}

// A good chip's number is used: no command may start a programmer from it again. One that
// was given before, by the program or to another chip, is returned: two chips hold it now.
std::optional<uint32_t> TakeReportedSerial(bool good, uint8_t slot) {
    TSlotState& s = SlotState[slot];
    const bool reported = good && s.SlotSerialReported;
    s.SlotSerialReported = 0;
    if (!reported) return std::nullopt;
    const uint32_t number = s.SlotReportedSerial;
    const bool repeated = UsedSerials.Contains(number) && !OwnRunsNumber(number, slot);
    UsedSerials.Add(number);
    if (!repeated) return std::nullopt;
    return number;
}

// As the serial fields show it; hexadecimal without a window.
QString SerialDisplayText(uint32_t number) {
    if (const TMainFormApi* form = AppContext.TavrinKVQxFRM) return form->SerialValueText(number);
    return Hex0x(number, 8);
}

void ReportStep(const ReportStepRow& row, const ProgressReport& r, uint8_t slot) {
    if (row.Step == StepInit) {
        AddSlotInfo(QStringLiteral("Current Data ACC16=0x%1,CRC16=0x%2.")
                        .arg(Hex4(r.ValueHi), Hex4(r.ValueLo)),
                    slot);
    }
    if (row.LineOnlyAtE == kLineAlways || row.LineOnlyAtE == r.ValueLo) {
        QString line = QString::fromUtf8(row.Line);
        if (row.Step == StepOptionBytes && r.Status != 0) {
            line += QStringLiteral(", Current SN=0x%1%2.").arg(Hex4(r.ValueHi), Hex4(r.ValueLo));
            NoteReportedSerial(r, slot);
        }
        AddSlotInfo(line, slot);
    }
    ApplyStepToGauge(row, r, SlotState[slot].SlotGauge);
}

// One chip finished on the programmer: counts, lines, totals.
void ReportChipDone(const ProgressReport& r, uint8_t slot) {
    TSlotState& s = SlotState[slot];
    TGauge* gauge = s.SlotGauge;
    QString line = QStringLiteral("Progrmming Completed : ");
    if (r.Status == kReportStatusGood) {
        line += QStringLiteral("Successed !Chip ACC16=0x%1,CRC16=0x%2.")
                    .arg(Hex4(r.ValueHi), Hex4(r.ValueLo));
        ++s.SlotOkCount;
        ++ResultCounters.TotalOkCount;
        if (gauge) gauge->SetForeColor(kGaugeBlue);
    } else {
        ++s.SlotNgCount;
        ++ResultCounters.TotalNgCount;
        if (gauge) gauge->SetForeColor(kGaugeRed);
        line += QStringLiteral("Failed : Error=0x%1!").arg(HexDigits(r.Status, 2));
    }
    AddSlotInfo(line, slot);
    const std::optional<uint32_t> repeated =
        TakeReportedSerial(r.Status == kReportStatusGood, slot);
    AddSlotInfo(QStringLiteral("OK=%1, NG=%2.").arg(s.SlotOkCount).arg(s.SlotNgCount), slot);
    LogTotals();
    if (repeated) {
        AddSlotInfo(QStringLiteral("序列号 %1 已写入过芯片，此芯片序列号重复！")
                        .arg(SerialDisplayText(*repeated)),
                    slot);
    }
    if (gauge) gauge->SetProgress(gauge->MaxValue());
}

// A failed periodic save must not stop the reception: it becomes a log line.
void SavePeriodicLog() {
    if (!AppContext.LogMemo) return;
    const QString fileName = AppFolder() + PeriodicLogName(std::time(nullptr));
    try {
        SaveLinesSafely(fileName, AppContext.LogMemo->Lines());
    } catch (const EInOutError& e) {
        AddInfo(QStringLiteral("Write Log File error! ") + e.Message());
    }
}

}  // namespace

// ---- information lines and results -----------------------------------------------------

void AddSlotInfo(const QString& Text, uint8_t Slot) {
    AddLogLine(QStringLiteral("> ") + LongTimeStr() + QStringLiteral(" C%1: ").arg(Slot + 1) +
               Text);
}

void ShowResult(uint8_t Code, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    if (Code == ResOk || Code == ResAck) ResultBeep();
    AddSlotInfo(ResultText(Code), Slot);
    // The code itself is the failure flag: 6 paints the gauge red as well. Ended after the
    // message, so that what the end brings (a forgotten programmer) is logged after it.
    EndSlotOperation(Code, Slot);
}

QString ProgrammerAndPort(uint8_t Slot) {
    const TSlotState& s = SlotState[Slot];
    const QString port = s.SlotComm ? s.SlotComm->CommName : s.SlotPortName;
    return QStringLiteral("Programmer %1 (%2)").arg(Slot + 1).arg(port);
}

void ForgetProgrammer(const QString& Why, uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    SlotState[Slot].SlotConnected = 0;
    AddSlotInfo(QStringLiteral("%1 %2 dropped.").arg(Why, ProgrammerAndPort(Slot)), Slot);
}

// ---- progress reports and totals -------------------------------------------------------

void HandleProgressReport(uint8_t Slot) {
    if (Slot >= kSlotCount) return;
    const uint8_t* bytes = SlotBuffers[Slot].PacketBuf.data();
    if (!ReportSumIsZero(bytes)) return;
    const ProgressReport report = ReadReport(bytes);
    if (report.Step == StepDone) {
        ReportChipDone(report, Slot);
    } else if (const ReportStepRow* row = FindStep(report.Step)) {
        ReportStep(*row, report, Slot);
    }
}

void LogTotals() {
    ++ResultCounters.LogSaveCounter;
    AddLogLine(QStringLiteral(">---------- Total OK Number is : %1, NG is %2 ----------")
                   .arg(ResultCounters.TotalOkCount)
                   .arg(ResultCounters.TotalNgCount));
    if (ResultCounters.LogSaveCounter < kPeriodicLogInterval) return;
    ResultCounters.LogSaveCounter = 0;
    SavePeriodicLog();
}

QString PeriodicLogName(std::time_t when) {
    return TimedLogName(QStringLiteral("STx_"), when);
}
