// S-record reading and writing: record decoding, what is counted and what is stored,
// faulty records with OK and Abort, and the writer's three record sizes.
#include <gtest/gtest.h>

#include <QStringList>

#include "ObjReaderFixture.h"
#include "platform/Errors.h"
#include "support/ScriptedDialogs.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

// Counts the bytes equal to v. With the image filled with 0xEE beforehand, this shows how many
// bytes a parse wrote.
size_t Count(const Bytes& b, uint8_t v) {
    return static_cast<size_t>(std::count(b.begin(), b.end(), v));
}

// Read passes text through ReadS19File using the fixture's ReadWith, under the file name in.s19,
// with a base that defaults to 0.
class S19FileTest : public ObjReaderTest {
  protected:
    void Read(const QByteArray& text, uint32_t base = 0) {
        ReadWith(ReadS19File, "in.s19", text, base, 0x11111111, 0x22222222);
    }
};

// A four-byte payload whose sum, 1+2+3+4 = 10, appears in the sum expectations.
const Bytes k4 = {0x01, 0x02, 0x03, 0x04};

// One ParseS19Line case: the expected return code, the image offset and bytes stored, the running
// sum, and the lowest and highest addresses counted.
struct ParseCase {
    const char* what;
    std::string line;
    uint32_t base;
    uint8_t code;
    uint32_t storedAt;
    Bytes stored;  // empty: nothing stored
    uint32_t sum;
    uint32_t lowest, highest;
};

