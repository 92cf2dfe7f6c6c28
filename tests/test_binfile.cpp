// Raw binary files: the 1 MiB read cap, the destination's size, the byte sum, files that
// cannot be opened, and the writer's index rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <list>
#include <numeric>

#include "ObjFileTestUtil.h"
#include "platform/Errors.h"
#include "support/FedPipe.h"
#include "support/ShortRead.h"
#include "target/ObjectFiles.h"

namespace {

class BinFileTest : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

QByteArray AsBytes(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

TEST_F(BinFileTest, ReadSizes) {
    struct Case {
        size_t fileSize;
        int32_t lastIdx;
    } cases[] = {{0, -1}, {1, 0}, {1024, 1023}, {1025, 1024}, {0x180000, 0xFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSize);
        const Bytes file = Pattern(c.fileSize, 0x31);
        WriteFileBytes(Path("f.bin"), AsBytes(file));
        Bytes dest(0x200000, 0xEE);
        int32_t last = 77;
        uint32_t sum = 77;
        ReadBinFileSum(Path("f.bin"), dest, last, sum);
        EXPECT_EQ(last, c.lastIdx);
        const size_t n = static_cast<size_t>(c.lastIdx + 1);
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + n, dest.begin()));
        EXPECT_EQ(std::count(dest.begin() + n, dest.end(), 0xEE), std::ptrdiff_t(dest.size() - n));
        EXPECT_EQ(sum, std::accumulate(file.begin(), file.begin() + n, 0u));
        // Without the sum the same bytes arrive.
        Bytes again(0x200000, 0xEE);
        EXPECT_TRUE(ReadBinFile(Path("f.bin"), again, last));
        EXPECT_EQ(again, dest);
        EXPECT_EQ(last, c.lastIdx);
    }
}

TEST_F(BinFileTest, SumOfAbc) {
    WriteFileBytes(Path("abc.bin"), "abc");
    Bytes dest(16, 0);
    int32_t last = 0;
    uint32_t sum = 0;
    ReadBinFileSum(Path("abc.bin"), dest, last, sum);
    EXPECT_EQ(sum, 0x126u);
    EXPECT_EQ(last, 2);
}

TEST_F(BinFileTest, LongerThanTheDestinationIsCut) {
    WriteFileBytes(Path("long.bin"), AsBytes(Pattern(300)));
    Bytes guarded(512, 0xEE);
    int32_t last = 0;
    uint32_t sum = 0;
    ReadBinFileSum(Path("long.bin"), std::span<uint8_t>(guarded).subspan(16, 256), last, sum);
    EXPECT_EQ(last, 255);
    const Bytes p = Pattern(300);
    EXPECT_TRUE(std::equal(p.begin(), p.begin() + 256, guarded.begin() + 16));
    EXPECT_EQ(std::count(guarded.begin(), guarded.begin() + 16, 0xEE), 16);
    EXPECT_EQ(std::count(guarded.begin() + 272, guarded.end(), 0xEE), 512 - 272);
    EXPECT_EQ(sum, std::accumulate(p.begin(), p.begin() + 256, 0u));
}

// Raw files are read to their end, not to the size that the system gives: a pipe and a
// /proc file, whose size says 0, are read whole. The length returned counts every byte
// read, also those past the destination, which are not stored.
TEST_F(BinFileTest, ReadToTheEndOfTheFile) {
    const QString procFile = QStringLiteral("/proc/version");
    const QByteArray procText = ReadFileBytes(procFile);
    enum TSource { kPlain, kPipe, kProc };
    const QByteArray pattern = AsBytes(Pattern(3000, 7));
    struct Case {
        const char* what;
        TSource source;
        QByteArray content;
        size_t destSize;
    } cases[] = {
        {"plain file longer than the destination", kPlain, pattern, 1024},
        {"pipe", kPipe, pattern, 4096},
        {"pipe longer than the destination", kPipe, pattern, 1024},
        {"pipe longer than its own buffer", kPipe, AsBytes(Pattern(100000, 9)), 0x20000},
        {"empty pipe", kPipe, QByteArray(), 64},
        {"/proc file", kProc, procText, 4096},
    };
    std::list<TFedPipe> pipes;
    int made = 0;
    // A new file of the case's kind for each read: a pipe serves one reader.
    const auto source = [&](const Case& c) {
        const QString path = Path("src") + QString::number(made++) + QStringLiteral(".bin");
        switch (c.source) {
            case kPlain:
                WriteFileBytes(path, c.content);
                break;
            case kPipe:
                EXPECT_TRUE(pipes.emplace_back(path, c.content).Made());
                break;
            case kProc:
                EXPECT_TRUE(QFile::link(procFile, path));
                break;
        }
        return path;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.source == kProc && procText.isEmpty()) continue;
        const size_t n = std::min<size_t>(size_t(c.content.size()), c.destSize);
        const Bytes want(c.content.begin(), c.content.begin() + qsizetype(n));
        Bytes dest(c.destSize + 16, 0xEE);
        int32_t last = 77;
        uint32_t sum = 77;
        EXPECT_EQ(ReadBinFileSum(source(c), std::span<uint8_t>(dest).first(c.destSize), last, sum),
                  uint64_t(c.content.size()));
        EXPECT_EQ(last, int32_t(n) - 1);
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + qsizetype(n)), want);
        EXPECT_EQ(std::count(dest.begin() + qsizetype(n), dest.end(), 0xEE),
                  std::ptrdiff_t(dest.size() - n));
        EXPECT_EQ(sum, std::accumulate(want.begin(), want.end(), 0u));
        // Without the sum the same bytes arrive.
        Bytes again(c.destSize, 0xEE);
        EXPECT_TRUE(ReadBinFile(source(c), again, last));
        EXPECT_EQ(last, int32_t(n) - 1);
        EXPECT_EQ(Bytes(again.begin(), again.begin() + qsizetype(n)), want);
    }
}

