// The programmer firmware file: its layout as the loader reads it, the descrambling in
// groups of four, the sum, what a bad file keeps and changes, the size limits, and the
// builder tool that makes such files.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/FirmwareBytes.h"
#include "link/FirmwareUpgrade.h"
#include "target/SharedRecords.h"
#include "tools/fwbuild/FwBuild.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Key byte i of the test files: never zero, and different at the places the tests look.
uint8_t KeyByte(size_t i) {
    return static_cast<uint8_t>(1 + i % 251);
}

Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 8));
    return b;
}

class FwFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetSharedRecords(true); }
    void TearDown() override { ResetSharedRecords(true); }

    QString Write(const Bytes& bytes, const QString& name = QStringLiteral("TavrinKVQ.KBN")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    void Load(const Bytes& bytes) { LoadFirmwareFile(Write(bytes)); }

    // Parts of a file with the given data size whose scrambled image is a known pattern.
    static TFwFileParts Parts(uint16_t dataSize, const std::string& version = "V1.21",
                              uint16_t endAddr = 0x6000) {
        TFwFileParts p;
        p.Version = version;
        p.HeaderKey = 0x3CA5;
        p.EndAddr = endAddr;
        p.DataSize = dataSize;
        p.Free = {0x12, 0x34};
        p.Description = "test firmware";
        p.KeyTable.resize(kFwKeyTableLength);
        for (size_t i = 0; i < p.KeyTable.size(); ++i) p.KeyTable[i] = KeyByte(i);
        p.ScrambledImage = Pattern(FwImageLength(dataSize), 3);
        p.Trailer = Pattern(kFwTrailerLength, 5);
        return p;
    }
    static Bytes Build(const std::string& version, const Bytes& image, uint16_t end,
                       TFwDamage damage = TFwDamage::None) {
        TFwBuildInput in;
        in.Version = version;
        in.Image = image;
        in.EndAddr = end;
        in.Damage = damage;
        return BuildFirmwareFile(in);
    }
    static std::string Version() { return std::string(FirmwareFile.FwVersion.data()); }
    static Bytes Front(size_t n) {
        return Bytes(FirmwareFile.FwFileBuf.begin(), FirmwareFile.FwFileBuf.begin() + n);
    }

    QTemporaryDir dir;
};

// The image length follows the data size in whole groups of 16 bytes; the sum lies
// behind image and trailer, and bytes after it are not read.
TEST_F(FwFileTest, LayoutFollowsDataSize) {
    const struct {
        uint16_t dataSize;
        size_t fileLength;
    } cases[] = {{0, 4188}, {1, 4204}, {15, 4204}, {16, 4204}, {17, 4220}, {4096, 8284}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSize);
        Bytes file = ComposeFirmwareFile(Parts(c.dataSize));
        ASSERT_EQ(file.size(), c.fileLength);
        Load(file);
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, 1);
        EXPECT_EQ(FirmwareFile.FwDataSize, c.dataSize);
        EXPECT_EQ(FirmwareFile.FwEndAddr, 0x6000);
        EXPECT_EQ(FirmwareFile.FwBaseAddr, 0x2000);
        EXPECT_EQ(Version(), "V1.21");

        file.insert(file.end(), {0x00, 0x11, 0x22});
        Load(file);
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, 1) << "bytes after the sum";
    }
}

// Every byte from the tag to the end of the trailer takes part in the sum, except bytes 8
// and 9; bytes after the sum do not.
TEST_F(FwFileTest, SumCoversEveryByteButTheFreePair) {
    const uint16_t dataSize = 40;
    const Bytes good = ComposeFirmwareFile(Parts(dataSize));
    const uint32_t image = kFwImageOffset, trailer = image + FwImageLength(dataSize);
    const struct {
        const char* what;
        uint32_t offset;
        bool stillGood;
    } cases[] = {
        {"free byte 8", 8, true},
        {"free byte 9", 9, true},
        {"version", kFwVersionOffset + 3, false},
        {"unused header word", kFwHeaderWord2Offset, false},
        {"description", kFwDescriptionOffset + 63, false},
        {"key table", kFwKeyTableOffset + kFwKeyTableLength - 1, false},
        {"image", image + 5, false},
        {"last trailer byte", trailer + kFwTrailerLength - 1, false},
        {"sum", trailer + kFwTrailerLength, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        file[c.offset] ^= 0x5A;
        Load(file);
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, c.stillGood ? 1 : 0);
    }
}

