// Serial numbers from the window's commands against simulated programmers: the image
// write before programming only with the online option, and the advance after every
// programmer's good chip.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "OperationsFixture.h"
#include "console/HexViewModel.h"
#include "platform/HexText.h"
#include "target/TVxParseFileX.h"

namespace {

const Bytes kImage = Pattern(10 * 1024, 7);
constexpr uint32_t kSerialIndex = 0x1FF0;  // inside the image's first block

}  // namespace

class SerialsOnlineTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        ChooseChip(QStringLiteral("HC32F030K8TA"));  // 64 KiB from address 0
        LoadImage(kImage);
        form->CheckBoxSN->setChecked(true);
        form->AddrEdit->setText(QStringLiteral("0x00001FF0"));
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
    }
    QStringList EditTexts() const {
        return {form->SNEdit1->text(), form->SNEdit2->text(), form->SNEdit3->text(),
                form->SNEdit4->text()};
    }
    static Bytes ImageAt(uint32_t index, size_t count) {
        const auto at = TargetImages.FlashImage.begin() + index;
        return Bytes(at, at + count);
    }
    bool Logged(const QString& text) const { return LogTexts().contains(text); }
};

// The chip gets the serial number either way; the image keeps it only with the online
// option, and only then does the sum change to its negated form.
TEST_F(SerialsOnlineTest, ProgramCommandWritesTheImageOnlyWithOnlineSerials) {
    // Least significant byte first, the order in which the program packets carry it too.
    form->SNOrderChk->setChecked(false);
    const Bytes serial = {0x44, 0x33, 0x22, 0x11};
    Bytes onChip = kImage;
    onChip.resize(64 * 1024, 0xFF);
    std::copy(serial.begin(), serial.end(), onChip.begin() + kSerialIndex);
    form->SNEdit1->setText(QStringLiteral("0x11223344"));
    const uint16_t plainSum = ImageChecksums.FlashSum16;

    OnlyProgrammers({0});
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4),
              Bytes(kImage.begin() + kSerialIndex, kImage.begin() + kSerialIndex + 4));
    EXPECT_EQ(ImageChecksums.FlashSum16, plainSum);
    EXPECT_FALSE(LogTexts().join('\n').contains(QStringLiteral("Main Flash ACC AccChkSum")));
    EXPECT_EQ(ChipFlash(0, 64 * 1024), onChip);

    form->ChkBoxPCSN->setChecked(true);
    OnlyProgrammers({1});
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4), serial);
    EXPECT_EQ(form->HexViewerModel->CellText(1, kSerialIndex / 16 + 1), QStringLiteral("44"));
    const uint16_t negated =
        NegatedAcc16(CalcAccSum(TargetImages.FlashImage.data(), 0, ImageRanges.ValidEndAddr));
    EXPECT_EQ(ImageChecksums.FlashSum16, negated);
    EXPECT_TRUE(Logged(QStringLiteral("Main Flash ACC AccChkSum = ") + Hex0x(negated, 8))) << Log();
    EXPECT_EQ(ChipFlash(1, 64 * 1024), onChip);
    EXPECT_TRUE(dialogs.shown.empty());
}

// One number is written for all programmers; each good chip then moves the first number on
// by two steps and the others by one.
TEST_F(SerialsOnlineTest, AutomaticSequenceAdvancesOncePerGoodChip) {
    form->ChkBoxPCSN->setChecked(true);
    form->SNEdit1->setText(QStringLiteral("0x00000100"));
    form->GainEdit->setText(QStringLiteral("0x03"));
    OnlyProgrammers({0, 1, 2});

    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(LogTexts().count(QStringLiteral("C1: Programming Success!")) +
                  LogTexts().count(QStringLiteral("C2: Programming Success!")) +
                  LogTexts().count(QStringLiteral("C3: Programming Success!")),
              3)
        << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4), (Bytes{0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000112", "0x40000009", "0x80000009", "0xC0000009"}));

    // The next run starts from what the window shows.
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4), (Bytes{0x00, 0x00, 0x01, 0x12}));
    EXPECT_EQ(EditTexts(), (QStringList{"0x00000124", "0x40000012", "0x80000012", "0xC0000012"}));
    EXPECT_TRUE(dialogs.shown.empty());
}
