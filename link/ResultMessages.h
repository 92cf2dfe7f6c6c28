#pragma once
// Result messages, progress reports, counters and logs of the programmer link.
#include <QString>
#include <cstdint>
#include <ctime>

#include "link/FrameCodec.h"

// ---- result codes ----------------------------------------------------------------------
// ResOk, ResFrameIncomplete, ResBadCheck and ResBadFrame come with the frame codec.
constexpr uint8_t ResAck = 0x06;
constexpr uint8_t ResNoResponse = 0x0B;
constexpr uint8_t ResWriteProtected = 0x10;
constexpr uint8_t ResReadProtected = 0x13;
constexpr uint8_t ResUnrecognizedCommand = 0x25;
constexpr uint8_t ResFlashError = 0x2C;
constexpr uint8_t ResOtpWriteError = 0x2D;
constexpr uint8_t ResVerifyMismatch = 0x31;
constexpr uint8_t ResChipChecksum = 0x34;
constexpr uint8_t ResWrongChipType = 0x36;
constexpr uint8_t ResWrongChipMaker = 0x38;
constexpr uint8_t ResCmdTimeout = 0x40;
constexpr uint8_t ResCmdError = 0x45;
constexpr uint8_t ResSerialWriteError = 0x47;
constexpr uint8_t ResOptionByteWriteError = 0x4F;
constexpr uint8_t ResFlashSizeMismatch = 0x51;
constexpr uint8_t ResAddressOutOfRange = 0x55;
constexpr uint8_t ResInterfaceInitError = 0x60;
constexpr uint8_t ResOptionDataError = 0x63;
constexpr uint8_t ResNotErased = 0x84;
constexpr uint8_t ResCommError = 0xE0;

// ---- progress reports ------------------------------------------------------------------
// A report is a packet of eight bytes: 0xFD, step, status, value lo (LE word), value hi
// (LE word), check byte; the eight bytes add up to 0 modulo 256.
constexpr uint8_t kProgressReportCommand = 0xFD;
constexpr int kProgressReportLength = 8;

constexpr uint8_t StepInit = 0x10;
constexpr uint8_t StepBlankCheck = 0x20;
constexpr uint8_t StepErase = 0x30;
constexpr uint8_t StepProgram = 0x40;
constexpr uint8_t StepProgramBank2 = 0x45;
constexpr uint8_t StepProgramEep = 0x50;
constexpr uint8_t StepVerify = 0x70;
constexpr uint8_t StepVerifyBank2 = 0x75;
constexpr uint8_t StepVerifyEep = 0x80;
constexpr uint8_t StepOptionBytes = 0xA0;
constexpr uint8_t StepDone = 0xF0;

// Status of a StepDone report for a good chip.
constexpr uint8_t kReportStatusGood = 6;

// A periodic log file is written after this many finished-chip reports.
constexpr uint32_t kPeriodicLogInterval = 2000;

// ---- information lines and results -----------------------------------------------------
// Appends "> " + time + " C%d: " + text for the slot's programmer (1..4).
void AddSlotInfo(const QString& Text, uint8_t Slot);
// Ends the slot's operation for a result code and writes that code's message.
void ShowResult(uint8_t Code, uint8_t Slot);
// Forgets the slot's programmer (SlotConnected cleared: no command starts on it and its
// frames go to the identification until a search finds it again) with one line that
// gives the reason and names the programmer and its port.
void ForgetProgrammer(const QString& Why, uint8_t Slot);
// "Programmer N (port)", as the lines of lost programmers and line errors name them.
QString ProgrammerAndPort(uint8_t Slot);
// Handles the progress report in the slot's packet buffer.
void HandleProgressReport(uint8_t Slot);
// Adds the totals line; after every kPeriodicLogInterval-th call saves the whole log as a
// periodic log file beside the program.
void LogTotals();
// Name of the periodic log file for the given moment ("STx_<date>_<time>.log").
QString PeriodicLogName(std::time_t when);

// The sound of a good result; tests may replace it.
extern void (*ResultBeep)();