// Group g is unmasked with key bytes 4g mod 4096 and the next one, alternately; key bytes
// from 3240 on are zero, so those groups pass unchanged.
TEST_F(FwFileTest, GroupsTakeTheirKeyBytes) {
    const uint16_t dataSize = 4112;  // groups 0..1027
    const TFwFileParts parts = Parts(dataSize);
    Load(ComposeFirmwareFile(parts));
    ASSERT_EQ(FirmwareFile.FirmwareFileOk, 1);
    const struct {
        uint32_t group;
        int key0;  // key byte index, -1 for none
    } cases[] = {{0, 0},    {1, 4},     {809, 3236}, {810, -1},
                 {811, -1}, {1023, -1}, {1024, 0},   {1025, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const uint8_t k0 = c.key0 < 0 ? 0 : KeyByte(c.key0);
        const uint8_t k1 = c.key0 < 0 ? 0 : KeyByte(c.key0 + 1);
        const uint8_t* s = parts.ScrambledImage.data() + 4 * c.group;
        const Bytes plain(FirmwareFile.FwFileBuf.begin() + 4 * c.group,
                          FirmwareFile.FwFileBuf.begin() + 4 * c.group + 4);
        EXPECT_EQ(plain, (Bytes{static_cast<uint8_t>(s[0] ^ k0), static_cast<uint8_t>(s[1] ^ k1),
                                static_cast<uint8_t>(s[2] ^ k0), static_cast<uint8_t>(s[3] ^ k1)}));
    }
}

// A wrong tag changes nothing of the previous load but the buffer; a right tag with a
// wrong sum takes the new version and header values and is not good.
TEST_F(FwFileTest, BadFilesKeepOrTakeValuesByTag) {
    Load(Build("V1.21", Pattern(0x8000, 1), 0x6000));
    ASSERT_EQ(FirmwareFile.FirmwareFileOk, 1);

    const Bytes wrongTag = Build("V9.99", Pattern(0x1000, 2), 0x3000, TFwDamage::Tag);
    Load(wrongTag);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_EQ(Version(), "V1.21");
    EXPECT_EQ(FirmwareFile.FwEndAddr, 0x6000);
    EXPECT_EQ(FirmwareFile.FwDataSize, 0x8000);
    EXPECT_EQ(Front(wrongTag.size()), wrongTag) << "the buffer holds the raw file";

    Load(Build("V1.30", Pattern(0x1000, 2), 0x3000, TFwDamage::Sum));
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_EQ(Version(), "V1.30");
    EXPECT_EQ(FirmwareFile.FwEndAddr, 0x3000);
    EXPECT_EQ(FirmwareFile.FwDataSize, 0x1000);
}

TEST_F(FwFileTest, MissingFileIsNotGoodAndKeepsTheVersion) {
    Load(Build("V1.21", Pattern(0x800, 1), 0x2400));
    ASSERT_EQ(FirmwareFile.FirmwareFileOk, 1);
    LoadFirmwareFile(dir.filePath(QStringLiteral("nothing.KBN")));
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_EQ(Version(), "V1.21");
    EXPECT_TRUE(std::all_of(FirmwareFile.FwFileBuf.begin(), FirmwareFile.FwFileBuf.end(),
                            [](uint8_t b) { return b == 0xFF; }));
}

// The image, trailer and sum must fit the 64 KiB buffer, the end address must lie above
// the base (the block count would wrap) and keep every block inside the buffer; a longer
// file whose layout fits is read up to its sum.
TEST_F(FwFileTest, SizeAndEndLimits) {
    const struct {
        const char* what;
        size_t imageSize;
        uint16_t end;
        TFwDamage damage;
        size_t padTo;  // file length after padding with junk; 0 none
        uint8_t ok;
    } cases[] = {
        {"largest image", kFwMaxDataSize, 0xA000, TFwDamage::None, 0, 1},
        {"one byte more", kFwMaxDataSize, 0xA000, TFwDamage::Size, 0, 0},
        {"good file with junk past 64 KiB", 0x2000, 0x4000, TFwDamage::None, 0x18000, 1},
        {"end one unit too high", 0x2000, 0xA001, TFwDamage::None, 0, 0},
        {"end a block too high", 0x2000, 0x6000, TFwDamage::End, 0, 0},
        {"end one unit above the base", 0x800, 0x2001, TFwDamage::None, 0, 1},
        {"end at the base", 0x800, 0x2000, TFwDamage::None, 0, 0},
        {"end below the base", 0x800, 0x1000, TFwDamage::None, 0, 0},
        {"end 0", 0x800, 0x0000, TFwDamage::None, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Build("V2.00", Pattern(c.imageSize, 9), c.end, c.damage);
        if (c.padTo > file.size()) file.resize(c.padTo, 0xA5);
        Load(file);
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, c.ok);
    }
    // The refused size has a self-consistent layout beyond the buffer.
    EXPECT_GT(Build("V2.00", {}, 0x2400, TFwDamage::Size).size(), kFwFileBufSize);
}

// Bytes missing at the end read as 0xFF: the header and version of a file cut behind its
// tag come from them.
TEST_F(FwFileTest, FileCutShortIsNotGood) {
    Bytes file = Build("V1.21", Pattern(0x1000, 4), 0x2800);
    file.resize(file.size() - 100);
    Load(file);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_EQ(Version(), "V1.21");

    file.resize(kFwVersionOffset);
    Load(file);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_EQ(Version(), std::string(kFwVersionLength, '\xFF'));
    EXPECT_EQ(FirmwareFile.FwEndAddr, 0);
    EXPECT_EQ(FirmwareFile.FwDataSize, 0);
    EXPECT_EQ(FirmwareFile.FwBaseAddr, 0x2000);
}

// What the builder makes, the loader reads back: version, end, size and the plain image.
TEST_F(FwFileTest, BuilderAndLoaderRoundTrip) {
    const struct {
        std::string version;
        size_t imageSize;
        uint16_t end;
        uint32_t seed;
    } cases[] = {
        {"V1.21", 0x8000, 0x6000, 1},
        {"V1.3", 0, 0x2001, 2},
        {"V2.00.0123456789abcdef", 4099, 0x2800, 3},  // 22 characters, no terminator in the file
        {"V9", kFwMaxDataSize, 0xA000, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SlotBuffers[0].PacketBuf.fill(0xA5);
        const Bytes image = Pattern(c.imageSize, c.seed);
        TFwBuildInput in;
        in.Version = c.version;
        in.Image = image;
        in.EndAddr = c.end;
        in.Seed = c.seed;
        Load(BuildFirmwareFile(in));
        ASSERT_EQ(FirmwareFile.FirmwareFileOk, 1);
        EXPECT_EQ(Version(), c.version);
        EXPECT_EQ(FirmwareFile.FwVersion[c.version.size()], 0);
        EXPECT_EQ(FirmwareFile.FwEndAddr, c.end);
        EXPECT_EQ(FirmwareFile.FwDataSize, c.imageSize);
        EXPECT_EQ(Front(image.size()), image);
        EXPECT_TRUE(std::all_of(SlotBuffers[0].PacketBuf.begin(), SlotBuffers[0].PacketBuf.end(),
                                [](uint8_t b) { return b == 0xA5; }))
            << "slot 0's last packet is left alone";
    }
}

// The tag reader adds raw bytes to the sum and turns a zero byte into character 0, not
// into the mask; the version reader never leaves FwVersion without its terminating zero.
TEST(FwReaders, MaskedTextAndVersion) {
    const uint8_t raw[] = {0x79, 0x00, 0x2D, 0xFF};
    uint32_t sum = 7;
    std::string text = "old";
    ReadMaskedText(raw, sum, 4, 0x2D, text);
    EXPECT_EQ(text, std::string("T\0\0\xD2", 4));
    EXPECT_EQ(sum, 7u + 0x79 + 0x2D + 0xFF);

    ResetSharedRecords(true);
    const std::string longText(40, 'V');
    sum = 0;
    ReadFwVersion(reinterpret_cast<const uint8_t*>(longText.data()), sum, 40);
    EXPECT_EQ(std::string(FirmwareFile.FwVersion.data()), std::string(31, 'V'));
    EXPECT_EQ(sum, 40u * 'V');
}

// The builder's command line: a good file, a damaged one, and refused input.
TEST_F(FwFileTest, BuilderCommandLine) {
    const QString tool = QStringLiteral(TVK_BINARY_DIR "/tools/fwbuild/kvqfwbuild");
    ASSERT_TRUE(QFile::exists(tool));
    const Bytes image = Pattern(0x8000, 6);
    const QString imagePath = Write(image, QStringLiteral("fw.bin"));
    const QString out = dir.filePath(QStringLiteral("TavrinKVQ.KBN"));
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(10000));
        return p.exitCode();
    };
    const QStringList base = {
        QStringLiteral("--version"), QStringLiteral("V1.21"),  QStringLiteral("--image"), imagePath,
        QStringLiteral("--end"),     QStringLiteral("0x6000"), QStringLiteral("-o"),      out};

    ASSERT_EQ(run(base), 0);
    LoadFirmwareFile(out);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 1);
    EXPECT_EQ(Version(), "V1.21");
    EXPECT_EQ(FirmwareFile.FwEndAddr, 0x6000);
    EXPECT_EQ(Front(image.size()), image);

    const struct {
        const char* damage;
        uint8_t ok;
    } damages[] = {{"tag", 0}, {"sum", 0}, {"size", 0}, {"end", 0}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.damage);
        ASSERT_EQ(run(base + QStringList{QStringLiteral("--damage"), QLatin1String(d.damage)}), 0);
        LoadFirmwareFile(out);
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, d.ok);
    }

    QFile::remove(out);
    EXPECT_EQ(run({QStringLiteral("--version"), QStringLiteral("V1.21")}), 2) << "missing options";
    QStringList tooHigh = base;
    tooHigh[5] = QStringLiteral("0xA400");
    EXPECT_EQ(run(tooHigh), 1);
    QStringList longVersion = base;
    longVersion[1] = QStringLiteral("Tavrin410KVQ V1.21 build 7");
    EXPECT_EQ(run(longVersion), 1);
    EXPECT_FALSE(QFile::exists(out)) << "refused input writes nothing";
}

}  // namespace
