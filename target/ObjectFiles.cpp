#include "target/ObjectFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "target/InfoLog.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kMaxSpanIndex = 0xFFFFFF;

bool ValidSpan(uint32_t start, uint32_t end) {
    return start <= kMaxSpanIndex && end <= kMaxSpanIndex && start <= end;
}

int HexCharValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return static_cast<uint8_t>(c - '0');
}

}  // namespace

uint16_t CalcCrc16(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx) {
    if (!ValidSpan(StartIdx, EndIdx)) return 0;
    uint16_t crc = 0;
    for (uint32_t i = StartIdx; i <= EndIdx; ++i) {
        const uint16_t mask = (crc & 1u) ? 0x4A12u : 0u;
        crc = static_cast<uint16_t>(mask ^ (crc >> 1) ^ Buf[i]);
    }
    return crc;
}

uint32_t CalcAccSum(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx) {
    if (!ValidSpan(StartIdx, EndIdx)) return 0;
    uint32_t sum = 0;
    for (uint32_t i = StartIdx; i <= EndIdx; ++i) sum += Buf[i];
    return sum;
}

TFlashSums CalcFlashSums(const uint8_t* Image, uint32_t First, uint32_t Last, bool Negated) {
    TFlashSums sums;
    sums.Crc = CalcCrc16(Image, First, Last);
    sums.Sum = CalcAccSum(Image, First, Last);
    sums.Sum16 = Negated ? NegatedAcc16(sums.Sum) : static_cast<uint16_t>(sums.Sum & 0xFFFF);
    return sums;
}

TFlashSums TakeFlashSums(uint32_t StartAddr, uint32_t EndAddr, bool Negated) {
    const uint32_t flashStart = ChipParams.FlashStartAddr;
    uint32_t first = 1;
    uint32_t last = 0;
    if (StartAddr >= flashStart && EndAddr >= StartAddr) {
        first = StartAddr - flashStart;
        last = std::min(EndAddr - flashStart, kFlashImageSize - 1);
    }
    const TFlashSums sums = CalcFlashSums(TargetImages.FlashImage.data(), first, last, Negated);
    TImageChecksums& c = ImageChecksums;
    c.FlashCrc = sums.Crc;
    c.FlashSum16 = sums.Sum16;
    c.FlashSumFirst = first;
    c.FlashSumLast = last;
    c.FlashSumNegated = Negated ? 1 : 0;
    return sums;
}

uint8_t HexPairToByte(char Hi, char Lo) {
    return static_cast<uint8_t>(HexCharValue(Hi) * 16 + HexCharValue(Lo));
}

void FillRows16(uint8_t* Buf, uint32_t LastRow, uint8_t Value) {
    std::memset(Buf, Value, (static_cast<size_t>(LastRow) + 1) * 16);
}

// ---- object files --------------------------------------------------------------------

