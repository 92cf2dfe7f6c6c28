// The read-address dialog: what it offers, the addresses and lengths it takes, a bad
// address text, and the request kept from one showing to the next.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "console/ReadAddressDialog.h"
#include "platform/SpinEdit.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

class ReadAddressTest : public MainFixture {
  protected:
    struct Offer {
        QString addr, length;
    };

    // Runs the dialog as the read-at-address command does; the script sees what it offers
    // and then acts on the open dialog.
    Offer Show(const std::function<void(TSetAddressForm&)>& act) {
        Offer offer;
        dialogs.forms.push_back([&](QDialog& d) {
            auto* f = qobject_cast<TSetAddressForm*>(&d);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(SetAddressForm, f);
            offer = {f->EditAddr->text(), f->SpinEditRD->text()};
            act(*f);
            // OK and the close box alike close it.
            EXPECT_FALSE(f->isVisible());
        });
        ExecReadAddressDialog();
        EXPECT_EQ(SetAddressForm, nullptr);
        return offer;
    }
    // Types both texts and presses OK.
    Offer Request(const QString& addr, const QString& length) {
        return Show([&](TSetAddressForm& f) {
            f.EditAddr->setText(addr);
            f.SpinEditRD->findChild<QLineEdit*>()->setText(length);
            f.BitBtnOK->click();
        });
    }
    void ExpectRequest(uint32_t addr, uint16_t length) {
        EXPECT_EQ(ReadRequest.ReadAddr, addr);
        EXPECT_EQ(ReadRequest.ReadLength, length);
    }
};

TEST_F(ReadAddressTest, FirstShowingOffersAddressZeroAndSixteen) {
    const Offer offer = Show([](TSetAddressForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Specify Read Address"));
        EXPECT_EQ(f.Label1->text(), QStringLiteral("设置需要读取的首地址： "));
        EXPECT_EQ(f.Label2->text(), QStringLiteral("设置需要读取的数据长度：  "));
        EXPECT_EQ(f.parentWidget(), TavrinKVQxFRM);
        EXPECT_EQ(f.SpinEditRD->minimum(), 16);
        EXPECT_EQ(f.SpinEditRD->maximum(), 4096);
        EXPECT_EQ(f.SpinEditRD->singleStep(), 16);
        // OK is the only button.
        const auto buttons = f.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0], f.BitBtnOK);
        // The close box leaves the request as it was, whatever was typed.
        f.EditAddr->setText(QStringLiteral("0x100"));
        f.close();
    });
    EXPECT_EQ(offer.addr, QStringLiteral("0x00000000"));
    EXPECT_EQ(offer.length, QStringLiteral("16"));
    ExpectRequest(0, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ReadAddressTest, AddressRoundedDownToSixteen) {
    struct Case {
        const char* text;
        uint32_t addr;
    } cases[] = {
        {"0x08001234", 0x08001230}, {"134222388", 0x08001230}, {"$8001234", 0x08001230},
        {"X8001234", 0x08001230},   {"  +31", 0x10},           {"0x10", 0x10},
        {"0xFFFFFFFF", 0xFFFFFFF0}, {"-1", 0xFFFFFFF0},        {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Request(QString::fromLatin1(c.text), QStringLiteral("32"));
        ExpectRequest(c.addr, 32);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ReadAddressTest, LengthKeptWithinItsRange) {
    struct Case {
        const char* text;
        uint16_t length;
    } cases[] = {
        {"16", 16},     {"40", 40},  // the step binds only the arrows
        {"4095", 4095}, {"4096", 4096}, {"5000", 4096}, {"9999", 4096}, {"8", 16},
        {"0", 16},      {"-32", 16},    {"", 16},       {"ab", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Request(QStringLiteral("0x20"), QString::fromLatin1(c.text));
        ExpectRequest(0x20, c.length);
    }
}

// Typed into the field and confirmed with Enter or with a click on OK: a length outside the
// range is corrected to the nearest bound.
TEST_F(ReadAddressTest, TypedLengthConfirmed) {
    struct Case {
        const char* keys;
        bool clickOk;
        uint16_t length;
    } cases[] = {
        {"48", false, 48},
        {"9", false, 16},
        {"0", false, 16},
        {"96", true, 96},
        {"9", true, 16},
        {"4100", false, 4096},
        // At most four characters are taken.
        {"01024", false, 102},
        {"7777", true, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << (c.clickOk ? " OK" : " Enter"));
        Show([&](TSetAddressForm& f) {
            f.EditAddr->setText(QStringLiteral("0x400"));
            f.activateWindow();
            f.SpinEditRD->setFocus();
            f.SpinEditRD->selectAll();
            QTest::keyClicks(f.SpinEditRD, QString::fromLatin1(c.keys));
            if (c.clickOk) {
                QTest::mouseClick(f.BitBtnOK, Qt::LeftButton);
            } else {
                QTest::keyClick(f.SpinEditRD, Qt::Key_Return);
            }
        });
        ExpectRequest(0x400, c.length);
    }
    // Enter in the address field confirms as well.
    Show([](TSetAddressForm& f) {
        f.EditAddr->setText(QStringLiteral("0x812"));
        QTest::keyClick(f.EditAddr, Qt::Key_Enter);
    });
    ExpectRequest(0x810, 4096);
}

TEST_F(ReadAddressTest, LastRequestOfferedAgain) {
    Request(QStringLiteral("0x1235"), QStringLiteral("48"));
    const Offer second = Request(QStringLiteral("4096"), QStringLiteral("4000"));
    EXPECT_EQ(second.addr, QStringLiteral("0x00001230"));
    EXPECT_EQ(second.length, QStringLiteral("48"));
    const Offer third = Show([](TSetAddressForm& f) { f.close(); });
    EXPECT_EQ(third.addr, QStringLiteral("0x00001000"));
    EXPECT_EQ(third.length, QStringLiteral("4000"));
}

TEST_F(ReadAddressTest, BadAddressKeepsTheLastRequest) {
    Request(QStringLiteral("0x100"), QStringLiteral("64"));
    for (const char* text : {"0x12G4", "", "0x", "12 34", "4294967296", "0x123456789"}) {
        SCOPED_TRACE(text);
        dialogs.shown.clear();
        Request(QString::fromLatin1(text), QStringLiteral("128"));
        ExpectRequest(0x100, 64);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(text)));
    }
}

}  // namespace
