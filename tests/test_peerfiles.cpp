// Object files shared with other tools: files made by objcopy and srec_cat are read to
// the bytes srec_cat itself takes from them, and files written here are read back by
// srec_cat to the same bytes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "ObjFileTestUtil.h"
#include "support/ScriptedDialogs.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

// Selects the reader used here and srec_cat's input option, -intel or -motorola.
enum class Kind { Hex, SRec };

struct ToolRun {
    bool ok = false;
    QString errors;
};

// The tool is looked up on the search path and given 30 seconds; ok needs a finished run, a normal
// exit and exit code 0, so a tool that cannot start fails too. Standard error is kept for the
// messages.
ToolRun RunTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool), args);
    ToolRun r;
    r.ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// srec_cat's messages other than the two notes on records that S-record files may
// leave out (no S0 header is written here; neither tool writes a start address).
QString Unexpected(QString messages) {
    // Line breaks become spaces so a note wrapped over lines still matches; once the notes are
    // removed, simplified() leaves an empty string when nothing else was said.
    messages.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression known(
        QStringLiteral("srec_cat: \\S+: \\d+: warning: no (header|execution\\s+start\\s+address) "
                       "record"));
    return messages.remove(known).simplified();
}

// Hex digits without leading zeros: 0x0800FF00 gives "0x800ff00".
QString Hex(uint32_t v) {
    return QStringLiteral("0x%1").arg(v, 0, 16);
}

class PeerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body when either tool is missing.
        for (const char* tool : {"objcopy", "srec_cat"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ResetSharedRecords();
        ChipParams.OptFileAddr = 0xFFFFFFFF;
        source = QStringLiteral(TVK_FIXTURES "/objfiles/peer.bin");
        data = ReadFileBytes(source);
        // The fixture must be 600 bytes: every address range below ends at start + 599.
        ASSERT_EQ(data.size(), 600);
    }
    void TearDown() override { ResetSharedRecords(); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // srec_cat's bytes of an object file, from address base on.
    QByteArray SrecCatBinary(const QString& file, Kind kind, uint32_t base) {
        // The old output is removed first so a failed run cannot hand back the previous case's
        // file. With -offset minus base, address base becomes file offset 0, so data at addr
        // starts at offset addr - base.
        const QString out = Path(QStringLiteral("ref.bin"));
        QFile::remove(out);
        const ToolRun r = RunTool(
            QStringLiteral("srec_cat"),
            {file, kind == Kind::Hex ? QStringLiteral("-intel") : QStringLiteral("-motorola"),
             QStringLiteral("-offset"), QStringLiteral("-") + Hex(base), QStringLiteral("-o"), out,
             QStringLiteral("-binary")});
        EXPECT_TRUE(r.ok) << r.errors.toStdString();
        EXPECT_EQ(Unexpected(r.errors), QString()) << r.errors.toStdString();
        return ReadFileBytes(out);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QString source;
    QByteArray data;
};

struct PeerCase {
    const char* what;
    const char* tool;
    QStringList args;  // {in}, {out} and {addr} stand for the files and the address
    Kind kind;
    uint32_t addr;       // where the fixture is placed
    const char* marker;  // a line start that shows the addressing in use
};

// The Intel HEX marker ":02000002" opens an extended segment address record and ":02000004" an
// extended linear one; S1, S2 and S3 carry 16, 24 and 32-bit addresses, so each case checks the
// addressing its address forces.
TEST_F(PeerFilesTest, ReadFilesOfOtherTools) {
    const QStringList objcopyHex = {"-I",     "binary", "-O",   "ihex", "--change-addresses",
                                    "{addr}", "{in}",   "{out}"};
    const QStringList objcopySrec = {"-I",     "binary", "-O",   "srec", "--change-addresses",
                                     "{addr}", "{in}",   "{out}"};
    auto srecCat = [](const char* format, const char* length) {
        return QStringList{
            "{in}", "-binary", "-offset", "{addr}",
            "-o",   "{out}",   format,    QString::fromLatin1("-address-length=") + length};
    };
    const std::vector<PeerCase> cases = {
        {"objcopy, segment addresses", "objcopy", objcopyHex, Kind::Hex, 0x0001FF00, ":02000002"},
        {"objcopy, linear addresses", "objcopy", objcopyHex, Kind::Hex, 0x0800FF00, ":02000004"},
        {"srec_cat, segment addresses", "srec_cat", srecCat("-intel", "3"), Kind::Hex, 0x0001FF00,
         ":02000002"},
        {"srec_cat, linear addresses", "srec_cat", srecCat("-intel", "4"), Kind::Hex, 0x0800FF00,
         ":02000004"},
        {"objcopy, S1", "objcopy", objcopySrec, Kind::SRec, 0x0000FC00, "S1"},
        {"objcopy, S2", "objcopy", objcopySrec, Kind::SRec, 0x0001FF00, "S2"},
        {"objcopy, S3", "objcopy", objcopySrec, Kind::SRec, 0x0800FF00, "S3"},
        {"srec_cat, S1", "srec_cat", srecCat("-motorola", "2"), Kind::SRec, 0x0000FC00, "S1"},
        {"srec_cat, S2", "srec_cat", srecCat("-motorola", "3"), Kind::SRec, 0x0001FF00, "S2"},
        {"srec_cat, S3", "srec_cat", srecCat("-motorola", "4"), Kind::SRec, 0x0800FF00, "S3"},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file =
            Path(c.kind == Kind::Hex ? QStringLiteral("peer.hex") : QStringLiteral("peer.s19"));
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("{in}"), source);
        args.replaceInStrings(QStringLiteral("{out}"), file);
        args.replaceInStrings(QStringLiteral("{addr}"), Hex(c.addr));
        const ToolRun made = RunTool(QString::fromLatin1(c.tool), args);
        ASSERT_TRUE(made.ok) << made.errors.toStdString();
        const QByteArray text = ReadFileBytes(file);
        ASSERT_TRUE(text.contains("\n" + QByteArray(c.marker)) || text.startsWith(c.marker));

        // The window starts at the address rounded down to 64 KiB: 0x0800FF00 gives base
        // 0x08000000 and first offset 0xFF00.
        const uint32_t base = c.addr & 0xFFFF0000;
        Bytes image(kObjWindowSize, 0xFF);
        uint32_t start = 0, end = 0, sum = 0;
        if (c.kind == Kind::Hex)
            ReadHexFile(file, base, image, start, end, sum);
        else
            ReadS19File(file, base, image, start, end, sum);
        // No dialog means the reader raised no complaint; start and end are the first and last
        // address, addr + 599 for 600 bytes.
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(start, c.addr);
        EXPECT_EQ(end, c.addr + 599);

        const QByteArray ref = SrecCatBinary(file, c.kind, base);
        const uint32_t first = c.addr - base;
        ASSERT_EQ(ref.size(), qsizetype(first + 600));
        EXPECT_EQ(ref.mid(first), data);
        EXPECT_TRUE(std::equal(ref.begin() + first, ref.end(), image.begin() + first,
                               [](char a, uint8_t b) { return uint8_t(a) == b; }));
        // The 0xFF bytes around the data show the reader wrote nothing outside it, and sum is the
        // plain byte total of the 600 bytes.
        EXPECT_EQ(image[first - 1], 0xFF);
        EXPECT_EQ(image[first + 600], 0xFF);
        uint32_t expectedSum = 0;
        for (char b : data) expectedSum += uint8_t(b);
        EXPECT_EQ(sum, expectedSum);
    }
}

// The lead shows the record size: ":10FC0000" is a 16-byte HEX record at 0xFC00, and S1 count 0x23
// = 2 address + 32 data + 1 check byte, S2 0x24 and S3 0x25 likewise with 3 and 4 address bytes.
// Across 64 KiB the file opens with an extended linear address record for 0x0800.
TEST_F(PeerFilesTest, SrecCatReadsFilesWrittenHere) {
    struct Case {
        const char* what;
        Kind kind;
        uint32_t addr;
        const char* lead;  // the first characters of the file: the layout in use
    } cases[] = {
        {"HEX, 16-byte records", Kind::Hex, 0x0000FC00, ":10FC0000"},
        {"HEX, across a 64 KiB boundary", Kind::Hex, 0x0800FF00, ":020000040800F2"},
        {"S1", Kind::SRec, 0x0000FC00, "S123FC00"},
        {"S2", Kind::SRec, 0x0001FF00, "S22401FF00"},
        {"S3", Kind::SRec, 0x0800FF00, "S3250800FF00"},
    };
    const Bytes bytes(data.begin(), data.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path(QStringLiteral("written.obj"));
        if (c.kind == Kind::Hex)
            WriteHexFile(file, bytes, c.addr, c.addr, c.addr + 599);
        else
            WriteS19File(file, bytes, c.addr, c.addr, c.addr + 599);
        EXPECT_TRUE(ReadFileBytes(file).startsWith(c.lead));
        // With base = addr, srec_cat's binary starts at the first data byte, so it must equal the
        // fixture exactly.
        EXPECT_EQ(SrecCatBinary(file, c.kind, c.addr), data);
    }
}

}  // namespace
