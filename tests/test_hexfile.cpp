// Intel HEX reading and writing: record decoding, the option-byte window, destination
// limits, faulty records with OK and Abort, and the writer's layouts.
#include <gtest/gtest.h>

#include <QStringList>

#include "ObjReaderFixture.h"
#include "platform/Errors.h"
#include "support/ScriptedDialogs.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

// Each test feeds in-memory text to ReadHexFile under the name "in.hex" through ReadWith. The
// default start and end are distinctive values, so a test can tell whether the reader replaced the
// caller's range.
class HexFileTest : public ObjReaderTest {
  protected:
    void Read(const QByteArray& text, uint32_t base = 0, uint32_t start = 0x11111111,
              uint32_t end = 0x22222222) {
        ReadWith(ReadHexFile, "in.hex", text, base, start, end);
    }
};

// One ParseHexLine call and what it must leave behind. code is the expected return value, sum the
// expected running sum of stored data bytes. lowest and highest are the expected absolute address
// range, starting from 0xFFFFFFFF and 0.
struct ParseCase {
    const char* what;
    std::string line;
    uint32_t base;
    uint8_t code;
    uint32_t storedAt;  // index of the first stored byte
    Bytes stored;       // bytes expected there (empty: nothing stored anywhere)
    // Sum of the data bytes the call accepted, e.g. 1+2+3+4 = 10 for k4.
    uint32_t sum;
    // Absolute addresses of the first and last data byte, not offsets from the base. Rows that
    // accept no data keep the untouched pair 0xFFFFFFFF and 0, the empty range.
    uint32_t lowest, highest;
};

const Bytes k4 = {0x01, 0x02, 0x03, 0x04};

// With the 0xEE fill, a count equal to the buffer size proves that no byte was written.
size_t Count(const Bytes& b, uint8_t v) {
    return static_cast<size_t>(std::count(b.begin(), b.end(), v));
}

