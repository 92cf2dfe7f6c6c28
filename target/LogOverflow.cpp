/*
 * Keeps the information log near kInfoLogLineLimit lines by moving its oldest lines into a file in
 * the application's Log folder. Each added line calls ScheduleOlderLinesMove, which queues at most
 * one zero-delay timer that runs MoveOlderLinesWhenFull. The first successful move creates a
 * time-named file, and later moves append to it. ResetLogOverflow clears this file-scope state for
 * a new run.
 */
#include "target/LogOverflow.h"

#include <QStringList>
#include <QTimer>

#include "platform/Errors.h"
#include "platform/LogMemo.h"
#include "platform/SafeFile.h"
#include "platform/TimeFormat.h"
#include "target/InfoLog.h"
#include "target/SharedRecords.h"

namespace {

QString overflowFile;                // set by the first move of the run
int nextMoveAt = kInfoLogLineLimit;  // raised after a failed move
bool movePending = false;

QString LogFolder() {
    return AppFolder() + QStringLiteral("Log/");
}

}  // namespace

QString InfoLogFileName(std::time_t when) {
    return TimedLogName(QStringLiteral("KVQ_"), when);
}

QString ClosingLogFileName(std::time_t when) {
    QString name = InfoLogFileName(when);
    // When the closing name equals the overflow file's name, "_1" goes in before the last four
    // characters, so the two names differ.
    if (name == overflowFile) name.insert(name.size() - 4, QStringLiteral("_1"));
    return name;
}

QString OverflowFileName() {
    return overflowFile;
}

void ResetLogOverflow() {
    overflowFile.clear();
    nextMoveAt = kInfoLogLineLimit;
    movePending = false;
}

void ScheduleOlderLinesMove(const TMemo& memo) {
    if (movePending || memo.LineCount() < nextMoveAt) return;
    movePending = true;
    // Deferring to the event loop keeps the move out of the call that added the line.
    QTimer::singleShot(0, [] {
        if (!movePending) return;  // the run started again meanwhile
        movePending = false;
        if (AppContext.LogMemo) MoveOlderLinesWhenFull(*AppContext.LogMemo);
    });
}

void MoveOlderLinesWhenFull(TMemo& memo) {
    if (memo.LineCount() < nextMoveAt) return;
    // Normally the oldest kInfoLogMoveCount; after failed moves, all those above the rest.
    const int count = memo.LineCount() - (kInfoLogLineLimit - kInfoLogMoveCount);
    const QStringList lines = memo.Lines(0, count);
    const bool first = overflowFile.isEmpty();
    const QString name = first ? InfoLogFileName(std::time(nullptr)) : overflowFile;
    try {
        if (first) {
            SaveLinesSafely(LogFolder() + name, lines);
        } else {
            AppendLinesSafely(LogFolder() + name, lines);
        }
    } catch (const EInOutError& e) {
        // Without raising the threshold first, the error line that AddInfo adds would queue
        // another attempt at once.
        nextMoveAt = memo.LineCount() + kInfoLogMoveCount;  // before the line below arrives
        AddInfo(QStringLiteral("Write Log File error! ") + e.Message());
        return;
    }
    overflowFile = name;
    nextMoveAt = kInfoLogLineLimit;
    // Lines leave the memo only after the file write succeeds, so a failed write loses none.
    memo.RemoveFirstLines(count);
    AddInfo(QStringLiteral("%1 older lines moved to Log/%2").arg(count).arg(name));
}
