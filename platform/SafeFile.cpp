/*
 * Writes whole files through QSaveFile, which replaces the target only on a complete commit, and
 * appends GBK text lines followed by fsync. Every failure throws EInOutError naming the file and
 * the reason.
 */
#include "platform/SafeFile.h"

#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "platform/Errors.h"
#include "platform/GbkText.h"

namespace {

[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& reason) {
    throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason));
}

QByteArray GbkLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += ToGbk(line);
        // Every line ends in CR LF, the last one included.
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

void SaveFileSafely(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    // A failed open, a short write or a failed commit leaves the temporary file uncommitted, so
    // the target keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ThrowWriteError(fileName, file.errorString());
    }
}

void SaveLinesSafely(const QString& fileName, const QStringList& lines) {
    SaveFileSafely(fileName, GbkLines(lines));
}

void AppendLinesSafely(const QString& fileName, const QStringList& lines) {
    const QByteArray bytes = GbkLines(lines);
    QFile file(fileName);
    // Unbuffered sends the write straight to the descriptor, so the fsync below covers all the
    // bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        ThrowWriteError(fileName, file.errorString());
    }
    // The length before writing lets a failed append be cut back to it.
    const qint64 before = file.size();
    QString failure;
    if (file.write(bytes) != bytes.size()) {
        failure = file.errorString();
    } else if (::fsync(file.handle()) != 0) {
        failure = qt_error_string(errno);
    } else {
        return;
    }
    // Cuts off whatever part of the lines was written before throwing.
    file.resize(before);
    ThrowWriteError(fileName, failure);
}
