// Serial numbers: the page's boxes, the number written into the flash image with its
// checksums and view, the decimal display and the advance once a chip got its number.
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "console/HexViewModel.h"
#include "link/AnswerDispatch.h"
#include "link/SlotOperations.h"
#include "platform/HexText.h"
#include "support/MainFixture.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"
#include "target/UsedSerials.h"

namespace {

const QString kStartTexts[4] = {QStringLiteral("0x00000000"), QStringLiteral("0x40000000"),
                                QStringLiteral("0x80000000"), QStringLiteral("0xC0000000")};

class SerialsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        dialogs.shown.clear();
    }
    std::array<QLineEdit*, 4> Edits() const {
        return {form->SNEdit1, form->SNEdit2, form->SNEdit3, form->SNEdit4};
    }
    QStringList EditTexts() const {
        QStringList texts;
        for (QLineEdit* e : Edits()) texts << e->text();
        return texts;
    }
    void SetEditTexts(const QStringList& texts) {
        for (int i = 0; i < 4; ++i) Edits()[i]->setText(texts[i]);
    }
    // What a run that put Value into its chip started with.
    static TSlotSerial Wrote(uint32_t Value) {
        return TSlotSerial{.Held = 1,
                           .Written = 1,
                           .SerialOn = kFlagOn,
                           .SerialAddr = 0x08001FF0,
                           .SerialValue = Value,
                           .SerialStep = ProductionSettings.SerialStep};
    }
    // Both boxes ticked, as an operator sets up serial numbers written by the program.
    void SerialsWrittenByProgram() {
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
    }
    // The flash view over the first 2 MiB of the image, as after loading a file.
    void ShowFlashView() {
        ImageRanges.ValidEndAddr = ChipParams.FlashStartAddr + 0x1FFFFF;
        form->FillHexViewer(ChipParams.FlashStartAddr, ImageRanges.ValidEndAddr);
    }
    QString Cell(uint32_t index) const {
        return form->HexViewerModel->CellText(int(index % 16) + 1, int(index / 16) + 1);
    }
    // Model rows named by dataChanged signals caught by the spy.
    static std::set<int> RowsRedrawn(const QSignalSpy& spy) {
        std::set<int> rows;
        for (const QList<QVariant>& args : spy) {
            const auto from = args[0].value<QModelIndex>();
            const auto to = args[1].value<QModelIndex>();
            for (int r = from.row(); r <= to.row(); ++r) rows.insert(r);
        }
        return rows;
    }
};

TEST_F(SerialsTest, PageStartsAsTheOperatorExpects) {
    EXPECT_FALSE(form->CheckBoxSN->isChecked());
    EXPECT_TRUE(form->CheckBoxSN->isEnabled());
    EXPECT_EQ(form->CheckBoxSN->text(), QStringLiteral("添加序列号功能"));
    EXPECT_EQ(form->CheckBoxSN->toolTip(), QStringLiteral("序列号只存储于Flash区域！"));
    EXPECT_TRUE(form->SNOrderChk->isChecked());
    EXPECT_FALSE(form->SNOrderChk->isEnabled());
    EXPECT_EQ(form->SNOrderChk->text(), QStringLiteral("大端模式(Big Endian)"));
    EXPECT_FALSE(form->ChkBoxPCSN->isChecked());
    EXPECT_FALSE(form->ChkBoxPCSN->isEnabled());
    EXPECT_EQ(form->ChkBoxPCSN->text(), QStringLiteral("允许联机序列号"));
    EXPECT_FALSE(form->ChkBoxSNDP->isChecked());
    EXPECT_TRUE(form->ChkBoxSNDP->isEnabled());
    EXPECT_EQ(form->ChkBoxSNDP->text(), QStringLiteral("序列号十进制显示"));
    EXPECT_EQ(EditTexts(), QStringList(std::begin(kStartTexts), std::end(kStartTexts)));
    EXPECT_EQ(form->GainEdit->text(), QStringLiteral("0x01"));
    EXPECT_EQ(form->AddrEdit->text(), QStringLiteral("0x08001FF0"));
    const std::array<QLineEdit*, 6> edits{form->SNEdit1, form->SNEdit2,  form->SNEdit3,
                                          form->SNEdit4, form->AddrEdit, form->GainEdit};
    for (QLineEdit* e : edits) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();

    // Typing is held to ten characters, four for the step.
    form->CheckBoxSN->setChecked(true);
    for (QLineEdit* e : edits) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->clear();
        QTest::keyClicks(e, QStringLiteral("0x123456789AB"));
        EXPECT_EQ(e->text(), QStringLiteral("0x123456789AB").left(e == form->GainEdit ? 4 : 10));
    }
}

