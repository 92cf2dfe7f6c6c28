// The binary load offset dialog: what it shows, the addresses it takes and the ones it
// refuses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "target/OffsetDialog.h"
#include "target/SharedRecords.h"

namespace {

// Each test starts and ends with the shared records reset, so the flash start and load offset set
// here do not carry into other tests.
class OffsetDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetSharedRecords(); }
    void TearDown() override { ResetSharedRecords(); }

    // Shows the dialog as the loader does, types the text and presses OK.
    int Enter(const QString& text) {
        // Runs when ExecForm shows the form: it records the text offered, types the new text and
        // clicks OK; ExecForm's result is what Enter returns.
        dialogs.forms.push_back([this, text](QDialog&) {
            shownText = form.EditOfsAddr->text();
            form.EditOfsAddr->setText(text);
            form.BitBtn1->click();
        });
        return Dialogs::ExecForm(form);
    }

    ScriptedDialogs dialogs;
    TFormOfsAddr form;
    QString shownText;
};

TEST_F(OffsetDialogTest, ShowOffersTheFlashStartEveryTime) {
    ImageRanges.BinLoadOffset = 0x1234;
    Enter(QStringLiteral("0x8000"));
    // The text offered is the flash start as eight hex digits, 0 here, and not the earlier offset
    // 0x1234.
    EXPECT_EQ(shownText, QStringLiteral("0x00000000"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("设置BIN文件偏移地址"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("设置BIN文件偏移地址：      "));
    // The form is hidden again once ExecForm returns.
    EXPECT_FALSE(form.isVisible());
    // The text entered before is not kept.
    Enter(QStringLiteral("0"));
    EXPECT_EQ(shownText, QStringLiteral("0x00000000"));
    ChipParams.FlashStartAddr = 0x0800ABCD;
    Enter(QStringLiteral("0x0800ABCD"));
    EXPECT_EQ(shownText, QStringLiteral("0x0800ABCD"));
}

TEST_F(OffsetDialogTest, AcceptedAddresses) {
    struct Case {
        uint32_t flashStart;
        const char* text;
        uint32_t offset;
    } cases[] = {
        {0, "0x00000000", 0},
        {0, "0x8000", 0x8000},
        {0, "32768", 0x8000},
        {0, "$8000", 0x8000},
        {0, "0X1008", 0x1008},
        {0, "  +4100", 0x1004},
        {0, "0x3FFFFF", 0x3FFFFF},
        {0x08000000, "0x08000000", 0},
        {0x08000000, "0x08001000", 0x1000},
        {0x08000000, "0x083FFFFF", 0x3FFFFF},
    };
    // The offset is the typed address minus the flash start, and the address must lie in
    // flashStart..flashStart + 0x3FFFFF; the text may be decimal, "$" or "0x"/"0X" hex, with
    // leading spaces and a plus sign, so "+4100" gives 0x1004.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChipParams.FlashStartAddr = c.flashStart;
        EXPECT_EQ(Enter(QString::fromLatin1(c.text)), QDialog::Accepted);
        EXPECT_EQ(ImageRanges.BinLoadOffset, c.offset);
    }
    // Accepted addresses show no box.
    EXPECT_TRUE(dialogs.shown.empty());
}

// Text that is no integer, the empty text included, gives an Error box; "-16" and "0xFFFFFFFF" do
// parse and are refused as out of range with an Information box naming the range; either way the
// offset is 0, the flash start.
TEST_F(OffsetDialogTest, RefusedAddressesKeepTheFlashStart) {
    struct Case {
        uint32_t flashStart;
        const char* text;
        const char* kind;
        const char* message;
    } cases[] = {
        {0, "", "Error", "'' is not a valid integer value"},
        {0, "xyz", "Error", "'xyz' is not a valid integer value"},
        {0, "0x400000", "Information", "BIN文件偏移地址超出范围：0x00000000 ~ 0x003FFFFF"},
        {0, "-16", "Information", "BIN文件偏移地址超出范围：0x00000000 ~ 0x003FFFFF"},
        {0, "0xFFFFFFFF", "Information", "BIN文件偏移地址超出范围：0x00000000 ~ 0x003FFFFF"},
        {0x08000000, "0x07FFFFFF", "Information",
         "BIN文件偏移地址超出范围：0x08000000 ~ 0x083FFFFF"},
        {0x08000000, "0x08400000", "Information",
         "BIN文件偏移地址超出范围：0x08000000 ~ 0x083FFFFF"},
        {0x08000000, "0x1000", "Information", "BIN文件偏移地址超出范围：0x08000000 ~ 0x083FFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs.shown.clear();
        ChipParams.FlashStartAddr = c.flashStart;
        // The OK button closes the dialog all the same, with the refusal as its result.
        EXPECT_EQ(Enter(QString::fromLatin1(c.text)), TFormOfsAddr::kRefused);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(ImageRanges.BinLoadOffset, 0u);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(c.message));
    }
}

TEST_F(OffsetDialogTest, ClosedWithoutOkKeepsTheFlashStart) {
    ImageRanges.BinLoadOffset = 0x5000;
    dialogs.forms.push_back([this](QDialog& d) {
        form.EditOfsAddr->setText(QStringLiteral("0x8000"));
        d.reject();
    });
    EXPECT_EQ(Dialogs::ExecForm(form), QDialog::Rejected);
    // Even with 0x5000 left from before and a new text typed, closing without OK leaves an offset
    // of 0, the flash start.
    EXPECT_EQ(ImageRanges.BinLoadOffset, 0u);
}

}  // namespace