// Return codes in these cases: 0 accepted, 1 lower-case s or leading space, 2 unknown record type,
// 4 checksum or length fault. S0, S5 and S9 return 0 without storing or counting, even with a bad
// checksum. Records below the base, or 4 MiB above it, are counted in sum and range but not
// stored. A wrong S3 checksum still stores the data before returning 4.
TEST_F(S19FileTest, ParseS19LineCases) {
    const std::string s1 = SRecord('1', 2, 0x0010, k4);
    // Count 07 covers 2 address bytes, 4 data bytes and the checksum. 07+00+10+01+02+03+04 = 0x21,
    // and its ones' complement is DE.
    ASSERT_EQ(s1, "S107001001020304DE");
    const std::vector<ParseCase> cases = {
        {"S1", s1, 0, 0, 0x10, k4, 10, 0x10, 0x13},
        {"S2", SRecord('2', 3, 0x012345, k4), 0x010000, 0, 0x2345, k4, 10, 0x012345, 0x012348},
        {"S3", SRecord('3', 4, 0x08000100, k4), 0x08000000, 0, 0x100, k4, 10, 0x08000100,
         0x08000103},
        {"lower-case digits",
         "S1" + Lower(SRecord('1', 2, 0xABCD, {0xEF}).substr(2)),
         0,
         0,
         0xABCD,
         {0xEF},
         0xEF,
         0xABCD,
         0xABCD},
        {"lower-case s", "s107001001020304de", 0, 1, 0, {}, 0, 0xFFFFFFFF, 0},
        {"leading space", " " + s1, 0, 1, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S0 header", "S00600004844521B", 0, 0, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S5 count", "S5030004F8", 0, 0, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S9 with a bad checksum", "S9030000FF", 0, 0, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S4", "S407001001020304DE", 0, 2, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S6", "S607001001020304DE", 0, 2, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S and a letter", "SX07001001020304DE", 0, 2, 0, {}, 0, 0xFFFFFFFF, 0},
        {"S3 wrong checksum stores first", SRecord('3', 4, 0x20, k4).substr(0, 20) + "00", 0, 4,
         0x20, k4, 10, 0x20, 0x23},
        {"below the base: counted, not stored", s1, 0x100, 0, 0, {}, 10, 0x10, 0x13},
        {"4 MiB above the base: counted, not stored",
         SRecord('3', 4, 0x00400000, k4),
         0,
         0,
         0,
         {},
         10,
         0x00400000,
         0x00400003},
        {"dropped record with a bad checksum",
         "S107001001020304DF",
         0x100,
         4,
         0,
         {},
         10,
         0x10,
         0x13},
        {"count leaves no data byte", "S1030010EC", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"count below the address size", "S2030010EC", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"shorter than its count", "S1070010010203", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"type only", "S1", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case, so the 0xEE count reflects only that case's writes.
        image.assign(kObjWindowSize, 0xEE);
        // rec starts at 0x99, and lo/hi start at the empty range 0xFFFFFFFF/0, which cases that
        // count nothing expect to see unchanged.
        uint32_t rec = 0x99, lo = 0xFFFFFFFF, hi = 0, s = 0;
        EXPECT_EQ(ParseS19Line(c.line, c.base, image, rec, lo, hi, s), c.code);
        EXPECT_EQ(s, c.sum);
        EXPECT_EQ(lo, c.lowest);
        EXPECT_EQ(hi, c.highest);
        // Every byte outside the expected stored run must still be 0xEE, so nothing was written
        // elsewhere.
        EXPECT_EQ(Count(image, 0xEE), kObjWindowSize - c.stored.size());
        if (!c.stored.empty()) {
            EXPECT_EQ(
                Bytes(image.begin() + c.storedAt, image.begin() + c.storedAt + c.stored.size()),
                c.stored);
        }
    }
}

// rec receives the full record address, not its offset from the base 0x08000000.
TEST_F(S19FileTest, RecAddrReceivesTheRecordAddress) {
    uint32_t rec = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    EXPECT_EQ(ParseS19Line(SRecord('3', 4, 0x08001234, k4), 0x08000000, image, rec, lo, hi, s), 0);
    EXPECT_EQ(rec, 0x08001234u);
}

// Records inside the option-byte window go to TargetImages.OptionBytes at the address minus
// OptFileAddr, here 0x1FFFF804 → index 4, and leave image untouched.
TEST_F(S19FileTest, OptionByteWindowUsesTheFullDistance) {
    ChipParams.OptFileAddr = 0x1FFFF800;
    TargetImages.CfgBlock.fill(0x77);
    uint32_t rec = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    EXPECT_EQ(ParseS19Line(SRecord('3', 4, 0x1FFFF804, k4), 0x1FFFF000, image, rec, lo, hi, s), 0);
    EXPECT_EQ(Bytes(TargetImages.OptionBytes.begin() + 4, TargetImages.OptionBytes.begin() + 8),
              k4);
    EXPECT_EQ(Count(image, 0xEE), kObjWindowSize);
    EXPECT_EQ(lo, 0x1FFFF804u);  // window records count in the range here
    // Not reduced modulo 256: index 0x1FE and up lie beyond the option bytes and are cut.
    EXPECT_EQ(ParseS19Line(SRecord('3', 4, 0x1FFFF8FE, {9, 8, 7, 6}), 0, image, rec, lo, hi, s), 0);
    // The record at 0x1FFFF8FE starts at index 0xFE, so 9 and 8 fill the last two option bytes.
    // The rest is cut, and CfgBlock[0] stays 0x77, showing nothing spills over.
    EXPECT_EQ(TargetImages.OptionBytes[0xFE], 9);
    EXPECT_EQ(TargetImages.OptionBytes[0xFF], 8);
    EXPECT_EQ(TargetImages.CfgBlock[0], 0x77);
    // 0x1FFFF9F0 − 0x1FFFF800 = 0x1F0 lies past the option bytes, so nothing is stored. Its 10
    // still joins the sum, giving 10 + (9+8+7+6) + 10.
    EXPECT_EQ(ParseS19Line(SRecord('3', 4, 0x1FFFF9F0, k4), 0, image, rec, lo, hi, s), 0);
    EXPECT_EQ(TargetImages.OptionBytes[0xF0], 0);  // would be index 0x1F0: dropped
    EXPECT_EQ(TargetImages.CfgBlock[0xF0], 0x77);
    EXPECT_EQ(s, 10u + 30u + 10u);
}

// The destination is a 0x14-byte span starting 0x10 bytes into a guard buffer. The 8-byte record
// at 0x10 covers 0x10..0x17, but only 0x10..0x13 fit, landing at guarded 0x20..0x23. All 8 bytes
// count: the sum is 36 and the highest address is 0x17.
TEST_F(S19FileTest, RecordsAreCutAtTheDestinationEnd) {
    Bytes guarded(0x40, 0xEE);
    const std::span<uint8_t> dest(guarded.data() + 0x10, 0x14);
    uint32_t rec = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    EXPECT_EQ(
        ParseS19Line(SRecord('1', 2, 0x10, {1, 2, 3, 4, 5, 6, 7, 8}), 0, dest, rec, lo, hi, s), 0);
    EXPECT_EQ(Bytes(guarded.begin() + 0x20, guarded.begin() + 0x24), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(Count(guarded, 0xEE), 0x40u - 4);
    EXPECT_EQ(s, 36u);
    EXPECT_EQ(hi, 0x17u);
}

// What did not fit the destination is gathered: the lowest address and the count; data
// stored at the watched bytes are noted.
TEST_F(S19FileTest, DataLeftOutAreGathered) {
    // Each case gives the records, the lowest address left out, the byte count left out, and
    // whether a watched byte was written. A record across the end at 0x10F8 leaves out
    // 0x1100..0x1107, which is 8 bytes. Two records past the end report the lower, 0x1200, with 4
    // + 4 bytes. Records below the base or in the option-byte window are not gathered. The records
    // at 0x10F4 and 0x10FC are not noted, while a single byte at 0x10FB is.
    ExpectLeftOut(
        ReadS19File, "in.s19",
        {
            {"fits", {SRecord('1', 2, 0x10F0, Bytes(16, 1))}, UINT64_MAX, 0, true},
            {"across the end", {SRecord('1', 2, 0x10F8, Bytes(16, 1))}, 0x1100, 8, true},
            {"past the end, lowest first",
             {SRecord('1', 2, 0x1300, k4), SRecord('2', 3, 0x1200, k4)},
             0x1200,
             8,
             false},
            {"beyond the 4 MiB window", {SRecord('3', 4, 0x4010F8, k4)}, 0x4010F8, 4, false},
            {"below the base", {SRecord('1', 2, 0x0F00, k4)}, UINT64_MAX, 0, false},
            {"option-byte window", {SRecord('1', 2, 0x8000, k4)}, UINT64_MAX, 0, false},
            {"next to the watched bytes",
             {SRecord('1', 2, 0x10F4, k4), SRecord('2', 3, 0x10FC, k4)},
             UINT64_MAX,
             0,
             false},
            {"one watched byte", {SRecord('1', 2, 0x10FB, {0xFF})}, UINT64_MAX, 0, true},
        });
}

// ---- reading files ----

TEST_F(S19FileTest, HeaderDataEndAndDataAfterTheEnd) {
    // The header and the S9 add nothing to the sum. endAddr becomes 0x200 because reading goes on
    // after the S9.
    Read(TextLines({"S00600004844521B", SRecord('1', 2, 0x0100, k4), "S9030000FC",
                    SRecord('1', 2, 0x0200, {0x55})}));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Bytes(image.begin() + 0x100, image.begin() + 0x104), k4);
    EXPECT_EQ(image[0x200], 0x55);  // S9 does not end the reading
    EXPECT_EQ(startAddr, 0x100u);
    EXPECT_EQ(endAddr, 0x200u);
    EXPECT_EQ(sum, 10u + 0x55u);
}

// startAddr and endAddr are the lowest and highest addresses whatever the record order: 0x030000 +
// 32 − 1 = 0x03001F.
TEST_F(S19FileTest, DescendingOrder) {
    Read(TextLines({SRecord('2', 3, 0x030000, Pattern(32)), SRecord('2', 3, 0x020000, Pattern(8)),
                    SRecord('2', 3, 0x010010, Pattern(16))}));
    EXPECT_EQ(startAddr, 0x010010u);
    EXPECT_EQ(endAddr, 0x03001Fu);
}

TEST_F(S19FileTest, FaultyRecordsWithOkAndAbort) {
    struct Case {
        const char* what;
        std::string faulty;
        int code;
        uint8_t at20;
    } cases[] = {
        {"lower-case s", Lower(SRecord('1', 2, 0x20, {0xA1})), 1, 0xEE},
        {"S4", "S4" + SRecord('1', 2, 0x20, {0xA1}).substr(2), 2, 0xEE},
        {"wrong checksum", SRecord('1', 2, 0x20, {0xA1}).substr(0, 10) + "00", 4, 0xA1},
        {"short", "S10800200102", 4, 0xEE},
    };
    for (const Case& c : cases) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " OK" : " Abort"));
            image.assign(kObjWindowSize, 0xEE);
            dialogs.shown.clear();
            // One scripted answer to the single dialog: true is OK, false is Abort.
            dialogs.answers = {ok};
            Read(TextLines(
                {SRecord('1', 2, 0x10, {0x10}), "", "S", c.faulty, SRecord('1', 2, 0x40, {0x40})}));
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("OkAbort"));
            EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Line 4 Data Error : %1.").arg(c.code));
            EXPECT_EQ(complete, ok);
            EXPECT_EQ(image[0x20], c.at20);
            EXPECT_EQ(image[0x40], ok ? 0x40 : 0xEE);
            EXPECT_EQ(startAddr, 0x10u);
            EXPECT_EQ(endAddr, ok ? 0x40u : 0x10u);
        }
    }
}

