#pragma once
// Object files (Intel HEX, S-records, raw binary) and the check values that the whole
// system shares.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// ---- check values --------------------------------------------------------------------
// A span is Buf[StartIdx..EndIdx], both inclusive; it is valid when StartIdx <= EndIdx
// and both are at most 0xFFFFFF. An invalid span gives 0 and reads nothing.

// The system's 16-bit check value: constant 0x4A12, one right shift per byte.
uint16_t CalcCrc16(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx);
// 32-bit byte sum; its low 16 bits are the Acc16 value.
uint32_t CalcAccSum(const uint8_t* Buf, uint32_t StartIdx, uint32_t EndIdx);
// Acc16 negated: (0x10000 - Acc16) mod 0x10000.
inline uint16_t NegatedAcc16(uint32_t sum) {
    return static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu));
}
// The flash check values over image indexes First..Last: the CRC, the 32-bit sum and its
// Acc16, plain or negated.
struct TFlashSums {
    uint16_t Crc = 0;
    uint16_t Sum16 = 0;
    uint32_t Sum = 0;
};
TFlashSums CalcFlashSums(const uint8_t* Image, uint32_t First, uint32_t Last, bool Negated);
// FlashCrc and FlashSum16 of the flash image over the addresses StartAddr..EndAddr, cut at
// the image's end (none outside it). ImageChecksums keeps the span and the form with them,
// so that a save can take them again over the bytes it stores. Returns the sums.
TFlashSums TakeFlashSums(uint32_t StartAddr, uint32_t EndAddr, bool Negated);
// Two hexadecimal characters to one byte; never refused.
uint8_t HexPairToByte(char Hi, char Lo);
// Fills rows 0..LastRow of 16 bytes with Value.
void FillRows16(uint8_t* Buf, uint32_t LastRow, uint8_t Value);

// ---- object files --------------------------------------------------------------------
// The readers take their destination with its size and never write outside it: data that
// run past its end are cut there. Addresses BaseAddr .. BaseAddr + 0x3FFFFF map onto the
// destination; data in the option-byte window (ChipParams.OptFileAddr .. + 0x1FF, none
// when it is 0xFFFFFFFF) go to TargetImages.OptionBytes instead. The reported sums and
// address ranges describe the records as read, whatever part of them was cut.
// A file that cannot be read or written raises EInOutError; writers build the whole file
// in a temporary file that replaces the target only when complete.

class QString;

// Result codes of one record.
constexpr uint8_t kRecordOk = 0;
constexpr uint8_t kRecordNoStart = 1;      // the line does not begin with ':' or 'S'
constexpr uint8_t kRecordBadSType = 2;     // S4, S6 or a type that is no digit
constexpr uint8_t kRecordBadBase = 3;      // type 02 or 04 whose address field is not 0000
constexpr uint8_t kRecordFaulty = 4;       // wrong checksum, or too short for its byte count
constexpr uint8_t kRecordUnknownType = 5;  // Intel HEX type above 05

constexpr uint32_t kObjWindowSize = 0x400000;  // addresses a reader maps from BaseAddr on
constexpr uint32_t kBinReadCap = 0x100000;     // raw files are stored up to 1 MiB

// Data bytes of a file that could not be placed: addressed from BaseAddr on, but past the
// end of the destination (beyond the 4 MiB window included).
struct TLeftOut {
    uint64_t FirstAddr = UINT64_MAX;  // the lowest address left out
    uint64_t Count = 0;
    void Add(uint64_t first, uint64_t count) {
        FirstAddr = count ? std::min(FirstAddr, first) : FirstAddr;
        Count += count;
    }
};

// Destination indexes From..To (none by default); Hit tells whether a file stored any
// data byte there.
struct TWatchedRange {
    uint64_t From = 1;
    uint64_t To = 0;
    bool Hit = false;
    void Stored(uint64_t index, uint64_t count) {
        if (count > 0 && From <= To && index <= To && index + count > From) Hit = true;
    }
};

