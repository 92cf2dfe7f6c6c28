#pragma once
// The fixture of the record reader tests: a folder for the input file, scripted boxes, a
// destination window pre-filled with 0xEE, and the reader's results preset to marker
// values so that a field the reader leaves alone shows; the data left out are gathered and
// a few destination bytes watched.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ObjFileTestUtil.h"
#include "support/ScriptedDialogs.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

class ObjReaderTest : public ::testing::Test {
  protected:
    using Reader = bool (*)(const QString&, uint32_t, std::span<uint8_t>, uint32_t&, uint32_t&,
                            uint32_t&, TReadNotes*);

    void SetUp() override {
        ResetSharedRecords();
        ChipParams.OptFileAddr = 0xFFFFFFFF;
        image.assign(kObjWindowSize, 0xEE);
    }
    void TearDown() override { ResetSharedRecords(); }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Reads the text as the file `name` with StartAddr/EndAddr preset to the given values.
    void ReadWith(Reader reader, const char* name, const QByteArray& text, uint32_t base,
                  uint32_t start, uint32_t end) {
        WriteFileBytes(Path(name), text);
        startAddr = start;
        endAddr = end;
        notes = TReadNotes();
        notes.Watched.From = kWatchFrom;
        notes.Watched.To = kWatchTo;
        complete = reader(Path(name), base, image, startAddr, endAddr, sum, &notes);
    }

    // Files of records read into a destination of 0x100 bytes from base 0x1000, with an
    // option-byte window at 0x8000: the data left out, lowest address and count, and
    // whether data were stored at the watched indexes.
    struct LeftOutCase {
        const char* what;
        std::vector<std::string> records;
        uint64_t first;
        uint64_t count;
        bool watchedHit;
    };
    void ExpectLeftOut(Reader reader, const char* name, const std::vector<LeftOutCase>& cases) {
        ChipParams.OptFileAddr = 0x8000;
        for (const LeftOutCase& c : cases) {
            SCOPED_TRACE(c.what);
            image.assign(0x100, 0xEE);
            QByteArray text;
            for (const std::string& r : c.records) text += QByteArray::fromStdString(r) + "\r\n";
            ReadWith(reader, name, text, 0x1000, 0, 0);
            EXPECT_EQ(notes.LeftOut.FirstAddr, c.first);
            EXPECT_EQ(notes.LeftOut.Count, c.count);
            EXPECT_EQ(notes.Watched.Hit, c.watchedHit);
        }
        EXPECT_TRUE(dialogs.shown.empty());
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Bytes image;
    uint32_t startAddr = 0, endAddr = 0, sum = 0x5555;
    static constexpr uint64_t kWatchFrom = 0xF8;  // addresses 0x10F8..0x10FB from base 0x1000
    static constexpr uint64_t kWatchTo = 0xFB;
    TReadNotes notes;       // what did not fit the image, and the watched bytes
    bool complete = false;  // the reader's result: not stopped with Abort
};
