/*
 * Writes to the information log only while AppContext.LogMemo exists. After each line, it lets
 * ScheduleOlderLinesMove check whether older lines must go to a file.
 */
#include "target/InfoLog.h"

#include "platform/LogMemo.h"
#include "platform/TimeFormat.h"
#include "target/LogOverflow.h"
#include "target/SharedRecords.h"

const QString kSeparatorLine(43, QLatin1Char('.'));

void AddLogLine(const QString& text) {
    if (!AppContext.LogMemo) return;
    AppContext.LogMemo->AddLine(text);
    ScheduleOlderLinesMove(*AppContext.LogMemo);
}

void AddInfo(const QString& text) {
    AddLogLine(QStringLiteral("> ") + LongTimeStr() + QLatin1Char(' ') + text);
}