// What a reader notes of a file besides storing its data.
struct TReadNotes {
    TLeftOut LeftOut;
    TWatchedRange Watched;
    // Single destination bytes watched besides (none by default): those that the program
    // wrote into the flash image, which a file merged into it may replace.
    std::vector<TWatchedRange> WatchedBytes;
    uint64_t Stored = 0;  // data bytes stored into the destination (not the option bytes)
    // Option-byte indexes that records of the option-byte window stored into.
    TWatchedRange OptionWatched;

    // Destination indexes index .. index + count - 1 got data of the file.
    void NoteStored(uint64_t index, uint64_t count) {
        Watched.Stored(index, count);
        for (TWatchedRange& byte : WatchedBytes) byte.Stored(index, count);
    }
};

// Intel HEX. StartAddr/EndAddr: lowest and highest stored address; Sum: byte sum of the
// data taken in. A faulty record writes "Line %d Data Error : %d." into the information
// log and asks it with OK (go on) and Abort (stop). Notes, when given, gather the data
// that did not fit Buf, watch a range of it and count the bytes stored. Returns false
// when the operator stopped the reading with Abort, true when the file was read to its end.
bool ReadHexFile(const QString& FileName, uint32_t BaseAddr, std::span<uint8_t> Buf,
                 uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum,
                 TReadNotes* Notes = nullptr);
uint8_t ParseHexLine(std::string_view Line, uint32_t BaseAddr, std::span<uint8_t> Buf,
                     uint32_t& LinBase, uint32_t& SegBase, uint32_t& StartAddr, uint32_t& EndAddr,
                     uint32_t& Sum, TReadNotes* Notes = nullptr);
// Writes the addresses StartAddr..EndAddr; the byte of address a is Buf[a - BaseAddr].
void WriteHexFile(const QString& FileName, std::span<const uint8_t> Buf, uint32_t BaseAddr,
                  uint32_t StartAddr, uint32_t EndAddr);

// Motorola S-records, the same way. RecAddr receives the address of the record.
bool ReadS19File(const QString& FileName, uint32_t BaseAddr, std::span<uint8_t> Buf,
                 uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum,
                 TReadNotes* Notes = nullptr);
uint8_t ParseS19Line(std::string_view Line, uint32_t BaseAddr, std::span<uint8_t> Buf,
                     uint32_t& RecAddr, uint32_t& StartAddr, uint32_t& EndAddr, uint32_t& Sum,
                     TReadNotes* Notes = nullptr);
void WriteS19File(const QString& FileName, std::span<const uint8_t> Buf, uint32_t BaseAddr,
                  uint32_t StartAddr, uint32_t EndAddr);

// Raw binary. Reads the file to its end, also one whose size says 0 (a pipe, a /proc
// file), and fills Buf[0..n-1] with its first n bytes, n being the bytes read capped at
// 1 MiB and at the size of Buf; sets LastIdx := n - 1. True when the file was read whole;
// false, without a message, when it cannot be opened (nothing read, LastIdx -1) or a read
// failed or ended before the size the file had when opened (what came before stays in Buf).
bool ReadBinFile(const QString& FileName, std::span<uint8_t> Buf, int32_t& LastIdx);
// The same with the byte sum of the bytes stored, for the loaders that tell what they
// cannot read (object, option-byte and OTP data files): a file that cannot be opened or
// read whole raises EInOutError with the file's name and the reason, as the record readers
// do. Returns the file's length as read, bytes past Buf or the cap included, so that a
// loader can refuse or report what did not fit. Cap: the most bytes stored; the object-file
// loader stores as far as the chip reaches.
uint64_t ReadBinFileSum(const QString& FileName, std::span<uint8_t> Buf, int32_t& LastIdx,
                        uint32_t& Sum, uint64_t Cap = kBinReadCap);
// Writes Buf[StartIdx..EndIdx] (nothing when EndIdx < StartIdx), cut at the end of Buf.
void WriteBinFile(const QString& FileName, std::span<const uint8_t> Buf, uint32_t StartIdx,
                  uint32_t EndIdx);

// ImageRanges.ValidEndAddr := the end of the 4 KiB block that holds the last byte of the
// flash image that is not 0xFF (the first block at least).
void FindValidEnd();
// The span of the image checksums and the flash view: the flash start to the valid end.
void SpanImageToValidEnd();