namespace {

constexpr uint32_t kNoOptWindow = 0xFFFFFFFF;
constexpr uint32_t kOptWindowSize = 0x200;
constexpr uint32_t kHexOptIndexMask = 0xFF;  // HEX window records wrap their index at 256
constexpr uint32_t kHexRecordBytes16 = 16;
constexpr uint32_t kRecordBytes32 = 32;
constexpr uint32_t kSegmentSize = 0x10000;
constexpr uint32_t kBinChunk = 1024;
constexpr qint64 kTextChunk = 64 * 1024;

// ---- reading ----

uint8_t ByteAt(std::string_view line, size_t pos) {
    return HexPairToByte(line[pos], line[pos + 1]);
}

bool InOptWindow(uint32_t addr) {
    const uint32_t opt = ChipParams.OptFileAddr;
    return opt != kNoOptWindow && addr >= opt && addr - opt < kOptWindowSize;
}

// Decodes count data bytes from character pos on, adds each to Sum and stores them from
// dest[index] on as far as dest reaches, counting them in the notes when given. Returns
// their 8-bit sum for the record check.
uint8_t TakeData(std::string_view line, size_t pos, uint32_t count, std::span<uint8_t> dest,
                 uint64_t index, uint32_t& Sum, TReadNotes* notes) {
    if (notes && index < dest.size())
        notes->Stored += std::min<uint64_t>(count, dest.size() - index);
    uint8_t check = 0;
    for (uint32_t i = 0; i < count; ++i, pos += 2, ++index) {
        const uint8_t b = ByteAt(line, pos);
        check = static_cast<uint8_t>(check + b);
        Sum += b;
        if (index < dest.size()) dest[index] = b;
    }
    return check;
}

// Notes the bytes of a record from dest index on: those that lie past the end of the
// destination, and whether the others land in the watched range.
void NoteRecord(TReadNotes* notes, uint32_t baseAddr, uint64_t index, uint32_t count,
                uint64_t destSize) {
    if (!notes) return;
    if (index < destSize) notes->NoteStored(index, std::min<uint64_t>(count, destSize - index));
    if (index + count <= destSize) return;
    const uint64_t first = std::max(index, destSize);
    notes->LeftOut.Add(baseAddr + first, index + count - first);
}

// Notes the option bytes that a record of the option-byte window stores into.
void NoteOptionBytes(TReadNotes* notes, uint64_t index, uint32_t count) {
    const uint64_t size = TargetImages.OptionBytes.size();
    if (notes && index < size)
        notes->OptionWatched.Stored(index, std::min<uint64_t>(count, size - index));
}

void Widen(uint32_t first, uint32_t last, uint32_t& lowest, uint32_t& highest) {
    lowest = std::min(lowest, first);
    highest = std::max(highest, last);
}

// Opens the file for reading, or raises EInOutError with its name and the reason.
void OpenToRead(QFile& file) {
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(file.fileName(), file.errorString()));
    }
}

// The error of a read that stopped after `read` of the `size` bytes the file holds: the
// system's reason when it gave one, else the count.
EInOutError ReadStopped(const QFile& file, qint64 read, qint64 size) {
    const QString reason =
        file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("only %1 of %2 bytes could be read").arg(read).arg(size);
    return EInOutError(QStringLiteral("Cannot read file \"%1\": %2").arg(file.fileName(), reason));
}

// Reads the file to its end. A read that fails part way can hand back the bytes before the
// failure without an error flag, so a file is whole only when its reads end at the end of
// file and give at least the size it had when opened.
QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    OpenToRead(file);
    const qint64 size = file.isSequential() ? 0 : file.size();
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(size));
    char chunk[kTextChunk];
    for (qint64 got = 0; (got = file.read(chunk, kTextChunk)) != 0;) {
        if (got < 0) throw ReadStopped(file, bytes.size(), size);
        bytes.append(chunk, static_cast<qsizetype>(got));
    }
    if (bytes.size() < size || file.error() != QFileDevice::NoError) {
        throw ReadStopped(file, bytes.size(), size);
    }
    return bytes;
}

// Reads a record file line by line (ends: LF, CR LF or CR) and hands each line of three
// characters or more to parse(line, lowest, highest). A faulty record asks whether to go
// on; StartAddr and EndAddr follow every line that was taken. False when stopped there.
template <class Parse>
bool ReadRecordLines(const QString& FileName, uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum,
                     bool (*endsReading)(std::string_view), Parse&& parse) {
    const QByteArray text = ReadWholeFile(FileName);
    Sum = 0;
    uint32_t lowest = 0xFFFFFFFF;
    uint32_t highest = 0;
    uint32_t lineNo = 0;
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        const char* eol = p;
        while (eol < end && *eol != '\n' && *eol != '\r') ++eol;
        const std::string_view line(p, static_cast<size_t>(eol - p));
        p = eol;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
        ++lineNo;
        if (line.size() < 3) continue;
        if (endsReading(line)) break;
        const uint8_t code = parse(line, lowest, highest);
        if (code != kRecordOk) {
            const QString error = QStringLiteral("Line %1 Data Error : %2.").arg(lineNo).arg(code);
            AddInfo(error);
            if (!Dialogs::OkAbort(error)) return false;
        }
        StartAddr = lowest;
        EndAddr = highest;
    }
    return true;
}

bool IsHexEndRecord(std::string_view line) {
    return line == ":00000001FF" || line == ":00FFFF0101";
}

bool NoEndRecord(std::string_view) {
    return false;
}

// ---- writing ----

