#pragma once
// The information log (AppContext.LogMemo): time-stamped lines and plain lines.
#include <QString>

// Appends "> " + long time + " " + text.
void AddInfo(const QString& text);
// Appends the text as it is, without a time stamp.
void AddLogLine(const QString& text);
// The separator line of 43 full stops.
extern const QString kSeparatorLine;
