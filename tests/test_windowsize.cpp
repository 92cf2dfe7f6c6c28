// The main window on a laptop screen: its minimum size in the per-chip states with the
// most controls shown, no control laid over another or squeezed below its own minimum at
// that size or at the laptop's, and the size it opens at.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <vector>

#include "platform/RadioGroup.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

// Room a 1366x768 screen leaves for the window under a desktop panel and a title bar.
const QSize kLaptop(1366, 700);

void CollectLaidOut(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            out.push_back(w);
        } else if (QLayout* inner = item->layout()) {
            CollectLaidOut(inner, out);
        }
    }
}

// The shown widgets that each of the window's own layouts places, one group per layout;
// a scroll area's content counts as laid out in it.
void CollectPlaced(QWidget* parent, std::vector<std::vector<QWidget*>>& groups) {
    std::vector<QWidget*> placed;
    if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
        placed.push_back(scroll->widget());
    } else if (parent->layout()) {
        CollectLaidOut(parent->layout(), placed);
    }
    std::vector<QWidget*> shown;
    for (QWidget* w : placed) {
        if (w->isHidden()) continue;
        shown.push_back(w);
        CollectPlaced(w, groups);
    }
    groups.push_back(shown);
}

std::string Name(const QWidget* w) {
    QString name = w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        name += QLatin1Char(' ') + label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        name += QLatin1Char(' ') + button->text();
    }
    return (name + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
            QLatin1Char(')'))
        .toStdString();
}

}  // namespace

class WindowSizeTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        form->show();
    }

    // Every control at its own minimum size at least, and apart from its neighbours.
    void ExpectWholeAt(const QSize& size) {
        SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
        form->resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->size(), size);
        std::vector<std::vector<QWidget*>> groups;
        CollectPlaced(form->centralWidget(), groups);
        for (const auto& group : groups) {
            for (size_t i = 0; i < group.size(); ++i) {
                QWidget* w = group[i];
                const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
                const QSizePolicy policy = w->sizePolicy();
                if (policy.verticalPolicy() != QSizePolicy::Ignored && need.height() > 0) {
                    EXPECT_GE(w->height(), need.height()) << Name(w);
                }
                if (policy.horizontalPolicy() != QSizePolicy::Ignored && need.width() > 0) {
                    EXPECT_GE(w->width(), need.width()) << Name(w);
                }
                for (size_t j = i + 1; j < group.size(); ++j) {
                    EXPECT_FALSE(w->geometry().intersects(group[j]->geometry()))
                        << Name(w) << " overlaps " << Name(group[j]);
                }
            }
        }
    }

    void ExpectFitsTheLaptop() {
        QCoreApplication::processEvents();
        const QSize minimum = form->minimumSizeHint().expandedTo(form->minimumSize());
        EXPECT_LE(minimum.width(), kLaptop.width());
        EXPECT_LE(minimum.height(), kLaptop.height());
        ExpectWholeAt(minimum);
        ExpectWholeAt(kLaptop);
    }
};

TEST_F(WindowSizeTest, StartState) {
    ExpectFitsTheLaptop();
}

TEST_F(WindowSizeTest, BootLoaderInterfaceWithItsBaudBox) {
    ChooseInChipDialog(6, QStringLiteral("HC32L110C6UA"));
    form->RadioGroupIF->SetItemIndex(1);  // "Use BSL"
    ASSERT_FALSE(form->ComBoxBDR->isHidden());
    ASSERT_FALSE(form->LabelBDR->isHidden());
    ExpectFitsTheLaptop();
}

// A project's chip with OTP data, the boot-loader interface and every other control that
// the chip rules can show, all at once.
TEST_F(WindowSizeTest, OtpItemsWithTheBootLoaderInterface) {
    ChipParams.ChipSelected = 1;
    ChipParams.ChipName = QStringLiteral("HC32F14xABCD");
    ChipParams.ChipSeriesCode = 0x10;
    ChipParams.FlashSizeKB = 256;
    ChipParams.ChipHasOtp = 0x80;
    form->MCUNameEdit->setText(ChipParams.ChipName);
    form->RadioGroupIF->SetItemIndex(1);
    ASSERT_FALSE(form->CheckBoxOTP->isHidden());
    ASSERT_FALSE(form->ComBoxBDR->isHidden());
    form->ButtonOpt->setVisible(true);
    form->ChkBoxEnROP->setVisible(true);
    form->lbEEPSize->setVisible(true);
    form->RadioGroupBitF->setVisible(true);
    ExpectFitsTheLaptop();
}

// The window opens within the room its screen leaves (a frame and title bar aside), unless
// that is less than its minimum.
TEST_F(WindowSizeTest, OpensWithinItsScreen) {
    TTavrinKVQxFRM fresh;
    const QRect room = fresh.screen()->availableGeometry();
    const QSize minimum = fresh.minimumSizeHint();
    EXPECT_LE(fresh.width(), std::max(room.width(), minimum.width()));
    EXPECT_LE(fresh.height(), std::max(room.height() - 40, minimum.height()));
    EXPECT_LE(fresh.width(), 1280);
    EXPECT_LE(fresh.height(), 720);
}
