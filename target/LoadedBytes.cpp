#include "target/LoadedBytes.h"

#include <algorithm>

#include "target/ObjectFiles.h"
#include "target/SerialPlacement.h"
#include "target/SharedRecords.h"

TLoadedBytes LoadedBytes;

void TLoadedBytes::Write(uint8_t* Image, uint32_t Index, uint8_t Value) {
    uint8_t& byte = Image[Index];
    const auto at = bytes_.try_emplace(Index, TByte{byte, Value}).first;
    at->second.Written = Value;
    // Back to the loaded byte: nothing left to give back there.
    if (Value == at->second.Loaded) bytes_.erase(at);
    byte = Value;
}

void TLoadedBytes::Replaced(uint64_t From, uint64_t Count) {
    if (Count == 0 || From >= kFlashImageSize) return;
    const uint64_t end = std::min<uint64_t>(From + Count, kFlashImageSize);
    bytes_.erase(bytes_.lower_bound(static_cast<uint32_t>(From)),
                 bytes_.lower_bound(static_cast<uint32_t>(end)));
}

bool TLoadedBytes::TakeOutOf(uint8_t* Copy, uint64_t Count) const {
    bool changed = false;
    for (const auto& [index, b] : bytes_) {
        if (index >= Count) break;
        // A byte that no longer holds what was written there holds someone else's data.
        if (Copy[index] != b.Written) continue;
        Copy[index] = b.Loaded;
        changed = true;
    }
    return changed;
}

std::vector<uint32_t> TLoadedBytes::Indexes() const {
    std::vector<uint32_t> indexes;
    indexes.reserve(bytes_.size());
    for (const auto& entry : bytes_) indexes.push_back(entry.first);
    return indexes;
}

void FlashBytesReplaced(uint64_t From, uint64_t Count) {
    LoadedBytes.Replaced(From, Count);
    SerialInImage.Replaced(From, Count);
}

std::vector<uint32_t> ProgramWrittenIndexes() {
    std::vector<uint32_t> indexes = LoadedBytes.Indexes();
    // A number byte equal to the loaded one needs nothing given back, yet a file that
    // stores there still takes the number's place.
    for (uint32_t k = 0; k < kSerialSize; ++k) {
        if (SerialInImage.Holds(k)) indexes.push_back(SerialInImage.Indexes()[k]);
    }
    return indexes;
}

TFlashToSave::TFlashToSave(uint64_t Count, TSaveOf What) {
    const TImageChecksums& sums = ImageChecksums;
    const uint8_t* image = TargetImages.FlashImage.data();
    const size_t count = static_cast<size_t>(std::min<uint64_t>(Count, kFlashImageSize));
    bytes_ = std::span<const uint8_t>(image, count);
    crc_ = sums.FlashCrc;
    sum16_ = sums.FlashSum16;
    const bool memoryFile = What == TSaveOf::MemoryFile;
    if (memoryFile ? LoadedBytes.Empty() : !SerialInImage.Placed()) return;
    // The whole image, so that the checksum span is covered wherever it lies.
    copy_.assign(image, image + kFlashImageSize);
    const bool changed = memoryFile ? LoadedBytes.TakeOutOf(copy_.data(), copy_.size())
                                    : SerialInImage.TakeOutOf(copy_.data(), copy_.size());
    if (!changed) return;
    bytes_ = std::span<const uint8_t>(copy_).first(count);
    const TFlashSums stored =
        CalcFlashSums(copy_.data(), sums.FlashSumFirst, sums.FlashSumLast, sums.FlashSumNegated);
    crc_ = stored.Crc;
    sum16_ = stored.Sum16;
}
