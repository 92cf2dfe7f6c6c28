#pragma once
// A file whose read stops before its size: a kernel file whose size says a page while its
// read gives a few bytes stands in for an I/O error or a file cut short while it is read.
#include <QFile>
#include <QString>

// Its path, or empty when this machine has none.
inline QString KernelFileThatReadsShort() {
    const QString path = QStringLiteral("/sys/devices/system/cpu/online");
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly) || probe.readAll().size() >= probe.size()) return {};
    return path;
}
