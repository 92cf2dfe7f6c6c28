/*
 * Mirrors the project file format for tests. Layout derives section offsets from the flash size K
 * and the OTP count N. The little-endian readers and writers and the section coders let a test
 * change a stored value, and Reseal then makes the trailing sum match the edited bytes.
 * Fingerprint turns the shared records into text lines so a test can compare the state before and
 * after a load.
 */
#pragma once
// Helpers of the project file tests: the file layout worked out independently of the
// writer, a reader of the sections, and a fingerprint of every shared record.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "target/ProjectFile.h"
#include "target/SharedRecords.h"

namespace prjtest {

// Where the parts of a project of K KiB with N OTP bytes lie.
struct Layout {
    uint32_t K;
    uint32_t N;
    // The offsets up to the flash section are fixed; only EepTag and what follows it depend on K
    // and N.
    uint32_t CfgTag() const { return 2403; }
    uint32_t CfgSalt() const { return 2406; }
    uint32_t MfmTag() const { return 3431; }
    uint32_t MfmSalt() const { return 3434; }
    // After the salt at 3434, each KiB takes 1025 bytes: 1024 data bytes plus the salt that
    // DecodeSection reads after every 1024th. K = 128 gives 3435 + 131200 = 134635.
    uint32_t EepTag() const { return 3435 + 1025 * K; }  // M
    // N = 2048 gives 6 + 2048 + 2 = 2056 bytes; with no OTP bytes the length is 5.
    uint32_t EepLength() const { return N == 0 ? 5 : 6 + N + N / 1024; }
    uint32_t SumAt() const { return EepTag() + EepLength(); }  // E
    // The 260 bytes from SumAt to the end start with the four-byte sum that Reseal writes.
    uint32_t FileSize() const { return SumAt() + 260; }
};

inline uint8_t U8(const QByteArray& b, uint32_t at) {
    // QByteArray holds char, which may be signed; the cast keeps 0xFF as 255 instead of -1 when
    // the value is widened.
    return static_cast<uint8_t>(b[at]);
}
inline uint16_t U16(const QByteArray& b, uint32_t at) {
    // Low byte first: bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(U8(b, at) | (U8(b, at + 1) << 8));
}
inline uint32_t U32(const QByteArray& b, uint32_t at) {
    return U16(b, at) | (uint32_t{U16(b, at + 2)} << 16);
}
inline void Put32(QByteArray& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Put16(QByteArray& b, uint32_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

inline uint32_t ByteSum(const QByteArray& b, uint32_t end) {
    uint32_t sum = 0;
    // The range stops before end, so the sum never counts the field it is stored in.
    for (uint32_t i = 0; i < end; ++i) sum += U8(b, i);
    return sum;
}
// Stores a fresh byte sum of everything before SumAt, as a writer would.
inline void Reseal(QByteArray& b, uint32_t sumAt) {
    Put32(b, sumAt, ByteSum(b, sumAt));
}

// Decodes Count data bytes that follow the salt at SaltAt, taking a new salt after every
// 1024th byte when the section renews its salt.
inline std::vector<uint8_t> DecodeSection(const QByteArray& b, uint32_t saltAt, uint32_t count,
                                          bool renew) {
    std::vector<uint8_t> out;
    // Data byte j of a salt run uses key byte i. The key window is therefore 1024 bytes when renew
    // is set, and it grows with count when renew is not set.
    const uint32_t key = kPrjKeyAt;
    uint32_t at = saltAt;
    uint8_t salt = U8(b, at++);
    uint32_t i = 0;
    for (uint32_t j = 0; j < count; ++j) {
        // A stored 0x5A with key 0x0F and salt 0x30 decodes to 0x65; the same XOR encodes it back.
        out.push_back(U8(b, at++) ^ U8(b, key + i) ^ salt);
        if (++i == 1024 && renew) {
            // The new salt sits right after the 1024th data byte, so a count of 1024 reads two
            // salts.
            salt = U8(b, at++);
            i = 0;
        }
    }
    return out;
}
// Encodes the data back in place (the inverse of DecodeSection).
inline void EncodeSection(QByteArray& b, uint32_t saltAt, const std::vector<uint8_t>& data,
                          bool renew) {
    const uint32_t key = kPrjKeyAt;
    uint32_t at = saltAt;
    uint8_t salt = U8(b, at++);
    uint32_t i = 0;
    for (uint8_t d : data) {
        // Renewed salts are read from the buffer, not chosen, so the file keeps its own salts and
        // a decode after the encode returns the data.
        b[at++] = static_cast<char>(d ^ U8(b, key + i) ^ salt);
        if (++i == 1024 && renew) {
            salt = U8(b, at++);
            i = 0;
        }
    }
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate drops old content past the new length; a short write counts as a failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

template <class A>
QString Hash(const A& bytes) {
    // Any container with data() and size() works. The elements are read as raw bytes, and the
    // SHA-1 comes back as hex text.
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
            QCryptographicHash::Sha1)
            .toHex());
}

// Every field of the shared records a project touches, the images and the OTP stage as
// hashes; two fingerprints are equal exactly when nothing changed.
inline QStringList Fingerprint() {
    QStringList f;
    // Each field becomes one name=value line, so a mismatch names the field.
    auto add = [&f](const char* name, auto value) {
        f << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    };
    const TChipParams& c = ChipParams;
    f << QStringLiteral("ChipName=") + c.ChipName;
    add("ProgTypeCode", c.ProgTypeCode);
    add("ChipSeriesCode", c.ChipSeriesCode);
    add("ChipModelIndex", c.ChipModelIndex);
    add("DevKind", c.DevKind);
    add("ChipGroupCode", c.ChipGroupCode);
    add("CtrlFlags3", c.CtrlFlags3);
    add("ChipFlags", c.ChipFlags);
    add("FlashSizeKB", c.FlashSizeKB);
    add("ProgSizeKB", c.ProgSizeKB);
    add("DataAreaSize", c.DataAreaSize);
    add("ChipWordA", c.ChipWordA);
    add("ChipWordB", c.ChipWordB);
    add("ChipSelected", c.ChipSelected);
    add("ChipHasOtp", c.ChipHasOtp);
    add("OptFileAddr", c.OptFileAddr);
    add("FlashStartAddr", c.FlashStartAddr);
    add("DataAreaStartAddr", c.DataAreaStartAddr);
    add("DataAreaEndAddr", c.DataAreaEndAddr);
    const TCtrlSettings& s = CtrlSettings;
    add("BslBaudIndex", s.BslBaudIndex);
    add("ProtectFlags", s.ProtectFlags);
    add("CtrlFlags1", s.CtrlFlags1);
    add("CtrlFlags2", s.CtrlFlags2);
    add("PowerOnDelay", s.PowerOnDelay);
    add("PowerOffDelay", s.PowerOffDelay);
    add("OutputFlags", s.OutputFlags);
    add("BlankCheckFlags", s.BlankCheckFlags);
    add("AutoDetectOn", s.AutoDetectOn);
    add("RunTime", s.RunTime);
    add("ChipInDelay", s.ChipInDelay);
    add("ChipOutDelay", s.ChipOutDelay);
    add("ReadProtectEnabled", s.ReadProtectEnabled);
    const TProductionSettings& p = ProductionSettings;
    add("SerialViewFlags", p.SerialViewFlags);
    add("CountLimitOn", p.CountLimitOn);
    add("CountLimit", p.CountLimit);
    add("SerialOn", p.SerialOn);
    add("SerialSize", p.SerialSize);
    add("SerialStep", p.SerialStep);
    add("SerialAddr", p.SerialAddr);
    // Each serial value adds a line with the same name; their order tells them apart.
    for (uint32_t v : p.SerialValue) add("SerialValue", v);
    const TImageRanges& r = ImageRanges;
    add("ValidEndAddr", r.ValidEndAddr);
    add("ImageStartAddr", r.ImageStartAddr);
    add("ImageEndAddr", r.ImageEndAddr);
    add("FileStartAddr", r.FileStartAddr);
    add("FileEndAddr", r.FileEndAddr);
    add("BinLoadOffset", r.BinLoadOffset);
    add("OtpStartAddr", r.OtpStartAddr);
    const TImageChecksums& k = ImageChecksums;
    add("FlashCrc", k.FlashCrc);
    add("FlashSum16", k.FlashSum16);
    add("OtpCrc", k.OtpCrc);
    add("OtpSum16", k.OtpSum16);
    add("OptSum", k.OptSum);
    add("OptSumInv", k.OptSumInv);
    add("ImageChecksum", k.ImageChecksum);
    add("FileChecksum", k.FileChecksum);
    f << QStringLiteral("ObjFileName=") + ProjectInfo.ObjFileName;
    f << QStringLiteral("FlashImage=") + Hash(TargetImages.FlashImage);
    f << QStringLiteral("DataAreaImage=") + Hash(TargetImages.DataAreaImage);
    f << QStringLiteral("OptionBytes=") + Hash(TargetImages.OptionBytes);
    f << QStringLiteral("CfgBlock=") + Hash(TargetImages.CfgBlock);
    add("ImageLoaded", TargetImages.ImageLoaded);
    // The OTP stage is hashed from its raw bytes over kPrjOtpStageSize bytes.
    f << QStringLiteral("PrjOtpStage=") +
             Hash(QByteArrayView(reinterpret_cast<const char*>(PrjOtpStageBytes()),
                                 qsizetype(kPrjOtpStageSize)));
    return f;
}

}  // namespace prjtest
