// The protection words of an HC32F460 file in a memory save: a load takes them out of the
// image (0xFF at 0x410..0x41F, not programmed as data), yet the saved file holds the bytes
// that the loaded files put there, in every format, so that opening it again gives the
// protection the file gave. Bytes that a chip read or a project load put there since are
// saved as they are; a project keeps the words as the image has them.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "OperationsFixture.h"
#include "ProjectTestUtil.h"
#include "target/ObjectFiles.h"
#include "target/OffsetDialog.h"
#include "target/UsedSerials.h"

namespace {

constexpr uint32_t kWordsAt = 0x410;
constexpr uint32_t kWordsSize = 16;

const Bytes kLevel1 = {0x11, 0x11, 0x5A, 0x5A};
const Bytes kEncrypt = {0x33, 0x33, 0x5A, 0x5A};
const Bytes kErased(kWordsSize, 0xFF);

// The file opened first: code around the words, level 1 and encryption on, and its own
// bytes in the last word.
Bytes FirstFile() {
    Bytes data = Pattern(0x2000, 3);
    const Bytes words = {0x11, 0x11, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF,
                         0x33, 0x33, 0x5A, 0x5A, 0x46, 0x47, 0x44, 0x45};
    std::copy(words.begin(), words.end(), data.begin() + kWordsAt);
    return data;
}
const Bytes kFirst = FirstFile();
const Bytes kFirstWords(kFirst.begin() + kWordsAt, kFirst.begin() + kWordsAt + kWordsSize);

Bytes With(Bytes bytes, uint32_t at, const Bytes& part) {
    std::copy(part.begin(), part.end(), bytes.begin() + at);
    return bytes;
}

}  // namespace

class ProtectionWordSaveTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        ChooseChip(QStringLiteral("HC32F460PETB"));
    }
    void LoadMore(uint32_t at, const Bytes& data) {
        const QString path = folder() + QStringLiteral("more.hex");
        WriteFileBytes(path, HexFileOf(data, at));
        dialogs.ChooseFile(path);
        form->SpdBtnLoadMore->click();
    }
    void RunAuto() {
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
    }
    // Opens an object file as the operator does; a raw file is placed at the flash start.
    void Open(const QString& path) {
        if (path.endsWith(QStringLiteral(".bin"))) {
            dialogs.forms.push_back([](QDialog&) {
                FormOfsAddr->EditOfsAddr->setText(QStringLiteral("0x00000000"));
                FormOfsAddr->BitBtn1->click();
            });
        }
        dialogs.ChooseFile(path);
        form->SpdBtnOpen->click();
        ASSERT_TRUE(dialogs.forms.empty());
    }
    // The words of a memory save in a format, read back by the program's own readers.
    Bytes SavedWords(const QString& path, int entry) {
        dialogs.ChooseFile(path, entry);
        form->SaveFile1->trigger();
        Bytes image(0x10000, 0xFF);
        uint32_t start = 0, end = 0, sum = 0;
        int32_t last = -1;
        if (entry == 1) {
            ReadBinFile(path, image, last);
        } else if (entry == 2) {
            ReadHexFile(path, 0, image, start, end, sum);
        } else {
            ReadS19File(path, 0, image, start, end, sum);
        }
        return Bytes(image.begin() + kWordsAt, image.begin() + kWordsAt + kWordsSize);
    }
    // The words that a project saved now stores.
    Bytes ProjectWords() {
        const QString path = folder() + QStringLiteral("saved.tvj");
        dialogs.ChooseFile(path);
        form->SavetoProjectFile1->trigger();
        const QByteArray file = prjtest::ReadFile(path);
        const prjtest::Layout layout{ChipParams.FlashSizeKB, 0};
        const Bytes flash = prjtest::DecodeSection(file, layout.MfmSalt(), layout.K * 1024, true);
        return Bytes(flash.begin() + kWordsAt, flash.begin() + kWordsAt + kWordsSize);
    }
    static Bytes ImageWords() {
        const auto at = TargetImages.FlashImage.begin() + kWordsAt;
        return Bytes(at, at + kWordsSize);
    }
};