TEST_F(SerialsTest, UntickingSerialNumbersTurnsTheImageWriteOff) {
    form->CheckBoxSN->setChecked(true);
    EXPECT_EQ(ProductionSettings.SerialOn, 0x0F);
    for (QWidget* w : std::initializer_list<QWidget*>{form->AddrEdit, form->SNEdit1, form->SNEdit2,
                                                      form->SNEdit3, form->SNEdit4, form->GainEdit,
                                                      form->SNOrderChk, form->ChkBoxPCSN}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    form->ChkBoxPCSN->setChecked(true);

    form->CheckBoxSN->setChecked(false);
    EXPECT_EQ(ProductionSettings.SerialOn, 0);
    EXPECT_FALSE(form->ChkBoxPCSN->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{form->AddrEdit, form->SNEdit1, form->SNEdit2,
                                                      form->SNEdit3, form->SNEdit4, form->GainEdit,
                                                      form->SNOrderChk, form->ChkBoxPCSN}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(form->ChkBoxSNDP->isEnabled());

    form->CheckBoxSN->setChecked(true);
    EXPECT_TRUE(form->ChkBoxPCSN->isEnabled());
    EXPECT_FALSE(form->ChkBoxPCSN->isChecked());
    EXPECT_EQ(ProductionSettings.SerialOn, 0x0F);
}

// The number typed in the page reaches the image in the chosen byte order, at the low 20
// bits of its address (on a chip larger than 1 MiB, modulo its size rounded up to a power
// of two), and the flash view shows it.
TEST_F(SerialsTest, SerialNumberWrittenIntoTheImage) {
    struct Case {
        const char* addr;
        uint16_t flashKB;
        bool bigEndian;
        uint32_t index[4];
        uint8_t bytes[4];
    } cases[] = {
        {"0x08001FF0", 64, true, {0x1FF0, 0x1FF1, 0x1FF2, 0x1FF3}, {0x12, 0x34, 0x56, 0x78}},
        {"0x08001FF0", 64, false, {0x1FF0, 0x1FF1, 0x1FF2, 0x1FF3}, {0x78, 0x56, 0x34, 0x12}},
        // Two below a multiple of 0x100000: the last two bytes continue at index 0.
        {"0x080FFFFE", 64, true, {0xFFFFE, 0xFFFFF, 0, 1}, {0x12, 0x34, 0x56, 0x78}},
        {"0x080FFFFE", 1024, false, {0xFFFFE, 0xFFFFF, 0, 1}, {0x78, 0x56, 0x34, 0x12}},
        // A 2 MiB chip: past 1 MiB the number stays at its own address, and wraps at 2 MiB.
        {"0x08100800",
         2048,
         true,
         {0x100800, 0x100801, 0x100802, 0x100803},
         {0x12, 0x34, 0x56, 0x78}},
        {"0x080FFFFE",
         2048,
         true,
         {0xFFFFE, 0xFFFFF, 0x100000, 0x100001},
         {0x12, 0x34, 0x56, 0x78}},
        {"0x081FFFFE", 2048, false, {0x1FFFFE, 0x1FFFFF, 0, 1}, {0x78, 0x56, 0x34, 0x12}},
        // 1.5 MiB rounds up to 2 MiB.
        {"0x08100800",
         1536,
         true,
         {0x100800, 0x100801, 0x100802, 0x100803},
         {0x12, 0x34, 0x56, 0x78}},
        // 3 MiB rounds up to 4 MiB: the number stays past 1 MiB.
        {"0x00100800",
         3072,
         false,
         {0x100800, 0x100801, 0x100802, 0x100803},
         {0x78, 0x56, 0x34, 0x12}},
    };
    form->CheckBoxSN->setChecked(true);
    form->SNEdit1->setText(QStringLiteral("0x12345678"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.addr) + " " + std::to_string(c.flashKB) + " KB" +
                     (c.bigEndian ? " big" : " little"));
        ChipParams.FlashSizeKB = c.flashKB;
        TargetImages.FlashImage.fill(0xFF);
        ShowFlashView();
        form->AddrEdit->setText(QString::fromLatin1(c.addr));
        form->SNOrderChk->setChecked(c.bigEndian);
        form->CollectCtrlSettings();
        QSignalSpy spy(form->HexViewerModel, &QAbstractItemModel::dataChanged);

        form->PutSerialIntoImage();

        const std::set<int> redrawn = RowsRedrawn(spy);
        for (int k = 0; k < 4; ++k) {
            const uint32_t i = c.index[k];
            EXPECT_EQ(TargetImages.FlashImage[i], c.bytes[k]) << "index " << i;
            EXPECT_EQ(Cell(i), HexDigits(c.bytes[k], 2)) << "index " << i;
            EXPECT_TRUE(redrawn.count(int(i / 16))) << "row of index " << i;
        }
        // Nothing beside the four bytes.
        EXPECT_EQ(TargetImages.FlashImage[c.index[0] - 1], 0xFF);
        EXPECT_EQ(TargetImages.FlashImage[(c.index[3] + 1)], 0xFF);
        EXPECT_EQ(std::count_if(TargetImages.FlashImage.begin(), TargetImages.FlashImage.end(),
                                [](uint8_t b) { return b != 0xFF; }),
                  4);
    }
}

// After the write the image checksums cover ImageStartAddr..ImageEndAddr with the sum in
// its negated form, and the log says so.
TEST_F(SerialsTest, NegatedSumAfterTheWrite) {
    struct Case {
        const char* what;
        uint32_t flashStart, spanStart, spanEnd;
        uint32_t filledBytes;  // image bytes 0.. set to 0xFF, the rest 0
        uint32_t serialAddr, serial;
        uint16_t sum16;
        const char* line;
    } cases[] = {
        {"sum 1", 0, 0, 0xFF, 0, 0x10, 0x01000000, 0xFFFF, "Main Flash ACC AccChkSum = 0x0000FFFF"},
        {"sum 0x10000", 0, 0, 0x103, 0x100, 0x100, 0x40404040, 0,
         "Main Flash ACC AccChkSum = 0x00000000"},
        {"serial outside the span", 0, 0, 0xFF, 0, 0x200, 0xFFFFFFFF, 0,
         "Main Flash ACC AccChkSum = 0x00000000"},
        {"flash start taken off the span", 0x08000000, 0x08000000, 0x080000FF, 0, 0x08000010,
         0x00000002, 0xFFFE, "Main Flash ACC AccChkSum = 0x0000FFFE"},
        // A span past the image end is cut there: the bytes behind the image are not summed.
        {"span past the image", 0, 0, 0x4FFFFF, 0, 0xFFFFC, 0x03000000, 0xFFFD,
         "Main Flash ACC AccChkSum = 0x0000FFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetImages.FlashImage.fill(0);
        std::fill_n(TargetImages.FlashImage.begin(), c.filledBytes, 0xFF);
        TargetImages.DataAreaImage.fill(0x01);
        ChipParams.FlashStartAddr = c.flashStart;
        ImageRanges.ImageStartAddr = c.spanStart;
        ImageRanges.ImageEndAddr = c.spanEnd;
        ProductionSettings.SerialAddr = c.serialAddr;
        ProductionSettings.SerialValue[1] = c.serial;
        form->SNOrderChk->setChecked(true);

        form->PutSerialIntoImage();

        EXPECT_EQ(ImageChecksums.FlashSum16, c.sum16);
        const uint32_t last = std::min(c.spanEnd - c.flashStart, kFlashImageSize - 1);
        EXPECT_EQ(ImageChecksums.FlashCrc,
                  CalcCrc16(TargetImages.FlashImage.data(), c.spanStart - c.flashStart, last));
        EXPECT_EQ(LogTexts().last(), QString::fromLatin1(c.line));
    }
}

// Programmer k's good chip moves number k on by one step from the number the chip got,
// shown in the display form of the moment; the other numbers stay. Values wrap at 32 bits.
TEST_F(SerialsTest, AdvanceMovesOnlyTheProgrammersOwnNumber) {
    SerialsWrittenByProgram();
    form->GainEdit->setText(QStringLiteral("0x10"));
    form->CollectCtrlSettings();
    form->AdvanceSerialNumbers(2, Wrote(0x80000000));
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000000", "0x40000000", "0x80000010", "0xC0000000"}));
    form->AdvanceSerialNumbers(0, Wrote(0));
    form->AdvanceSerialNumbers(2, Wrote(0x80000010));
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000010", "0x40000000", "0x80000020", "0xC0000000"}));
    EXPECT_EQ(ProductionSettings.SerialValue,
              (std::array<uint32_t, 5>{0, 0x10, 0x40000000, 0x80000020, 0xC0000000}));

    form->ChkBoxSNDP->setChecked(true);
    const uint32_t written[] = {0xFFFFFFF8, 1, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        Edits()[slot]->setText(QString::number(written[slot]));
        form->AdvanceSerialNumbers(slot, Wrote(written[slot]));
    }
    EXPECT_EQ(EditTexts(), (QStringList{"8", "17", "2147483663", "15"}));
    // The next command takes the values from the edits.
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.SerialValue, (std::array<uint32_t, 5>{0, 8, 17, 0x8000000F, 15}));
}

// The program block that carries programmer k's number uses it up: the number joins the
// used ones and field k moves on by one step, once a run, though the number's bytes span
// two blocks; the end of the automatic sequence moves nothing further.
TEST_F(SerialsTest, TheBlockThatCarriesTheNumberMovesItOnOnce) {
    SerialsWrittenByProgram();
    form->CollectCtrlSettings();
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) HoldSlotSerial(slot, true);
    UseUpSlotSerial(0);
    UseUpSlotSerial(0);
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000001", "0x40000000", "0x80000000", "0xC0000000"}));
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        UseUpSlotSerial(slot);
        ReportProgrammingSuccess(slot);
    }
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000001", "0x40000001", "0x80000001", "0xC0000001"}));
    for (const uint32_t used : {0x0u, 0x40000000u, 0x80000000u, 0xC0000000u}) {
        EXPECT_TRUE(UsedSerials.Contains(used)) << used;
    }
    EXPECT_FALSE(UsedSerials.Contains(1));
    form->CollectCtrlSettings();
    EXPECT_EQ(ProductionSettings.SerialValue[1], 1u);
    EXPECT_EQ(ProductionSettings.SerialValue[2], 0x40000001u);
}