constexpr char kHexChars[] = "0123456789ABCDEF";

// One record line being built: its lead characters, then bytes as hexadecimal pairs
// whose sum is kept for the checksum.
class TRecordLine {
  public:
    explicit TRecordLine(std::string_view lead) {
        std::memcpy(text_, lead.data(), lead.size());
        len_ = lead.size();
    }
    void Byte(uint8_t b) {
        text_[len_++] = kHexChars[b >> 4];
        text_[len_++] = kHexChars[b & 0x0F];
        sum_ = static_cast<uint8_t>(sum_ + b);
    }
    void Bytes(const uint8_t* data, size_t count) {
        for (size_t i = 0; i < count; ++i) Byte(data[i]);
    }
    uint8_t Sum() const { return sum_; }
    // Appends the checksum, CR LF, and the line to out.
    void Close(uint8_t checksum, QByteArray& out) {
        Byte(checksum);
        text_[len_++] = '\r';
        text_[len_++] = '\n';
        out.append(text_, static_cast<qsizetype>(len_));
    }

  private:
    char text_[96];  // the longest line, an S3 record of 32 bytes, takes 80
    size_t len_ = 0;
    uint8_t sum_ = 0;
};

void PutHexRecord(QByteArray& out, uint8_t type, uint16_t offset, const uint8_t* data,
                  size_t count) {
    TRecordLine line(":");
    line.Byte(static_cast<uint8_t>(count));
    line.Byte(static_cast<uint8_t>(offset >> 8));
    line.Byte(static_cast<uint8_t>(offset));
    line.Byte(type);
    line.Bytes(data, count);
    line.Close(static_cast<uint8_t>(0x100 - line.Sum()), out);
}

void PutHexUpper(QByteArray& out, uint16_t upper) {
    const uint8_t word[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
    PutHexRecord(out, 0x04, 0, word, 2);
}

void PutSRecord(QByteArray& out, char type, int addrBytes, uint32_t addr, const uint8_t* data,
                size_t count) {
    const char lead[2] = {'S', type};
    TRecordLine line(std::string_view(lead, 2));
    line.Byte(static_cast<uint8_t>(count + addrBytes + 1));
    for (int k = addrBytes - 1; k >= 0; --k) line.Byte(static_cast<uint8_t>(addr >> (8 * k)));
    line.Bytes(data, count);
    line.Close(static_cast<uint8_t>(0xFF - line.Sum()), out);
}

// The part of StartAddr..EndAddr that the source holds; false when none of it.
struct TSourceRange {
    uint64_t first = 0;
    uint64_t last = 0;
    bool any = false;
};

TSourceRange HeldRange(std::span<const uint8_t> Buf, uint32_t BaseAddr, uint32_t StartAddr,
                       uint32_t EndAddr) {
    TSourceRange r;
    if (Buf.empty()) return r;
    r.first = std::max<uint64_t>(StartAddr, BaseAddr);
    r.last = std::min<uint64_t>(EndAddr, uint64_t{BaseAddr} + Buf.size() - 1);
    r.any = r.first <= r.last;
    return r;
}

const uint8_t* SourceAt(std::span<const uint8_t> Buf, uint32_t BaseAddr, uint64_t addr) {
    return Buf.data() + (addr - BaseAddr);
}

}  // namespace