TEST_F(HexFileTest, ParseHexLineCases) {
    // Checksum worked through: 04+00+10+00+01+02+03+04 = 0x1E, and 0x100-0x1E = 0xE2. The assert
    // checks the helper before the table relies on it.
    const std::string data10 = HexRecord(0x00, 0x0010, k4);  // ":0400100001020304E2"
    ASSERT_EQ(data10, ":0400100001020304E2");
    // Notes on the rows. With base 8, address 0x10 is stored at index 8 but lowest stays 0x10. A
    // wrong checksum returns 4 after the data were already stored and summed. Data below the base
    // are dropped with code 0, so their checksum is not tested. A type 02 or 04 record with a
    // non-zero address returns 3. Types 03 and 05 return 0 and store nothing. Cut lines return 4;
    // empty or space-led lines return 1.
    const std::vector<ParseCase> cases = {
        {"data record", data10, 0, 0, 0x10, k4, 10, 0x10, 0x13},
        {"lower-case digits",
         Lower(HexRecord(0x00, 0x00AB, {0xAB, 0xCD, 0xEF})),
         0,
         0,
         0xAB,
         {0xAB, 0xCD, 0xEF},
         0xAB + 0xCD + 0xEF,
         0xAB,
         0xAD},
        {"relative to the base", data10, 0x8, 0, 0x8, k4, 10, 0x10, 0x13},
        {"wrong checksum stores first", ":0400100001020304E3", 0, 4, 0x10, k4, 10, 0x10, 0x13},
        {"below the base, bad checksum too",
         ":0400100001020304E3",
         0x11,
         0,
         0,
         {},
         0,
         0xFFFFFFFF,
         0},
        {"type 03", HexRecord(0x03, 0, {0, 0, 0x12, 0x34}), 0, 0, 0, {}, 0, 0xFFFFFFFF, 0},
        {"type 05", HexRecord(0x05, 0, {0x08, 0, 0x12, 0x34}), 0, 0, 0, {}, 0, 0xFFFFFFFF, 0},
        {"no data bytes, any type, checksum untested",
         ":00000006AA",
         0,
         0,
         0,
         {},
         0,
         0xFFFFFFFF,
         0},
        {"type 06", HexRecord(0x06, 0, {0x00}), 0, 5, 0, {}, 0, 0xFFFFFFFF, 0},
        {"type 02 with address 0010",
         HexRecord(0x02, 0x0010, {0x10, 0x00}),
         0,
         3,
         0,
         {},
         0,
         0xFFFFFFFF,
         0},
        {"type 04 with address 0001",
         HexRecord(0x04, 0x0001, {0x00, 0x01}),
         0,
         3,
         0,
         {},
         0,
         0xFFFFFFFF,
         0},
        {"leading space", " " + data10, 0, 1, 0, {}, 0, 0xFFFFFFFF, 0},
        {"empty line", "", 0, 1, 0, {}, 0, 0xFFFFFFFF, 0},
        {"no checksum", ":0400100001020304", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"shorter than its count", ":10001000AABB", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"header cut", ":0400", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
        {"type 04 cut", ":02000004080", 0, 4, 0, {}, 0, 0xFFFFFFFF, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilling the whole window before each case makes the count below see only this call's
        // bytes.
        image.assign(kObjWindowSize, 0xEE);
        // Fresh bases and an empty range for each case, so any stored byte moves lo and hi.
        uint32_t lin = 0, seg = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
        EXPECT_EQ(ParseHexLine(c.line, c.base, image, lin, seg, lo, hi, s), c.code);
        EXPECT_EQ(s, c.sum);
        EXPECT_EQ(lo, c.lowest);
        EXPECT_EQ(hi, c.highest);
        // Counting every non-0xEE byte also catches stores outside storedAt. No expected byte in
        // the table is 0xEE, so each stored byte counts.
        const size_t changed =
            std::count_if(image.begin(), image.end(), [](uint8_t b) { return b != 0xEE; });
        EXPECT_EQ(changed, c.stored.size());
        if (!c.stored.empty()) {
            EXPECT_EQ(
                Bytes(image.begin() + c.storedAt, image.begin() + c.storedAt + c.stored.size()),
                c.stored);
        }
    }
}

// The type 04 data 0800 give a linear base of 0x08000000. The type 02 data 1000 give 0x1000*16 =
// 0x10000. A data record at 0x0010 lands at 0x08000000+0x10000+0x10 = 0x08010010. That is index
// 0x10010 past the read base.
TEST_F(HexFileTest, BothBasesAddUp) {
    uint32_t lin = 0, seg = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    const uint32_t base = 0x08000000;
    EXPECT_EQ(ParseHexLine(":020000040800F2", base, image, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(lin, 0x08000000u);
    EXPECT_EQ(ParseHexLine(HexRecord(0x02, 0, {0x10, 0x00}), base, image, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(seg, 0x10000u);
    EXPECT_EQ(lin, 0x08000000u);  // a type-02 record leaves the linear base
    EXPECT_EQ(ParseHexLine(HexRecord(0x00, 0x0010, k4), base, image, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(lo, 0x08010010u);
    EXPECT_EQ(Bytes(image.begin() + 0x10010, image.begin() + 0x10014), k4);
    // A wrong checksum still sets the base.
    EXPECT_EQ(ParseHexLine(":020000040801F0", base, image, lin, seg, lo, hi, s), 4);
    EXPECT_EQ(lin, 0x08010000u);
    EXPECT_EQ(seg, 0x10000u);  // and a type-04 record leaves the segment base
}

TEST_F(HexFileTest, DataBeyondTheWindowIgnored) {
    uint32_t lin = 0x00400000, seg = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    // 4 MiB above the base, with a wrong checksum: ignored without a code.
    EXPECT_EQ(ParseHexLine(":0400100001020304E3", 0, image, lin, seg, lo, hi, s), 0);
    // Neither the sum nor the range moves, so data outside the window count as unread. Their wrong
    // checksum (E3 instead of E2) is never tested, hence code 0.
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(Count(image, 0xEE), size_t{kObjWindowSize});
}

TEST_F(HexFileTest, RecordsAreCutAtTheDestinationEnd) {
    // The destination is the middle of a larger buffer; its neighbours must stay intact.
    Bytes guarded(0x40, 0xEE);
    // The destination covers guarded[0x10..0x23], 0x14 bytes. The record's indices 0x10..0x17 fit
    // only up to 0x13, which is guarded[0x20..0x23].
    const std::span<uint8_t> dest(guarded.data() + 0x10, 0x14);
    uint32_t lin = 0, seg = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ParseHexLine(HexRecord(0x00, 0x0010, eight), 0, dest, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(Bytes(guarded.begin() + 0x20, guarded.begin() + 0x24), Bytes({1, 2, 3, 4}));
    // The 0x40-0x24 = 0x1C bytes after the destination stay 0xEE.
    EXPECT_EQ(std::count(guarded.begin() + 0x24, guarded.end(), 0xEE), 0x1C);
    // Everything before guarded[0x20] is untouched, including the first 0x10 destination bytes
    // that the record does not address.
    EXPECT_EQ(std::count(guarded.begin(), guarded.begin() + 0x20, 0xEE), 0x20);
    // The record is reported as read.
    EXPECT_EQ(s, 36u);
    // Sum 1+2+...+8 = 36 and highest 0x17 include the four bytes that were cut off.
    EXPECT_EQ(hi, 0x17u);
}

// What did not fit the destination is gathered: the lowest address and the count; data
// stored at the watched bytes are noted.
TEST_F(HexFileTest, DataLeftOutAreGathered) {
    // Each row gives a name, its records, the lowest left-out address (UINT64_MAX: none), the
    // left-out count, and whether the watched bytes were written. "across the end" runs
    // 0x10F8..0x1107, so 8 bytes from 0x1100 are left out. "past the end" reports 0x1200 although
    // it comes second, and 3*4 = 12 bytes. The type 04 record with data 0040 moves the last row up
    // by 0x400000. Data below the base or in the option-byte window are not counted as left out.
    ExpectLeftOut(
        ReadHexFile, "in.hex",
        {
            {"fits", {HexRecord(0, 0x10F0, Bytes(16, 1))}, UINT64_MAX, 0, true},
            {"across the end", {HexRecord(0, 0x10F8, Bytes(16, 1))}, 0x1100, 8, true},
            {"past the end, lowest first",
             {HexRecord(0, 0x1300, k4), HexRecord(0, 0x1200, k4), HexRecord(0, 0x1280, k4)},
             0x1200,
             12,
             false},
            {"beyond the 4 MiB window",
             {HexRecord(4, 0, {0x00, 0x40}), HexRecord(0, 0x10F8, k4)},
             0x4010F8,
             4,
             false},
            {"below the base", {HexRecord(0, 0x0F00, k4)}, UINT64_MAX, 0, false},
            {"option-byte window", {HexRecord(0, 0x8000, k4)}, UINT64_MAX, 0, false},
            {"next to the watched bytes",
             {HexRecord(0, 0x10F4, k4), HexRecord(0, 0x10FC, k4)},
             UINT64_MAX,
             0,
             false},
            {"one watched byte", {HexRecord(0, 0x10FB, {0xFF})}, UINT64_MAX, 0, true},
        });
}

TEST_F(HexFileTest, OptionByteWindow) {
    // Records inside this address's window go to TargetImages.OptionBytes instead of the given
    // buffer.
    ChipParams.OptFileAddr = 0x00001000;
    TargetImages.CfgBlock.fill(0x77);  // lies right after the option bytes
    uint32_t lin = 0, seg = 0, lo = 0xFFFFFFFF, hi = 0, s = 0;
    // Address 0x1104: index (0x104 mod 256) = 4, whatever buffer the call was given.
    EXPECT_EQ(ParseHexLine(HexRecord(0x00, 0x1104, k4), 0, image, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(Bytes(TargetImages.OptionBytes.begin() + 4, TargetImages.OptionBytes.begin() + 8),
              k4);
    EXPECT_EQ(lo, 0xFFFFFFFFu);  // the range leaves window records out
    EXPECT_EQ(hi, 0u);
    // Window data still add to the sum: 1+2+3+4 = 10.
    EXPECT_EQ(s, 10u);
    EXPECT_EQ(Count(image, 0xEE), size_t{kObjWindowSize});
    // A record whose index runs past byte 255 is cut there; its checksum is tested.
    EXPECT_EQ(ParseHexLine(HexRecord(0x00, 0x10FE, {9, 8, 7, 6}), 0, image, lin, seg, lo, hi, s),
              0);
    // 0x10FE gives index 0xFE, so 9 and 8 fill bytes 0xFE and 0xFF. 7 and 6 are dropped, and the
    // CfgBlock checks show that nothing spilled.
    EXPECT_EQ(TargetImages.OptionBytes[0xFE], 9);
    EXPECT_EQ(TargetImages.OptionBytes[0xFF], 8);
    EXPECT_EQ(TargetImages.CfgBlock[0], 0x77);
    EXPECT_EQ(TargetImages.CfgBlock[1], 0x77);
    // Correct checksum would be 0x100-(04+11+04+00+01+02+03+04) = 0xDD. 0F gives code 4, so window
    // records are checked too.
    EXPECT_EQ(ParseHexLine(":04110400010203040F", 0, image, lin, seg, lo, hi, s), 4);
    // 0xFFFFFFFF is no window: the same address goes to the image.
    ChipParams.OptFileAddr = 0xFFFFFFFF;
    // With base 0 the address is also the index, 0x1104.
    EXPECT_EQ(ParseHexLine(HexRecord(0x00, 0x1104, k4), 0, image, lin, seg, lo, hi, s), 0);
    EXPECT_EQ(Bytes(image.begin() + 0x1104, image.begin() + 0x1108), k4);
}

// ---- reading files ----

TEST_F(HexFileTest, EndRecords) {
    // Only the upper-case end records stop reading. A lower-case one is parsed as a record with no
    // data bytes, which returns 0. Reading then continues, storing 0x22 at 0x100 and moving
    // endAddr there.
    struct Case {
        const char* end;
        bool endsReading;
    } cases[] = {{":00000001FF", true},
                 {":00FFFF0101", true},
                 {":00000001ff", false},
                 {":00ffff0101", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        image.assign(kObjWindowSize, 0xEE);
        Read(TextLines({HexRecord(0, 0x0000, {0x11}), c.end, HexRecord(0, 0x0100, {0x22})}));
        EXPECT_EQ(image[0], 0x11);
        EXPECT_EQ(image[0x100], c.endsReading ? 0xEE : 0x22);
        EXPECT_EQ(endAddr, c.endsReading ? 0u : 0x100u);
        // No row raises a dialog, since zero-length records never give an error code.
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(HexFileTest, LowerCaseFileReadsLikeUpperCase) {
    std::vector<std::string> lines = {":020000040800F2", HexRecord(0, 0xFFF0, Pattern(16)),
                                      ":020000040801F1", HexRecord(0, 0x0000, Pattern(32, 9))};
    QByteArray upper, lower;
    for (const auto& l : lines) {
        upper += QByteArray::fromStdString(l) + "\r\n";
        lower += QByteArray::fromStdString(Lower(l)) + "\n";
    }
    // Type 04 records 0800 and 0801 split the data: 16 bytes at 0x0800FFF0..0x0800FFFF and 32 at
    // 0x08010000..0x0801001F. That gives the range checked at the end.
    Read(upper, 0x08000000);
    const Bytes first = image;
    const uint32_t s1 = sum, a1 = startAddr, e1 = endAddr;
    // Refilled so the lower-case read cannot inherit bytes from the first read.
    image.assign(kObjWindowSize, 0xEE);
    Read(lower, 0x08000000);
    EXPECT_EQ(image, first);
    EXPECT_EQ(sum, s1);
    EXPECT_EQ(startAddr, a1);
    EXPECT_EQ(endAddr, e1);
    EXPECT_EQ(startAddr, 0x0800FFF0u);
    EXPECT_EQ(endAddr, 0x0801001Fu);
}

TEST_F(HexFileTest, FaultyRecordsWithOkAndAbort) {
    // Row codes: '?' in place of the colon gives 1; a type 02 record at a non-zero address gives
    // 3. The correct checksum for ":01002000A1" is 0x100-0xC2 = 0x3E, so 3F gives 4. Only that row
    // stores A1 at 0x20, because data are stored before the checksum is tested.
    struct Case {
        const char* what;
        std::string faulty;
        int code;
        Bytes storedAt20;  // what the faulty record left at 0x20
    } cases[] = {
        {"no colon", "?" + HexRecord(0, 0x20, {0xA1}).substr(1), 1, {0xEE}},
        {"type 02 address not 0000", HexRecord(0x02, 0x0010, {0x10, 0}), 3, {0xEE}},
        {"wrong checksum", ":01002000A13F", 4, {0xA1}},
        {"short record", ":10002000A1", 4, {0xEE}},
        {"type 06", HexRecord(0x06, 0x20, {0xA1}), 5, {0xEE}},
    };
    for (const Case& c : cases) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (ok ? " OK" : " Abort"));
            image.assign(kObjWindowSize, 0xEE);
            dialogs.shown.clear();
            // Scripted answer: true presses OK and reading continues; false presses Abort and
            // reading stops.
            dialogs.answers = {ok};
            // Line 4 is the faulty one: blank and short lines count too.
            Read(TextLines(
                {HexRecord(0, 0x10, {0x10}), "", "x", c.faulty, HexRecord(0, 0x40, {0x40})}));
            // Exactly one dialog, so the blank line and "x" raise none even though "x" has no
            // colon.
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("OkAbort"));
            EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Line 4 Data Error : %1.").arg(c.code));
            EXPECT_EQ(complete, ok);
            EXPECT_EQ(image[0x20], c.storedAt20[0]);
            EXPECT_EQ(image[0x40], ok ? 0x40 : 0xEE);
            // The first record sets startAddr whichever button was pressed.
            EXPECT_EQ(startAddr, 0x10u);
            // After Abort the range is the one before the faulty line.
            EXPECT_EQ(endAddr, ok ? 0x40u : 0x10u);
        }
    }
}

TEST_F(HexFileTest, AbortKeepsRangeOfLinesBeforeTheFaultyOne) {
    dialogs.answers = {false};
    Read(TextLines({HexRecord(0, 0x10, {0x10}), ":01002000A13F", HexRecord(0, 0x40, {0x40})}));
    EXPECT_EQ(image[0x20], 0xA1);  // stored before the checksum failed
    EXPECT_EQ(endAddr, 0x10u);
    // The range is rolled back after Abort, but the sum still holds the 0xA1 stored by the faulty
    // record: 0x10+0xA1.
    EXPECT_EQ(sum, 0x10u + 0xA1u);
}

TEST_F(HexFileTest, LineNumbersBeyond65535AreShownWhole) {
    QByteArray text;
    for (int i = 0; i < 70000; ++i) text += ":00000000\r\n";  // no data: ignored
    text += "x\r\n:01002000A13F\r\n";
    dialogs.answers = {true};
    Read(text);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Line 70002 Data Error : 4."));
}

TEST_F(HexFileTest, RangeWhenNothingOrNoDataWasParsed) {
    // No line reached the parser: the caller's values stay.
    Read(TextLines({"", "ab", ":00000001FF", HexRecord(0, 0, {1})}), 0, 0x1234, 0x5678);
    // Blank and short lines are skipped and the end record stops reading, so the caller's 0x1234
    // and 0x5678 survive.
    EXPECT_EQ(startAddr, 0x1234u);
    EXPECT_EQ(endAddr, 0x5678u);
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(image[0], 0xEE);
    // Parsed lines without data: the empty range.
    Read(TextLines({":020000040000FA", HexRecord(0, 0x10, {1})}), 0x100, 0x1234, 0x5678);
    // The type 04 record was parsed, so the range was reset. The data at 0x10 lie below base 0x100
    // and are dropped, which leaves it empty.
    EXPECT_EQ(startAddr, 0xFFFFFFFFu);
    EXPECT_EQ(endAddr, 0u);
    // No end record needed; CR-only and LF-only line ends.
    Read(QByteArray::fromStdString(HexRecord(0, 0, {1}) + "\r" + HexRecord(0, 1, {2}) + "\n" +
                                   HexRecord(0, 2, {3})));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 3), Bytes({1, 2, 3}));
    // All three records are read: 1+2+3 = 6.
    EXPECT_EQ(sum, 6u);
}

TEST_F(HexFileTest, MissingFileRaisesInOutError) {
    EXPECT_THROW(ReadHexFile(Path("none.hex"), 0, image, startAddr, endAddr, sum), EInOutError);
    // The exception comes before any byte of the image is written or any dialog is shown.
    EXPECT_EQ(Count(image, 0xEE), size_t{kObjWindowSize});
    EXPECT_TRUE(dialogs.shown.empty());
}

// ---- writing files ----

QStringList FileLines(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Splitting on CR LF leaves an empty last element only if the final line also ends in CR LF.
    // It is removed after the check.
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends in CR LF";
    lines.removeLast();
    return lines;
}

TEST_F(HexFileTest, Write128KiBFrom08000000) {
    const Bytes src = Pattern(0x20000);
    WriteHexFile(Path("out.hex"), src, 0x08000000, 0x08000000, 0x0801FFFF);
    const QStringList lines = FileLines(Path("out.hex"));
    // 0x20000 bytes in 32-byte records make 4096 data records, 2048 per 64 KiB segment. Add three
    // type 04 records (0800, 0801, 0802) and the end record.
    ASSERT_EQ(lines.size(), 1 + 4096 + 2 + 1);
    EXPECT_EQ(lines[0], QStringLiteral(":020000040800F2"));
    EXPECT_EQ(lines[1].left(9), QStringLiteral(":20000000"));
    EXPECT_EQ(lines[2048].left(9), QStringLiteral(":20FFE000"));
    EXPECT_EQ(lines[2049], QStringLiteral(":020000040801F1"));
    EXPECT_EQ(lines[2050].left(9), QStringLiteral(":20000000"));
    // The writer still emits a type 04 record for 0x0802 after the last data record, even though
    // no data follow it.
    EXPECT_EQ(lines[4098], QStringLiteral(":020000040802F0"));
    EXPECT_EQ(lines[4099], QStringLiteral(":00000001FF"));
    for (int i = 1; i < 4098; ++i) {
        if (i == 2049) continue;
        // 75 characters: colon, count 2, address 4, type 2, 32 data bytes as 64, checksum 2.
        ASSERT_EQ(lines[i].size(), 75) << i;
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral(":20"))) << i;
    }
    EXPECT_EQ(lines[1],
              QString::fromStdString(HexRecord(0, 0, Bytes(src.begin(), src.begin() + 32))));
    // And it reads back to the same bytes.
    Read(ReadFileBytes(Path("out.hex")), 0x08000000);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 0x20000), src);
    EXPECT_EQ(startAddr, 0x08000000u);
    EXPECT_EQ(endAddr, 0x0801FFFFu);
}

TEST_F(HexFileTest, WriteSmallRange) {
    Bytes src(0x20);
    for (int i = 0; i < 0x20; ++i) src[i] = static_cast<uint8_t>(i);
    // The end address is inclusive: 0x0000..0x0010 is 17 bytes, so 0x10 alone forms the last
    // record. Its checksum is 0x100-(01+10+10) = 0xDF.
    WriteHexFile(Path("small.hex"), src, 0, 0x0000, 0x0010);
    EXPECT_EQ(ReadFileBytes(Path("small.hex")),
              QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                         ":0100100010DF\r\n"
                         ":00000001FF\r\n"));
}

TEST_F(HexFileTest, WriteUnalignedRangeAcrossBoundaries) {
    // 32-byte records from the start address, cut at each 64 KiB boundary.
    const Bytes src = Pattern(0x30000, 5);
    WriteHexFile(Path("odd.hex"), src, 0, 0x0FFF5, 0x2000A);
    const QStringList lines = FileLines(Path("odd.hex"));
    EXPECT_EQ(lines[0], QStringLiteral(":020000040000FA"));
    // 0x0FFF5..0xFFFF is 0x0B bytes. The record is cut there and the next one starts after the
    // type 04 record for segment 0001.
    EXPECT_EQ(lines[1].left(9), QStringLiteral(":0BFFF500"));  // up to 0xFFFF
    EXPECT_EQ(lines[2], QStringLiteral(":020000040001F9"));
    EXPECT_EQ(lines[3].left(9), QStringLiteral(":20000000"));
    Read(ReadFileBytes(Path("odd.hex")));
    EXPECT_EQ(startAddr, 0x0FFF5u);
    EXPECT_EQ(endAddr, 0x2000Au);
    // The end 0x2000A is inclusive, so the compared span ends at 0x2000B.
    EXPECT_TRUE(std::equal(src.begin() + 0x0FFF5, src.begin() + 0x2000B, image.begin() + 0x0FFF5));
    EXPECT_EQ(image[0x0FFF4], 0xEE);
    EXPECT_EQ(image[0x2000B], 0xEE);
}

TEST_F(HexFileTest, WriteEmptyRanges) {
    const Bytes src = Pattern(0x20000);
    // Start above end writes only the end record.
    WriteHexFile(Path("e1.hex"), src, 0, 0x10, 0x0F);
    EXPECT_EQ(ReadFileBytes(Path("e1.hex")), QByteArray(":00000001FF\r\n"));
    WriteHexFile(Path("e2.hex"), src, 0, 0x10011, 0x10010);
    // Even an empty range starting at 0x10011 writes the type 04 record for that address's upper
    // 16 bits.
    EXPECT_EQ(ReadFileBytes(Path("e2.hex")), QByteArray(":020000040001F9\r\n:00000001FF\r\n"));
}

TEST_F(HexFileTest, WriteFailureRaisesInOutError) {
    const Bytes src = Pattern(16);
    // The folder does not exist, so the file cannot be created.
    EXPECT_THROW(WriteHexFile(Path("no/such/folder.hex"), src, 0, 0, 15), EInOutError);
}

}  // namespace
