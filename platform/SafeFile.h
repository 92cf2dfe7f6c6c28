#pragma once
// Saves that never leave a half-written file in place of a good one: the bytes go to a
// temporary file in the same folder, which replaces the target only when complete.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the whole file; raises EInOutError (with the file name) on failure.
void SaveFileSafely(const QString& fileName, const QByteArray& bytes);
// The same for text lines, each ended by CR LF, encoded as GBK.
void SaveLinesSafely(const QString& fileName, const QStringList& lines);
// Appends the lines (as SaveLinesSafely encodes them) to the file (made when missing) and
// syncs it to disk. On failure the file is cut back to its former length, so it never holds part of
// the lines, and EInOutError is raised.
void AppendLinesSafely(const QString& fileName, const QStringList& lines);