uint8_t ParseHexLine(std::string_view Line, uint32_t BaseAddr, std::span<uint8_t> Buf,
                     uint32_t& LinBase, uint32_t& SegBase, uint32_t& StartAddr, uint32_t& EndAddr,
                     uint32_t& Sum, TReadNotes* Notes) {
    if (Line.empty() || Line[0] != ':') return kRecordNoStart;
    if (Line.size() < 3) return kRecordFaulty;
    const uint8_t count = ByteAt(Line, 1);
    if (count == 0) return kRecordOk;  // no data bytes: ignored, whatever its type
    if (Line.size() < 9) return kRecordFaulty;
    const uint8_t addrHi = ByteAt(Line, 3);
    const uint8_t addrLo = ByteAt(Line, 5);
    const uint8_t type = ByteAt(Line, 7);
    const uint32_t offset = uint32_t{addrHi} << 8 | addrLo;
    uint8_t check = static_cast<uint8_t>(count + addrHi + addrLo + type);

    switch (type) {
        case 0x02:
        case 0x04: {
            if (offset != 0) return kRecordBadBase;
            if (Line.size() < 15) return kRecordFaulty;
            // Taken as two data bytes whatever the count says; the base holds even when
            // the checksum then fails.
            const uint8_t hi = ByteAt(Line, 9);
            const uint8_t lo = ByteAt(Line, 11);
            const uint32_t value = uint32_t{hi} << 8 | lo;
            if (type == 0x02)
                SegBase = value * 16;
            else
                LinBase = value << 16;
            check = static_cast<uint8_t>(check + hi + lo + ByteAt(Line, 13));
            return check == 0 ? kRecordOk : kRecordFaulty;
        }
        case 0x00: {
            const size_t checkPos = 9 + 2 * size_t{count};
            if (Line.size() < checkPos + 2) return kRecordFaulty;
            const uint32_t addr = LinBase + SegBase + offset;
            if (addr < BaseAddr) return kRecordOk;
            if (InOptWindow(addr)) {
                const uint32_t index = (addr - ChipParams.OptFileAddr) & kHexOptIndexMask;
                // Option bytes are not counted: the notes count what the flash image takes.
                NoteOptionBytes(Notes, index, count);
                check += TakeData(Line, 9, count, TargetImages.OptionBytes, index, Sum, nullptr);
            } else {
                NoteRecord(Notes, BaseAddr, addr - BaseAddr, count, Buf.size());
                if (addr - BaseAddr >= kObjWindowSize) return kRecordOk;
                Widen(addr, addr + count - 1, StartAddr, EndAddr);
                check += TakeData(Line, 9, count, Buf, addr - BaseAddr, Sum, Notes);
            }
            check = static_cast<uint8_t>(check + ByteAt(Line, checkPos));
            return check == 0 ? kRecordOk : kRecordFaulty;
        }
        case 0x01:
        case 0x03:
        case 0x05:
            return kRecordOk;
        default:
            return kRecordUnknownType;
    }
}

bool ReadHexFile(const QString& FileName, uint32_t BaseAddr, std::span<uint8_t> Buf,
                 uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum, TReadNotes* Notes) {
    uint32_t linBase = 0;
    uint32_t segBase = 0;
    return ReadRecordLines(FileName, StartAddr, EndAddr, Sum, IsHexEndRecord,
                           [&](std::string_view line, uint32_t& lowest, uint32_t& highest) {
                               return ParseHexLine(line, BaseAddr, Buf, linBase, segBase, lowest,
                                                   highest, Sum, Notes);
                           });
}

void WriteHexFile(const QString& FileName, std::span<const uint8_t> Buf, uint32_t BaseAddr,
                  uint32_t StartAddr, uint32_t EndAddr) {
    const TSourceRange r = HeldRange(Buf, BaseAddr, StartAddr, EndAddr);
    QByteArray out;
    const uint64_t bytes = r.any ? r.last - r.first + 1 : 0;
    out.reserve(
        static_cast<qsizetype>(bytes / kHexRecordBytes16 * 45 + bytes / kSegmentSize * 17 + 128));
    if (EndAddr < kSegmentSize) {
        for (uint64_t a = r.first; r.any && a <= r.last; a += kHexRecordBytes16) {
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(kHexRecordBytes16, r.last - a + 1));
            PutHexRecord(out, 0x00, static_cast<uint16_t>(a), SourceAt(Buf, BaseAddr, a), n);
        }
    } else {
        uint16_t upper = static_cast<uint16_t>((r.any ? r.first : StartAddr) >> 16);
        PutHexUpper(out, upper);
        for (uint64_t a = r.first; r.any && a <= r.last;) {
            // No record crosses a 64 KiB boundary; each boundary passed gets its type-04 line.
            const uint64_t toBoundary = kSegmentSize - (a & (kSegmentSize - 1));
            const size_t n = static_cast<size_t>(
                std::min<uint64_t>({kRecordBytes32, r.last - a + 1, toBoundary}));
            PutHexRecord(out, 0x00, static_cast<uint16_t>(a), SourceAt(Buf, BaseAddr, a), n);
            a += n;
            if ((a & (kSegmentSize - 1)) == 0) PutHexUpper(out, ++upper);
        }
    }
    PutHexRecord(out, 0x01, 0, nullptr, 0);
    SaveFileSafely(FileName, out);
}

