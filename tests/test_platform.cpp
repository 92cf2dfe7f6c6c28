// The stand-ins for the original's components: gauge, spin edit, radio group, memo,
// file dialog filters, time texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/GbkText.h"
#include "platform/TFileDialog.h"
#include "platform/TGauge.h"
#include "platform/TMemo.h"
#include "platform/TRadioGroup.h"
#include "platform/TSpinEdit.h"
#include "platform/TimeFormat.h"
#include "platform/TypedLength.h"
#include "support/QtPrinters.h"

TEST(TGauge, PositionHeldWithinMaximum) {
    TGauge g;
    g.SetMaxValue(100);
    g.SetProgress(150);
    EXPECT_EQ(g.Progress(), 100);
    g.SetProgress(-3);
    EXPECT_EQ(g.Progress(), 0);
    g.SetProgress(80);
    g.SetMaxValue(50);  // lowering the maximum lowers the position
    EXPECT_EQ(g.Progress(), 50);
    g.SetMaxValue(500);
    EXPECT_EQ(g.Progress(), 50);
}

TEST(TSpinEdit, ValueIsTheTextInRange) {
    TSpinEdit spin(300, 1500, 10, 500);
    EXPECT_EQ(spin.Value(), 500);
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"720", 720},    {"abc", 300}, {"", 300},
                 {"99999", 1500}, {"12", 300},  {" 400 ", 400}};
    for (const Case& c : cases) {
        spin.findChild<QLineEdit*>()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(spin.Value(), c.value) << c.text;
    }
    spin.SetValue(0);
    EXPECT_EQ(spin.Value(), 300);
    spin.SetValue(2000);
    EXPECT_EQ(spin.Value(), 1500);
}

