#pragma once
// The information log stays bounded: when the memo reaches kInfoLogLineLimit lines, its
// oldest lines are appended to the run's overflow file in the "Log" folder beside the
// program and leave the memo. The overflow file then holds the moved lines in order, once
// each, and the closing log what the memo still holds.
#include <QString>
#include <ctime>

class TMemo;

constexpr int kInfoLogLineLimit = 20000;  // lines at which the oldest are moved out
constexpr int kInfoLogMoveCount = 10000;  // lines moved at the limit

// "KVQ_" + date + "_" + time + ".log" for the moment, '-', '/' and ':' made '_'.
QString InfoLogFileName(std::time_t when);
// The closing log's name for the moment: InfoLogFileName, or, when the run's overflow file
// already bears that name, the same with "_1" before ".log", so that the closing log never
// replaces the overflow file.
QString ClosingLogFileName(std::time_t when);
// The run's overflow file name (in the "Log" folder); empty until lines were first moved.
QString OverflowFileName();
// Back to the run's start: no overflow file yet.
void ResetLogOverflow();
// At the limit, writes the oldest lines to the overflow file, and only when they are
// written removes them and adds a line saying so. A failed write keeps them, adds "Write
// Log File error!" and tries again kInfoLogMoveCount lines later.
void MoveOlderLinesWhenFull(TMemo& memo);
// Run after every line appended to the information log: at the limit, the move runs on the
// next turn of the event loop, not inside the handler that added the line (which may have
// a packet to send, and the move waits for the disk).
void ScheduleOlderLinesMove(const TMemo& memo);
