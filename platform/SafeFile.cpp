#include "platform/SafeFile.h"

#include <QSaveFile>
#include <QStringList>

#include "platform/Errors.h"
#include "platform/GbkText.h"

void SaveFileSafely(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
    }
}

void SaveLinesSafely(const QString& fileName, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += ToGbk(line);
        bytes += "\r\n";
    }
    SaveFileSafely(fileName, bytes);
}