TEST_F(S19FileTest, MissingFileRaisesInOutError) {
    // The missing file throws before any byte of the image is written.
    EXPECT_THROW(ReadS19File(Path("none.s19"), 0, image, startAddr, endAddr, sum), EInOutError);
    EXPECT_EQ(Count(image, 0xEE), kObjWindowSize);
}

// ---- writing files ----

TEST_F(S19FileTest, WriteLayoutsByEndAddress) {
    // Byte i holds i, so the written data can be compared directly.
    Bytes src(0x40);
    for (int i = 0; i < 0x40; ++i) src[i] = static_cast<uint8_t>(i);
    // An end address below 0x10000 selects S1 records with 32 data bytes each (count 0x23) and the
    // S9 end record.
    WriteS19File(Path("a.s19"), src, 0, 0x0000, 0x001F);
    EXPECT_EQ(ReadFileBytes(Path("a.s19")),
              QByteArray::fromStdString(SRecord('1', 2, 0, Bytes(src.begin(), src.begin() + 32)) +
                                        "\r\nS9030000FC\r\n"));
    EXPECT_TRUE(ReadFileBytes(Path("a.s19")).startsWith("S1230000000102"));

    // 33 bytes from 0x08000000: one full S3 record, one of a single byte, S7.
    WriteS19File(Path("b.s19"), src, 0x08000000, 0x08000000, 0x08000020);
    EXPECT_EQ(ReadFileBytes(Path("b.s19")),
              QByteArray::fromStdString(
                  SRecord('3', 4, 0x08000000, Bytes(src.begin(), src.begin() + 32)) + "\r\n" +
                  "S3060800002020" + HexByte(0xFF - ((6 + 8 + 0x20 + 0x20) & 0xFF)) + "\r\n" +
                  "S70500000000FA\r\n"));

    // S2 between 0x10000 and 0xFFFFFF.
    WriteS19File(Path("c.s19"), src, 0x00FFFFF0, 0x00FFFFF0, 0x00FFFFFF);
    EXPECT_EQ(
        ReadFileBytes(Path("c.s19")),
        QByteArray::fromStdString(SRecord('2', 3, 0xFFFFF0, Bytes(src.begin(), src.begin() + 16)) +
                                  "\r\nS804000000FB\r\n"));
    EXPECT_TRUE(ReadFileBytes(Path("c.s19")).startsWith("S214FFFFF0"));

    // Start above end: the end record alone.
    WriteS19File(Path("d.s19"), src, 0, 0x20, 0x1F);
    EXPECT_EQ(ReadFileBytes(Path("d.s19")), QByteArray("S9030000FC\r\n"));
}

TEST_F(S19FileTest, WriteReadsBack) {
    // 128 KiB are written from 0x08000007 to 0x0801FFF0 and read back with base 0x08000000. Image
    // offsets 7..0x1FFF0 then match the source, while neighbours 6 and 0x1FFF1 keep the 0xEE fill.
    const Bytes src = Pattern(0x20000, 3);
    WriteS19File(Path("r.s19"), src, 0x08000000, 0x08000007, 0x0801FFF0);
    Read(ReadFileBytes(Path("r.s19")), 0x08000000);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(startAddr, 0x08000007u);
    EXPECT_EQ(endAddr, 0x0801FFF0u);
    EXPECT_TRUE(std::equal(src.begin() + 7, src.begin() + 0x1FFF1, image.begin() + 7));
    EXPECT_EQ(image[6], 0xEE);
    EXPECT_EQ(image[0x1FFF1], 0xEE);
}

TEST_F(S19FileTest, WriteFailureRaisesInOutError) {
    const Bytes src = Pattern(16);
    // A path in a folder that does not exist cannot be opened, which raises EInOutError.
    EXPECT_THROW(WriteS19File(Path("no/such/folder.s19"), src, 0, 0, 15), EInOutError);
}

}  // namespace