// A number that went into a chip is used up: the field moves on from it whatever the
// boxes say by the end of the run. A field that shows another number, or a text that is
// no number yet, holds what the operator typed meanwhile and is kept. A run that started
// with serial numbers off wrote none, and moves nothing.
TEST_F(SerialsTest, AdvanceFollowsTheNumberTheChipGot) {
    const struct {
        const char* what;
        bool runWroteNumber;
        bool serialBox, onlineBox, decimal;  // at the end of the run
        const char* field;                   // programmer 2's field at the end
        const char* fieldAfter;
    } cases[] = {
        {"both boxes ticked", true, true, true, false, "0x00000005", "0x00000006"},
        {"online option not ticked", true, true, false, false, "0x00000005", "0x00000006"},
        {"serial numbers unticked meanwhile", true, false, false, false, "0x00000005",
         "0x00000006"},
        {"decimal display switched on meanwhile", true, true, true, true, "5", "6"},
        {"the same number typed in decimal", true, true, true, false, "  5", "0x00000006"},
        {"another number typed", true, true, true, false, "0x00000100", "0x00000100"},
        {"typed one step on already", true, true, false, false, "0x00000006", "0x00000006"},
        {"typing not finished", true, true, true, false, "0x", "0x"},
        {"typed with serial numbers unticked", true, false, false, true, "77", "77"},
        {"the run wrote no number", false, true, true, false, "0x00000005", "0x00000005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->CheckBoxSN->setChecked(true);
        SetEditTexts({"0x00000001", "0x00000005", "0x00000009", "0x0000000D"});
        form->ChkBoxSNDP->setChecked(false);
        form->GainEdit->setText(QStringLiteral("0x01"));
        form->CollectCtrlSettings();
        TSlotSerial run = Wrote(5);
        if (!c.runWroteNumber) run.SerialOn = 0;
        form->CheckBoxSN->setChecked(c.serialBox);
        form->ChkBoxPCSN->setChecked(c.onlineBox);
        form->ChkBoxSNDP->setChecked(c.decimal);
        form->SNEdit2->setText(QString::fromLatin1(c.field));

        form->AdvanceSerialNumbers(1, run);

        EXPECT_EQ(form->SNEdit2->text(), QString::fromLatin1(c.fieldAfter));
        const QStringList others = EditTexts();
        EXPECT_EQ(QStringList({others[0], others[2], others[3]}),
                  c.decimal ? QStringList({"1", "9", "13"})
                            : QStringList({"0x00000001", "0x00000009", "0x0000000D"}));
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
    }
}

TEST_F(SerialsTest, DecimalDisplaySwitchesBothWays) {
    ProductionSettings.SerialValue = {0, 11, 22, 33, 44};
    form->ChkBoxSNDP->setChecked(true);
    EXPECT_EQ(EditTexts(), (QStringList{"0", "1073741824", "2147483648", "3221225472"}));
    form->ChkBoxSNDP->setChecked(false);
    EXPECT_EQ(EditTexts(), QStringList(std::begin(kStartTexts), std::end(kStartTexts)));
    // The fields wait for the next collection.
    EXPECT_EQ(ProductionSettings.SerialValue, (std::array<uint32_t, 5>{0, 11, 22, 33, 44}));

    // Any accepted form is read, its low 32 bits kept.
    SetEditTexts({"  $7B", "-1", "4294967296", "x10"});
    form->ChkBoxSNDP->setChecked(true);
    EXPECT_EQ(EditTexts(), (QStringList{"123", "4294967295", "0", "16"}));
    form->ChkBoxSNDP->setChecked(false);
    EXPECT_EQ(EditTexts(), (QStringList{"0x0000007B", "0xFFFFFFFF", "0x00000000", "0x00000010"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SerialsTest, BadTextLeavesEveryEditAsItWas) {
    const QStringList typed{"0x10", "12AB", "0x80000000", "0xC0000000"};
    SetEditTexts(typed);
    form->ChkBoxSNDP->setChecked(true);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("'12AB' is not a valid integer value"));
    EXPECT_EQ(EditTexts(), typed);
    EXPECT_TRUE(form->ChkBoxSNDP->isChecked());

    // Corrected, the next switch converts all four.
    form->SNEdit2->setText(QStringLiteral("1234"));
    form->ChkBoxSNDP->setChecked(false);
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000010", "0x000004D2", "0x80000000", "0xC0000000"}));
}

}  // namespace

// The used numbers are found whatever order they came in, each counted once, the ends of
// the 32-bit range included; their neighbours are not.
TEST(UsedSerialsTest, NumbersAreFoundWhateverTheOrderTheyCameIn) {
    const struct {
        const char* what;
        std::vector<uint32_t> added;
    } cases[] = {
        {"rising", {1, 2, 3, 10}},
        {"falling", {10, 3, 2, 1}},
        {"four programmers in turn", {0, 0x40000000, 0x80000000, 0xC0000000, 1, 0x40000001}},
        {"twice the same", {5, 5, 7, 5}},
        {"the range's ends", {0xFFFFFFFF, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUsedSerials used;
        for (const uint32_t n : c.added) used.Add(n);
        const std::set<uint32_t> distinct(c.added.begin(), c.added.end());
        EXPECT_EQ(used.Count(), distinct.size());
        for (const uint32_t n : distinct) {
            EXPECT_TRUE(used.Contains(n)) << n;
            for (const uint32_t near : {n - 1, n + 1}) {
                EXPECT_EQ(used.Contains(near), distinct.count(near) != 0) << near;
            }
        }
        used.Clear();
        EXPECT_FALSE(used.Contains(c.added.front()));
    }
}
