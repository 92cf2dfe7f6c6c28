#pragma once
// Where the bytes of a serial number lie in the flash image: the byte for address a at
// index a modulo the wrap size, the flash start not taken off, so four bytes that cross a
// multiple of the wrap size go on at index 0. The wrap size is 1 MiB; a chip larger than
// that has its flash size rounded up to a power of two, so that its number never lands in
// its first MiB of code. The image write, the program packets and the verify all place the
// number by this rule, so the chips get it where the image has it.
//
// The image itself holds a number only where the settings put it now: the record of the
// number in the image keeps what lay under it, to give those bytes back when it goes.
#include <array>
#include <cstdint>

#include "target/SharedRecords.h"

// The span at which a number's place wraps for the chosen chip.
uint32_t SerialWrapSize();

using TSerialIndexes = std::array<uint32_t, kSerialSize>;
using TSerialBytes = std::array<uint8_t, kSerialSize>;

// The image indexes of the number at SerialAddr: byte k (0: the number's own address) at
// index k.
TSerialIndexes SerialIndexes(uint32_t SerialAddr);
// Whether the number's four bytes lie in order below the image index End: none past it,
// and none wrapped round to the image's first bytes.
bool SerialFitsBelow(uint32_t SerialAddr, uint64_t End);

// The serial number that the image holds: its indexes, the bytes written there and what
// the image held under them before the first number went there (the loaded data).
class TSerialInImage {
  public:
    // Writes the bytes at the indexes, as the program's own (LoadedBytes). A number held
    // elsewhere comes out first; at the same place the bytes under the earlier number stay
    // those under the new one.
    void Put(uint8_t* Image, const TSerialIndexes& Indexes, const TSerialBytes& Bytes);
    // Gives every byte that still holds the number back what lay under it; true when a
    // byte changed. The image then holds no number.
    bool Withdraw(uint8_t* Image);
    // The same on a copy of the image's first Count bytes; the record stays as it is.
    bool TakeOutOf(uint8_t* Copy, uint64_t Count) const;
    // The image bytes From .. From + Count - 1 got data of their own (FlashBytesReplaced),
    // or the protection words set to 0xFF covered them: the number's bytes among them are
    // left as they are from now on.
    void Replaced(uint64_t From, uint64_t Count);
    // Whether a byte of the number is still in the image.
    bool Placed() const;
    // The indexes of the number last written.
    const TSerialIndexes& Indexes() const { return indexes_; }
    // Which of them still hold the number.
    bool Holds(uint32_t k) const { return k < kSerialSize && held_[k]; }

  private:
    // What byte k gets back when it still holds the number.
    bool Under(uint32_t k, const uint8_t* Image, uint64_t Count, uint8_t& Byte) const;

    TSerialIndexes indexes_{};
    TSerialBytes under_{};
    TSerialBytes written_{};
    std::array<bool, kSerialSize> held_{};
};

extern TSerialInImage SerialInImage;
