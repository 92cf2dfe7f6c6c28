/*
 * Builds firmware upgrade files for the loader to read, or damaged ones for tests.
 * BuildFirmwareFile draws the header key, free bytes, key table and trailer from a seeded
 * generator, so one seed always gives the same file. It scrambles the plain image with the key
 * table through ScrambleFirmwareImage. ComposeFirmwareFile then lays out the fields, masks the
 * header words with the header key and stores a byte sum at the end. Any damage is applied after
 * that sum, so it is not covered by it. CheckFirmwareInput is separate and lists what the loader
 * would refuse.
 */
#include "tools/fwbuild/FwBuild.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace {

// Writes into the vector's storage with the platform byte order; the caller keeps at plus two
// within the file.
void Put16(std::vector<uint8_t>& f, uint32_t at, uint16_t v) {
    ::Put16(f.data(), at, v);
}

void Put32(std::vector<uint8_t>& f, uint32_t at, uint32_t v) {
    ::Put32(f.data(), at, v);
}

// Reads back a 32-bit word in the same byte order that Put32 writes, so a stored sum can be
// changed in place.
uint32_t Get32(const std::vector<uint8_t>& f, uint32_t at) {
    return ::Get32(f.data() + at);
}

// Copies up to count bytes of src to f[at..]; the rest of the field stays zero.
template <class Src>
void PutField(std::vector<uint8_t>& f, uint32_t at, const Src& src, uint32_t count) {
    // Takes the shorter of field and source, so a long source is cut at the field's end. Because
    // the file starts zero-filled, a short source leaves zeros behind it.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(src.size()));
    std::copy_n(reinterpret_cast<const uint8_t*>(src.data()), n, f.begin() + at);
}

// A small generator for the key material: the same seed gives the same file.
class TKeyGen {
  public:
    // The seed is mixed once here, so nearby seeds such as 1 and 2 start from states far apart.
    explicit TKeyGen(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
    uint8_t Next() {
        // One linear congruential step. Only the top byte is returned, because the low bits of
        // such a generator repeat with short periods.
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state_ >> 24);
    }
    // Draws n bytes in order, so each call moves the stream on by n draws.
    std::vector<uint8_t> Bytes(size_t n) {
        std::vector<uint8_t> b(n);
        for (uint8_t& x : b) x = Next();
        return b;
    }

  private:
    uint32_t state_;
};

}  // namespace

// Nothing can be changed after the sum is stored without breaking it. BuildFirmwareFile relies on
// this to apply its damage afterwards.
std::vector<uint8_t> ComposeFirmwareFile(const TFwFileParts& Parts) {
    const uint32_t imageLength = FwImageLength(Parts.DataSize);
    const uint32_t sumAt = FwSumOffset(Parts.DataSize);
    // The file starts all zero, so every field that PutField fills only partly keeps zeros at its
    // end.
    std::vector<uint8_t> f(FwFileLength(Parts.DataSize), 0);

    for (size_t i = 0; i < kFwTag.size(); ++i) {
        const auto c = static_cast<uint8_t>(kFwTag[i]);
        // Zero bytes of the tag stay zero and all other bytes are masked. For example, a tag byte
        // c becomes c ^ FwTagMask, while a terminating 0 stays 0.
        f[kFwTagOffset + i] = c == 0 ? 0 : c ^ FwTagMask;
    }
    PutField(f, kFwFreeOffset, Parts.Free, 2);
    PutField(f, kFwVersionOffset, Parts.Version, kFwVersionLength);
    // The key itself is stored twice in the clear, at the key offset and as the second header
    // word. Every other header word is stored XORed with it.
    Put16(f, kFwHeaderKeyOffset, Parts.HeaderKey);
    Put16(f, kFwEndAddrOffset, Parts.EndAddr ^ Parts.HeaderKey);
    // The image length is stored in four-byte groups. For example, an image length of 0x100 is
    // stored as 0x40 ^ HeaderKey.
    Put16(f, kFwHeaderWord1Offset, static_cast<uint16_t>(imageLength / 4) ^ Parts.HeaderKey);
    Put16(f, kFwHeaderWord2Offset, Parts.HeaderKey);
    Put16(f, kFwDataSizeOffset, Parts.DataSize ^ Parts.HeaderKey);
    PutField(f, kFwDescriptionOffset, Parts.Description, kFwDescriptionLength);
    PutField(f, kFwKeyTableOffset, Parts.KeyTable, kFwKeyTableLength);
    // The scrambled image fills exactly imageLength bytes, and the trailer follows right after it.
    PutField(f, kFwImageOffset, Parts.ScrambledImage, imageLength);
    PutField(f, kFwImageOffset + imageLength, Parts.Trailer, kFwTrailerLength);

    uint32_t sum = 0;
    // Sums every byte in front of the sum except the two free bytes. For example, header bytes 01
    // 02 with free bytes AA BB give 3.
    for (uint32_t i = 0; i < sumAt; ++i) {
        if (i == kFwFreeOffset || i == kFwFreeOffset + 1) continue;
        sum += f[i];
    }
    Put32(f, sumAt, sum);
    return f;
}

