/*
 * Collects a chip read in a private buffer of whole blocks, filled by offset, then copies it over
 * the start of the flash image or frees it. BeginReadStage must come first; both commit and
 * discard leave the stage empty.
 */
#include "link/ReadStage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/CommandPackets.h"
#include "target/LoadedBytes.h"
#include "target/SharedRecords.h"

namespace {

std::vector<uint8_t> Stage;

}  // namespace

void BeginReadStage(uint32_t SizeKB) {
    // Rounds up to whole blocks, in 64 bits so SizeKB * 1024 cannot overflow.
    const uint64_t blocks = (static_cast<uint64_t>(SizeKB) * 1024 + kBlockBytes - 1) / kBlockBytes;
    const uint64_t bytes = std::min<uint64_t>(blocks * kBlockBytes, kFlashImageSize);
    Stage.assign(static_cast<size_t>(bytes), 0xFF);
}

void StoreInReadStage(uint32_t Offset, const uint8_t* Data, uint32_t Count) {
    // Stores made while no read runs meet an empty stage and are dropped.
    if (Offset >= Stage.size()) return;
    const size_t count = std::min<size_t>(Count, Stage.size() - Offset);
    std::memcpy(Stage.data() + Offset, Data, count);
}

void CommitReadStage() {
    std::copy(Stage.begin(), Stage.end(), TargetImages.FlashImage.begin());
    FlashBytesReplaced(0, Stage.size());
    DiscardReadStage();
}

void DiscardReadStage() {
    // Swapping with an empty vector frees the memory, which clear would keep.
    std::vector<uint8_t>().swap(Stage);
}

uint32_t ReadStageSize() {
    return static_cast<uint32_t>(Stage.size());
}
