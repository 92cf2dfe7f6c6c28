/*
 * Converts between QString and GBK bytes with Qt's string codecs. When the GBK codec is
 * unavailable, both directions fall back to the local 8-bit encoding.
 */
#include "platform/GbkText.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray ToGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) return text.toLocal8Bit();
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
    return decoder.decode(bytes);
}