// Each four-byte group uses only two key bytes, k and k+1, each applied twice. The key position
// repeats every kFwKeyAreaSize bytes of image.
std::vector<uint8_t> ScrambleFirmwareImage(std::span<const uint8_t> Plain,
                                           std::span<const uint8_t> KeyTable) {
    // The image length is capped at 0xFFFF before FwImageLength rounds it up. This is the same cap
    // BuildFirmwareFile puts on DataSize, so the two lengths agree.
    const uint32_t length =
        FwImageLength(static_cast<uint16_t>(std::min<size_t>(Plain.size(), 0xFFFF)));
    // Key bytes that the table does not supply stay zero, so they leave those image bytes
    // unchanged.
    std::array<uint8_t, kFwKeyAreaSize> key{};
    std::copy_n(KeyTable.begin(), std::min<size_t>(KeyTable.size(), kFwKeyTableLength),
                key.begin());
    // The padding past the plain image is 0xFF, the erased value, before it is scrambled.
    std::vector<uint8_t> out(length, 0xFF);
    std::copy_n(Plain.begin(), std::min<size_t>(Plain.size(), length), out.begin());
    for (uint32_t at = 0; at < length; at += 4) {
        const uint32_t k = at % kFwKeyAreaSize;
        out[at] ^= key[k];
        out[at + 1] ^= key[k + 1];
        out[at + 2] ^= key[k];
        out[at + 3] ^= key[k + 1];
    }
    return out;
}

// The generator is drawn in a fixed order: header key, free bytes, key table, then trailer.
// Reordering these lines changes every file made from a given seed.
std::vector<uint8_t> BuildFirmwareFile(const TFwBuildInput& Input) {
    TKeyGen gen(Input.Seed);
    std::vector<uint8_t> image = Input.Image;
    // Size damage pads the image with 0xFF to one byte past kFwMaxDataSize. An image that is
    // already longer is left as it is. In both cases the file stays consistent, only too large.
    if (Input.Damage == TFwDamage::Size && image.size() <= kFwMaxDataSize) {
        image.resize(kFwMaxDataSize + 1, 0xFF);
    }
    TFwFileParts parts;
    parts.Version = Input.Version;
    parts.HeaderKey = static_cast<uint16_t>(gen.Next() | (gen.Next() << 8));
    // End damage puts the end address one whole block beyond kFwMaxEndAddr, whatever --end was
    // given.
    parts.EndAddr = Input.Damage == TFwDamage::End ? kFwMaxEndAddr + kFwBlockUnits : Input.EndAddr;
    parts.DataSize = static_cast<uint16_t>(std::min<size_t>(image.size(), 0xFFFF));
    parts.Free = {gen.Next(), gen.Next()};
    parts.Description = "Tavrin410KVQ programmer firmware " + Input.Version;
    parts.KeyTable = gen.Bytes(kFwKeyTableLength);
    parts.ScrambledImage = ScrambleFirmwareImage(image, parts.KeyTable);
    parts.Trailer = gen.Bytes(kFwTrailerLength);

    std::vector<uint8_t> file = ComposeFirmwareFile(parts);
    // Tag damage flips the low bit of the first tag byte after the sum was taken.
    if (Input.Damage == TFwDamage::Tag) file[kFwTagOffset] ^= 0x01;
    // Sum damage adds one to the stored sum and leaves every other byte alone.
    if (Input.Damage == TFwDamage::Sum)
        Put32(file, FwSumOffset(parts.DataSize), Get32(file, FwSumOffset(parts.DataSize)) + 1);
    return file;
}

// Input.Damage is never read here, so damaged and good builds are checked alike.
std::vector<std::string> CheckFirmwareInput(const TFwBuildInput& Input) {
    std::vector<std::string> problems;
    if (Input.Version.size() > kFwVersionLength) {
        problems.push_back("the version text is longer than " + std::to_string(kFwVersionLength) +
                           " bytes");
    }
    // An empty version is reported here as well, because it has no first character 'V'.
    if (Input.Version.empty() || Input.Version.front() != 'V') {
        problems.push_back(
            "the version text does not begin with 'V': programmers compare it with the part of "
            "their name from \" V\" on");
    }
    if (Input.Image.size() > kFwMaxDataSize) {
        problems.push_back("the image is longer than " + std::to_string(kFwMaxDataSize) + " bytes");
    }
    // The end must lie above kFwBaseAddr and no higher than kFwMaxEndAddr. The block count is
    // worked out only for an end in that range.
    if (Input.EndAddr > kFwMaxEndAddr || Input.EndAddr <= kFwBaseAddr) {
        problems.push_back("the end address lies outside 0x2001..0xA000");
    } else {
        // Every block whose address is below the end goes.
        const uint32_t blocks = (Input.EndAddr - kFwBaseAddr + kFwBlockUnits - 1) / kFwBlockUnits;
        // The count rounds up to whole blocks. For example, EndAddr = kFwBaseAddr + kFwBlockUnits
        // + 1 gives 2 blocks, so 2 * kFwBlockPayload image bytes are needed.
        const uint32_t sent = blocks * kFwBlockPayload;
        if (Input.Image.size() < sent) {
            problems.push_back("the image is shorter than the " + std::to_string(sent) +
                               " bytes that the upgrade sends up to the end address");
        }
    }
    return problems;
}
