#pragma once
// Texts that leave the program as bytes (log files, text fields of the configuration
// record and of project files) are GBK, the code page of the original.
#include <QByteArray>
#include <QString>

QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);