uint8_t ParseS19Line(std::string_view Line, uint32_t BaseAddr, std::span<uint8_t> Buf,
                     uint32_t& RecAddr, uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum,
                     TReadNotes* Notes) {
    if (Line.empty() || Line[0] != 'S') return kRecordNoStart;
    if (Line.size() < 2) return kRecordFaulty;
    size_t addrBytes = 0;
    switch (Line[1]) {
        case '1':
            addrBytes = 2;
            break;
        case '2':
            addrBytes = 3;
            break;
        case '3':
            addrBytes = 4;
            break;
        case '0':
        case '5':
        case '7':
        case '8':
        case '9':
            return kRecordOk;  // header, count and end records are ignored
        default:
            return kRecordBadSType;
    }
    if (Line.size() < 4) return kRecordFaulty;
    const uint8_t count = ByteAt(Line, 2);
    // A count that leaves no data byte, or a line shorter than its count, is faulty.
    if (count <= addrBytes + 1 || Line.size() < 4 + 2 * size_t{count}) return kRecordFaulty;

    uint8_t check = count;
    uint32_t addr = 0;
    for (size_t k = 0; k < addrBytes; ++k) {
        const uint8_t b = ByteAt(Line, 4 + 2 * k);
        addr = addr << 8 | b;
        check = static_cast<uint8_t>(check + b);
    }
    RecAddr = addr;
    const uint32_t dataCount = count - static_cast<uint32_t>(addrBytes) - 1;
    Widen(addr, addr + dataCount - 1, StartAddr, EndAddr);

    std::span<uint8_t> dest;  // empty: counted, stored nowhere
    uint64_t index = 0;
    TReadNotes* stored = nullptr;  // option bytes are not counted as stored
    if (InOptWindow(addr)) {
        dest = TargetImages.OptionBytes;
        index = addr - ChipParams.OptFileAddr;
        NoteOptionBytes(Notes, index, dataCount);
    } else if (addr >= BaseAddr) {
        NoteRecord(Notes, BaseAddr, addr - BaseAddr, dataCount, Buf.size());
        if (addr - BaseAddr < kObjWindowSize) {
            dest = Buf;
            index = addr - BaseAddr;
            stored = Notes;
        }
    }
    check += TakeData(Line, 4 + 2 * addrBytes, dataCount, dest, index, Sum, stored);
    check = static_cast<uint8_t>(check + ByteAt(Line, Line.size() - 2));
    return check == 0xFF ? kRecordOk : kRecordFaulty;
}

bool ReadS19File(const QString& FileName, uint32_t BaseAddr, std::span<uint8_t> Buf,
                 uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum, TReadNotes* Notes) {
    uint32_t recAddr = 0;
    return ReadRecordLines(FileName, StartAddr, EndAddr, Sum, NoEndRecord,
                           [&](std::string_view line, uint32_t& lowest, uint32_t& highest) {
                               return ParseS19Line(line, BaseAddr, Buf, recAddr, lowest, highest,
                                                   Sum, Notes);
                           });
}

void WriteS19File(const QString& FileName, std::span<const uint8_t> Buf, uint32_t BaseAddr,
                  uint32_t StartAddr, uint32_t EndAddr) {
    struct TSLayout {
        char dataType;
        int addrBytes;
        char endType;
    };
    const TSLayout layout = EndAddr < 0x10000     ? TSLayout{'1', 2, '9'}
                            : EndAddr <= 0xFFFFFF ? TSLayout{'2', 3, '8'}
                                                  : TSLayout{'3', 4, '7'};
    const TSourceRange r = HeldRange(Buf, BaseAddr, StartAddr, EndAddr);
    QByteArray out;
    const uint64_t bytes = r.any ? r.last - r.first + 1 : 0;
    out.reserve(static_cast<qsizetype>(bytes / kRecordBytes32 * 82 + 128));
    for (uint64_t a = r.first; r.any && a <= r.last; a += kRecordBytes32) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kRecordBytes32, r.last - a + 1));
        PutSRecord(out, layout.dataType, layout.addrBytes, static_cast<uint32_t>(a),
                   SourceAt(Buf, BaseAddr, a), n);
    }
    PutSRecord(out, layout.endType, layout.addrBytes, 0, nullptr, 0);
    SaveFileSafely(FileName, out);
}