// A file that cannot be opened: the plain reader reads nothing and says nothing, as its
// option-byte, OTP and firmware callers want; the object-file reader raises the error
// that the record readers raise.
TEST_F(BinFileTest, FileThatCannotBeOpened) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bin")));
    ASSERT_TRUE(QFile::link(Path("gone"), Path("dangling.bin")));
    for (const char* name : {"none.bin", "folder.bin", "dangling.bin"}) {
        SCOPED_TRACE(name);
        Bytes dest(64, 0xEE);
        int32_t last = 5;
        EXPECT_FALSE(ReadBinFile(Path(name), dest, last));
        EXPECT_EQ(last, -1);
        EXPECT_EQ(std::count(dest.begin(), dest.end(), 0xEE), 64);
        uint32_t sum = 5;
        try {
            ReadBinFileSum(Path(name), dest, last, sum);
            ADD_FAILURE() << "no error raised";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("Cannot open file \"%1\": ").arg(Path(name))))
                << e.Message().toStdString();
        }
        EXPECT_EQ(std::count(dest.begin(), dest.end(), 0xEE), 64);
    }
}

TEST_F(BinFileTest, WriteIndexRules) {
    const Bytes src = Pattern(256);
    struct Case {
        uint32_t start, end;
        size_t from, size;
    } cases[] = {
        {0, 127, 0, 128},         // exactly 128 bytes
        {10, 9, 0, 0},            // last index below the first: empty file
        {0, 0xFFFFFFFF, 0, 256},  // cut at the end of the source
        {300, 400, 0, 0},         // wholly outside the source
        {5, 5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        WriteBinFile(Path("w.bin"), src, c.start, c.end);
        EXPECT_EQ(ReadFileBytes(Path("w.bin")),
                  AsBytes(Bytes(src.begin() + c.from, src.begin() + c.from + c.size)));
    }
    // An empty source writes an empty file.
    WriteBinFile(Path("w.bin"), std::span<const uint8_t>(), 0, 0xFFFFFFFF);
    EXPECT_EQ(ReadFileBytes(Path("w.bin")), QByteArray());
}

TEST_F(BinFileTest, WriteReplacesAnOldFileAndReportsFailures) {
    WriteFileBytes(Path("old.bin"), "old contents");
    const Bytes src = Pattern(16);
    WriteBinFile(Path("old.bin"), src, 0, 15);
    EXPECT_EQ(ReadFileBytes(Path("old.bin")), AsBytes(src));
    EXPECT_THROW(WriteBinFile(Path("no/such/dir.bin"), src, 0, 15), EInOutError);
}

}  // namespace

// A file whose read gives fewer bytes than its size says: a kernel file whose size is a
// page while it holds a few bytes stands in for an I/O error or a file cut short. Neither
// reader takes it as whole.
TEST_F(BinFileTest, ReadThatStopsBeforeTheSize) {
    const QString kernelFile = KernelFileThatReadsShort();
    if (kernelFile.isEmpty()) GTEST_SKIP() << "no kernel file that reads short here";
    ASSERT_TRUE(QFile::link(kernelFile, Path("short.bin")));
    Bytes dest(0x2000, 0xEE);
    int32_t last = 5;
    EXPECT_FALSE(ReadBinFile(Path("short.bin"), dest, last));
    uint32_t sum = 5;
    try {
        ReadBinFileSum(Path("short.bin"), dest, last, sum);
        ADD_FAILURE() << "no error raised";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Cannot read file \"%1\": ").arg(Path("short.bin"))))
            << e.Message().toStdString();
    }
}
