#pragma once
// The flash image holds bytes that the program writes there of its own, over the data
// that files, chip reads and projects brought: the chips' serial number, and on an
// HC32F460 the protection words that a file's load sets to 0xFF. Neither is data of a
// file, so a memory save stores the loaded bytes under them. Every program write goes
// through the record below, which keeps the loaded byte under it; every other change of
// image bytes tells FlashBytesReplaced, after which those bytes are loaded data again.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

class TLoadedBytes {
  public:
    // The program writes Value at image index Index. The loaded byte there stays the one
    // from before the program's first write since that byte was last loaded.
    void Write(uint8_t* Image, uint32_t Index, uint8_t Value);
    // Image bytes From .. From + Count - 1 got data of their own.
    void Replaced(uint64_t From, uint64_t Count);
    // Gives every byte among the copy's first Count that still holds what the program
    // wrote the loaded byte back; true when a byte changed.
    bool TakeOutOf(uint8_t* Copy, uint64_t Count) const;
    // The indexes where a program write lies over another loaded byte.
    std::vector<uint32_t> Indexes() const;
    bool Empty() const { return bytes_.empty(); }

  private:
    struct TByte {
        uint8_t Loaded;
        uint8_t Written;
    };
    std::map<uint32_t, TByte> bytes_;
};

extern TLoadedBytes LoadedBytes;

// Image bytes From .. From + Count - 1 got data of their own: a file's load, a chip read,
// a project load, a chip change. No save gives back what lay there before.
void FlashBytesReplaced(uint64_t From, uint64_t Count);
// The image indexes that hold bytes the program wrote: a file merged into the image that
// stores data there replaces them.
std::vector<uint32_t> ProgramWrittenIndexes();

// What a save stores: a memory file holds the loaded bytes under everything the program
// wrote; a project keeps the protection in its own fields and the words as the image has
// them, and only the serial number goes.
enum class TSaveOf { MemoryFile, Project };

// The flash image as a save stores it, with the checksums of the bytes stored, taken over
// the span and in the form that the image's own were last taken.
class TFlashToSave {
  public:
    // The image's first Count bytes (at most the image).
    TFlashToSave(uint64_t Count, TSaveOf What);
    // Bytes() may point into the object's own copy.
    TFlashToSave(const TFlashToSave&) = delete;
    TFlashToSave& operator=(const TFlashToSave&) = delete;
    std::span<const uint8_t> Bytes() const { return bytes_; }
    uint16_t FlashCrc() const { return crc_; }
    uint16_t FlashSum16() const { return sum16_; }

  private:
    std::vector<uint8_t> copy_;  // only while the image holds bytes to take out
    std::span<const uint8_t> bytes_;
    uint16_t crc_ = 0;
    uint16_t sum16_ = 0;
};
