#include "target/InfoLog.h"

#include "platform/TMemo.h"
#include "platform/TimeFormat.h"
#include "target/Defin2QLx.h"

const QString kSeparatorLine(43, QLatin1Char('.'));

void AddLogLine(const QString& text) {
    if (AppContext.LogMemo) AppContext.LogMemo->AddLine(text);
}

void AddInfo(const QString& text) {
    AddLogLine(QStringLiteral("> ") + LongTimeStr() + QLatin1Char(' ') + text);
}