namespace {

// Reads the opened file to its end into Buf, as ReadBinFile describes, and returns the
// number of bytes it held: those past the cap or past Buf are counted, not stored. A file
// whose size says 0 (a pipe, a /proc file) is read whole all the same. A read that fails,
// or that ends before the size the file had when opened (a file cut short while it is
// read, a kernel file whose size says more than it holds), raises EInOutError: the bytes
// before it stay in Buf.
uint64_t ReadBinInto(QFile& file, std::span<uint8_t> Buf, int32_t& LastIdx, uint32_t* Sum,
                     uint64_t Cap) {
    const qint64 size = file.isSequential() ? 0 : file.size();
    const std::span<uint8_t> kept =
        Buf.first(static_cast<size_t>(std::min<uint64_t>(Buf.size(), Cap)));
    uint64_t total = 0;
    char chunk[kBinChunk];
    for (qint64 got = 0; (got = file.read(chunk, kBinChunk)) != 0;) {
        if (got < 0) throw ReadStopped(file, qint64(total), size);
        if (total < kept.size()) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(got, kept.size() - total));
            std::memcpy(kept.data() + total, chunk, n);
            if (Sum) {
                for (size_t i = 0; i < n; ++i) *Sum += static_cast<uint8_t>(chunk[i]);
            }
        }
        total += static_cast<uint64_t>(got);
    }
    if (total < uint64_t(size) || file.error() != QFileDevice::NoError) {
        throw ReadStopped(file, qint64(total), size);
    }
    LastIdx = static_cast<int32_t>(std::min<uint64_t>(total, kept.size())) - 1;
    return total;
}

}  // namespace

bool ReadBinFile(const QString& FileName, std::span<uint8_t> Buf, int32_t& LastIdx) {
    LastIdx = -1;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    try {
        ReadBinInto(file, Buf, LastIdx, nullptr, kBinReadCap);
    } catch (const EInOutError&) {
        return false;
    }
    return true;
}

uint64_t ReadBinFileSum(const QString& FileName, std::span<uint8_t> Buf, int32_t& LastIdx,
                        uint32_t& Sum, uint64_t Cap) {
    LastIdx = -1;
    QFile file(FileName);
    OpenToRead(file);
    Sum = 0;
    return ReadBinInto(file, Buf, LastIdx, &Sum, Cap);
}

void WriteBinFile(const QString& FileName, std::span<const uint8_t> Buf, uint32_t StartIdx,
                  uint32_t EndIdx) {
    const uint64_t last = std::min<uint64_t>(EndIdx, Buf.empty() ? 0 : Buf.size() - 1);
    const bool any = !Buf.empty() && StartIdx <= last;
    const QByteArray bytes =
        any ? QByteArray::fromRawData(reinterpret_cast<const char*>(Buf.data() + StartIdx),
                                      static_cast<qsizetype>(last - StartIdx + 1))
            : QByteArray();
    SaveFileSafely(FileName, bytes);
}

void FindValidEnd() {
    constexpr int64_t kFirstBlockEnd = 0xFFF;
    // The scan starts at the last flash byte, held inside the image.
    int64_t i =
        int64_t{ChipParams.FlashStartAddr % 0x1000000} + int64_t{ChipParams.FlashSizeKB} * 1024 - 1;
    i = std::clamp<int64_t>(i, 0, kFlashImageSize - 1);
    // The first 4 KiB are never examined: the valid data span one block at least.
    while (i >= kFirstBlockEnd && TargetImages.FlashImage[i] == 0xFF) --i;
    ImageRanges.ValidEndAddr =
        ChipParams.FlashStartAddr + static_cast<uint32_t>(i | kFirstBlockEnd);
}

void SpanImageToValidEnd() {
    ImageRanges.ImageStartAddr = ChipParams.FlashStartAddr;
    ImageRanges.ImageEndAddr = ImageRanges.ValidEndAddr;
}