TEST_F(ProtectionWordSaveTest, AMemorySaveStoresTheWordsTheFilesPutThere) {
    const QString first = folder() + QStringLiteral("first.hex");
    WriteFileBytes(first, HexFileOf(kFirst, 0));
    const QString project = folder() + QStringLiteral("first.tvj");
    const QString noWords = folder() + QStringLiteral("nowords.hex");
    WriteFileBytes(noWords, HexFileOf(Pattern(0x100, 9), 0x3000));
    const Bytes serial = {0x00, 0xAB, 0xCD, 0xEF};  // 0x00ABCDEF, big-endian as ticked
    const auto placeSerial = [this] {
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
        form->AddrEdit->setText(QStringLiteral("0x0000041C"));
        form->SNEdit1->setText(QStringLiteral("0x00ABCDEF"));
        OnlyProgrammers({0});
    };
    const struct {
        const char* what;
        std::function<void()> steps;  // after the first file's open
        Bytes saved;                  // the words of a memory save
        int reopened;     // ProtectFlags after that save is opened again; -1 not looked at
        Bytes project{};  // the words of a project save when not the image's
    } cases[] = {
        {"the open alone", [] {}, kFirstWords, 0x81},
        {"a load more elsewhere",
         [&] {
             LoadMore(0x3000, {1, 2, 3, 4});
         },
         kFirstWords, 0x81},
        // The merge's own level comes from its words and the 0xFF the open left; the saved
        // file tells the words of both files.
        {"a load more over a word",
         [&] {
             LoadMore(0x414, {0x22, 0x22, 0x5A, 0x5A});
         },
         With(kFirstWords, 4, {0x22, 0x22, 0x5A, 0x5A}), -1},
        {"a load more over the first word and under it",
         [&] {
             LoadMore(0x40E, {1, 2, 3, 4});
         },
         With(kFirstWords, 0, {3, 4}), -1},
        {"a project saved and loaded back",
         [&] {
             dialogs.ChooseFile(project);
             form->SavetoProjectFile1->trigger();
             dialogs.ChooseFile(project);
             form->LoadFromProjectFile1->trigger();
             ASSERT_EQ(dialogs.LastText(), QStringLiteral("Project File Open Success!"));
         },
         kErased, 0},
        {"a chip read",
         [&] {
             auto& chip = sim->Port(0)->Chip().Flash;
             std::fill(chip.begin() + kWordsAt, chip.begin() + kWordsAt + kWordsSize, 0x5C);
             form->ReadChipMemory1->trigger();
             ASSERT_TRUE(WaitIdle()) << Log();
         },
         Bytes(kWordsSize, 0x5C), 0},
        {"an open of a file without words", [&] { Open(noWords); }, kErased, 0},
        {"a chip change, then a load more elsewhere",
         [&] {
             ChooseChip(QStringLiteral("HC32F460PETB"));
             LoadMore(0x3000, {1, 2, 3, 4});
         },
         kErased, 0},
        // The number is the chip's, not the file's; a project keeps it out of its words too.
        {"a serial number in the last word",
         [&] {
             placeSerial();
             RunAuto();
             ASSERT_EQ(ImageWords(), With(kErased, 12, serial));
         },
         kFirstWords, 0x81, kErased},
        {"a serial number in the last word, then a load more over the first",
         [&] {
             placeSerial();
             RunAuto();
             LoadMore(0x410, {1, 2, 3, 4});
         },
         With(kFirstWords, 0, {1, 2, 3, 4}), 0x80},
        {"a serial number moved away from the last word",
         [&] {
             placeSerial();
             RunAuto();
             form->AddrEdit->setText(QStringLiteral("0x00001FF0"));
             ASSERT_EQ(ImageWords(), kErased);
         },
         kFirstWords, 0x81},
    };
    const struct {
        const char* name;
        int entry;  // of the save dialog: bin, hex, S-record
    } formats[] = {{"saved.bin", 1}, {"saved.hex", 2}, {"saved.mot", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();
        form->CheckBoxSN->setChecked(false);
        ChooseChip(QStringLiteral("HC32F460PETB"));
        Open(first);
        ASSERT_EQ(CtrlSettings.ProtectFlags, 0x81);
        ASSERT_EQ(ImageWords(), kErased);
        c.steps();
        const Bytes image = ImageWords();
        const Bytes imageAll(TargetImages.FlashImage.begin(),
                             TargetImages.FlashImage.begin() + 0x2000);
        EXPECT_EQ(ProjectWords(), c.project.empty() ? image : c.project);
        for (const auto& f : formats) {
            SCOPED_TRACE(f.name);
            const QString path = folder() + QString::fromLatin1(f.name);
            EXPECT_EQ(SavedWords(path, f.entry), c.saved);
            // The saves leave the image as it was.
            EXPECT_TRUE(
                std::equal(imageAll.begin(), imageAll.end(), TargetImages.FlashImage.begin()));
        }
        if (c.reopened < 0) continue;
        for (const auto& f : formats) {
            SCOPED_TRACE(f.name);
            form->CheckBoxSN->setChecked(false);
            Open(folder() + QString::fromLatin1(f.name));
            EXPECT_EQ(CtrlSettings.ProtectFlags, c.reopened);
            EXPECT_EQ(ImageWords(), kErased);
            // What 设置保护 writes: the level's marker, encryption from bytes 8..11.
            form->CollectCtrlSettings();
            const int level = c.reopened & 3;
            const bool encrypt = (c.reopened & 0x80) != 0;
            const auto options = TargetImages.OptionBytes.begin();
            EXPECT_EQ(Bytes(options, options + 4), level == 1 ? kLevel1 : Bytes(4, 0xFF));
            EXPECT_EQ(Bytes(options + 8, options + 12), encrypt ? Bytes(4, 0xFF) : kEncrypt);
            EXPECT_EQ(CtrlSettings.CtrlFlags2 & 0x30, (level ? 0x10 : 0) | (encrypt ? 0x20 : 0));
            // Saved again, the file gives the same bytes.
            EXPECT_EQ(SavedWords(folder() + QStringLiteral("again.hex"), 2), c.saved);
        }
    }
}