TEST(TRadioGroup, ClickOnEveryChangeOfSelection) {
    TRadioGroup group(QStringLiteral("g"),
                      {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0);
    QSignalSpy clicks(&group, &TRadioGroup::Click);
    EXPECT_EQ(group.ItemIndex(), 0);
    group.SetItemIndex(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(clicks.count(), 1);
    group.SetItemIndex(2);  // no change, no click
    EXPECT_EQ(clicks.count(), 1);
    group.Item(1)->click();  // the operator's click
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(clicks.count(), 2);
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(0);
    EXPECT_EQ(clicks.count(), 3);
}

TEST(TMemo, LinesAreCountedAsAppended) {
    TMemo memo;
    EXPECT_EQ(memo.LineCount(), 0);
    memo.AddLine(QString());
    EXPECT_EQ(memo.LineCount(), 1);
    EXPECT_EQ(memo.Lines(), QStringList{QString()});
    memo.AddLine(QStringLiteral("二"));
    memo.AddLine(QStringLiteral("three"));
    EXPECT_EQ(memo.Lines(),
              (QStringList{QString(), QStringLiteral("二"), QStringLiteral("three")}));
    EXPECT_EQ(memo.Line(2), QStringLiteral("three"));
    memo.ClearLines();
    EXPECT_EQ(memo.LineCount(), 0);
    EXPECT_TRUE(memo.Lines().isEmpty());
}

TEST(TFileDialog, FiltersKeepTheirRealPatterns) {
    TFileDialog prj(TFileDialog::Save, QString(),
                    QStringLiteral("Tavrinxx Project File(*.tvjj)|*.tvj"), 0,
                    QStringLiteral("tvj"));
    EXPECT_EQ(prj.QtFilters(), QStringList{QStringLiteral("Tavrinxx Project File (*.tvj)")});
    TFileDialog obj(
        TFileDialog::Open, QString(),
        QStringLiteral("All Files (*.*)|*.*|All Hex/Binary Files (*.Hex,*.S**,*.mot,*.Bin)|"
                       "*.Hex;*.S1*;*.mot;*.srec;*.Bin"),
        5, QStringLiteral("*.BIN"));
    EXPECT_EQ(
        obj.QtFilters(),
        (QStringList{QStringLiteral("All Files (*.*)"),
                     QStringLiteral("All Hex/Binary Files (*.Hex *.S1* *.mot *.srec *.Bin)")}));
    EXPECT_EQ(obj.DefaultSuffix(), QStringLiteral("BIN"));
}

// The save dialog of the memory save: a name typed without extension takes the chosen
// entry's, also when the operator switches entries; otherwise DefaultExt.
TEST(TFileDialog, TypedNameTakesTheEntrysExtension) {
    const QString filter = QStringLiteral(
        "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|Motorola S-record "
        "Files(*.mot)|*.S19");
    TFileDialog save(TFileDialog::Save, QString(), filter, 0, QStringLiteral("*.bin"));
    EXPECT_EQ(save.EntrySuffix(1), QStringLiteral("bin"));
    EXPECT_EQ(save.EntrySuffix(2), QStringLiteral("hex"));
    EXPECT_EQ(save.EntrySuffix(3), QStringLiteral("s19"));
    EXPECT_EQ(save.EntrySuffix(0), QString());
    EXPECT_EQ(save.EntrySuffix(4), QString());

    // The Qt dialog itself, driven as the operator does.
    QTemporaryDir dir;
    struct Case {
        bool byFilter;
        int shownEntry, chosenEntry;
        const char* typed;
        const char* got;
    } cases[] = {
        {true, 2, 2, "out_hex", "out_hex.hex"}, {true, 1, 3, "out_s", "out_s.s19"},
        {true, 3, 1, "out_b", "out_b.bin"},     {true, 1, 1, "typed.HEX", "typed.HEX"},
        {false, 2, 2, "opt", "opt.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        save.ExtByFilter = c.byFilter;
        save.FilterIndex = c.shownEntry;
        save.FileName = dir.filePath(QStringLiteral("seed"));
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fd, nullptr);
            auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            // The entry chosen with the keys, as the operator may.
            QTest::keyClick(types, Qt::Key_Home);
            for (int i = 1; i < c.chosenEntry; ++i) QTest::keyClick(types, Qt::Key_Down);
            ASSERT_EQ(types->currentIndex(), c.chosenEntry - 1);
            fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromLatin1(c.typed));
            QMetaObject::invokeMethod(fd, "accept");
        });
        ASSERT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, dir.filePath(QString::fromLatin1(c.got)));
        EXPECT_EQ(save.FilterIndex, c.chosenEntry);
    }
}

TEST(TimeFormat, FileNameSafeReplacesSeparators) {
    EXPECT_EQ(FileNameSafe(QStringLiteral("2026/12-14 09:05:07")),
              QStringLiteral("2026_12_14 09_05_07"));
}

TEST(GbkText, RoundTripAndBytes) {
    const QString text = QStringLiteral("芯片1 OK");
    const QByteArray bytes = ToGbk(text);
    EXPECT_EQ(bytes, QByteArray("\xD0\xBE\xC6\xAC"
                                "1 OK"));
    EXPECT_EQ(FromGbk(bytes), text);
}

TEST(TypedLength, LimitsTypingOnlyNotProgramTexts) {
    QLineEdit edit;
    SetTypedMaxLength(&edit, 4);
    edit.setText(QStringLiteral("65535"));  // the program's text stays whole
    EXPECT_EQ(edit.text(), QStringLiteral("65535"));
    edit.clear();
    for (QChar c : QStringLiteral("123456")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("1234"));
}

TEST(TSpinEdit, TypedLengthLimitKeepsProgramValuesWhole) {
    TSpinEdit spin(0, 999999999, 100, 0);
    spin.SetMaxLength(8);
    spin.SetValue(999999999);
    EXPECT_EQ(spin.Value(), 999999999);
    spin.findChild<QLineEdit*>()->selectAll();
    for (QChar c : QStringLiteral("123456789")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&spin, &press);
    }
    EXPECT_EQ(spin.Value(), 12345678);
}
