#pragma once
// Helpers of the object file tests: files in a folder of their own and record lines
// built with their checksums.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "target/SharedRecords.h"

using Bytes = std::vector<uint8_t>;

inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write test file");
    }
}

inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// Text lines joined with CR LF, each one ended.
inline QByteArray TextLines(std::initializer_list<std::string> lines) {
    QByteArray out;
    for (const std::string& l : lines) out += QByteArray::fromStdString(l) + "\r\n";
    return out;
}

inline std::string HexByte(unsigned b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(b >> 4) & 15], digits[b & 15]};
}

// An Intel HEX record with its checksum.
inline std::string HexRecord(uint8_t type, uint16_t offset, const Bytes& data) {
    unsigned sum = data.size() + (offset >> 8) + (offset & 0xFF) + type;
    std::string line =
        ":" + HexByte(data.size()) + HexByte(offset >> 8) + HexByte(offset) + HexByte(type);
    for (uint8_t b : data) {
        line += HexByte(b);
        sum += b;
    }
    return line + HexByte(0x100 - (sum & 0xFF));
}

// An S-record with its checksum; addrBytes 2, 3 or 4.
inline std::string SRecord(char type, int addrBytes, uint32_t addr, const Bytes& data) {
    const unsigned count = data.size() + addrBytes + 1;
    unsigned sum = count;
    std::string line = std::string("S") + type + HexByte(count);
    for (int k = addrBytes - 1; k >= 0; --k) {
        line += HexByte(addr >> (8 * k));
        sum += (addr >> (8 * k)) & 0xFF;
    }
    for (uint8_t b : data) {
        line += HexByte(b);
        sum += b;
    }
    return line + HexByte(0xFF - (sum & 0xFF));
}

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

inline Bytes Pattern(size_t n, uint8_t seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// The file commands' chip: chosen, 128 KiB, no option-byte window, its image range set.
inline void ChooseFileTestChip() {
    ChipParams.ChipSelected = 1;
    ChipParams.ChipName = QStringLiteral("HC32F030F8");
    ChipParams.FlashSizeKB = 128;
    ChipParams.OptFileAddr = 0xFFFFFFFF;
    ImageRanges.ImageStartAddr = 0;
    ImageRanges.ImageEndAddr = 0x1FFFF;
}
