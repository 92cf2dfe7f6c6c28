// Random firmware files against the loader and the block builder: whatever a file holds,
// nothing is read or written outside the buffers, a file is good exactly when its layout
// is whole, fits the buffer, ends above the base and keeps its blocks inside the buffer,
// and a good file's blocks can be built for every address. Seeded and bounded; run under
// ASan too.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "link/FirmwareUpgrade.h"
#include "target/SharedRecords.h"
#include "tools/fwbuild/FwBuild.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

TEST(FwFuzz, RandomFilesAndBlocks) {
    ResetSharedRecords(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TavrinKVQ.KBN"));
    std::mt19937 rng(20261216);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        TFwFileParts parts;
        parts.Version = std::string(rng() % 23, static_cast<char>('0' + rng() % 10));
        parts.HeaderKey = static_cast<uint16_t>(rng());
        // End addresses and data sizes around their limits as often as anywhere else.
        const uint16_t ends[] = {static_cast<uint16_t>(rng()), kFwBaseAddr, kFwMaxEndAddr,
                                 kFwMaxEndAddr + 1, static_cast<uint16_t>(0x2000 + rng() % 0x8000)};
        const uint16_t sizes[] = {static_cast<uint16_t>(rng()), 0, kFwMaxDataSize,
                                  kFwMaxDataSize + 1, static_cast<uint16_t>(rng() % 0x2000)};
        parts.EndAddr = ends[rng() % 5];
        parts.DataSize = sizes[rng() % 5];
        parts.KeyTable = RandomBytes(rng, kFwKeyTableLength);
        parts.ScrambledImage = RandomBytes(rng, FwImageLength(parts.DataSize));
        parts.Trailer = RandomBytes(rng, kFwTrailerLength);
        Bytes file = ComposeFirmwareFile(parts);

        bool whole = true;
        switch (rng() % 4) {
            case 0:  // a byte flipped somewhere
                file[rng() % file.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
                whole = false;
                break;
            case 1:  // cut short
                file.resize(rng() % file.size());
                whole = false;
                break;
            case 2: {  // junk behind
                const Bytes junk = RandomBytes(rng, rng() % 5000);
                file.insert(file.end(), junk.begin(), junk.end());
                break;
            }
            default:
                break;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
        f.close();

        LoadFirmwareFile(path);
        const bool fits = parts.DataSize <= kFwMaxDataSize && parts.EndAddr > kFwBaseAddr &&
                          parts.EndAddr <= kFwMaxEndAddr;
        if (whole) {
            EXPECT_EQ(FirmwareFile.FirmwareFileOk, fits ? 1 : 0);
        }
        if (FirmwareFile.FirmwareFileOk) {
            EXPECT_LE(FirmwareFile.FwDataSize, kFwMaxDataSize);
            EXPECT_GT(FirmwareFile.FwEndAddr, kFwBaseAddr);
            EXPECT_LE(FirmwareFile.FwEndAddr, kFwMaxEndAddr);
        }
        EXPECT_EQ(FirmwareFile.FwVersion.back(), 0);

        // Blocks at any address stay inside the file buffer (no port: nothing is sent).
        SlotState[1].SlotBlockCount = static_cast<uint16_t>(rng());
        EXPECT_FALSE(SendFirmwareBlock(static_cast<uint16_t>(rng()), 1));
    }
    ResetSharedRecords(true);
}

}  // namespace
