// The stand-ins for the original's components: gauge, spin edit, radio group, memo,
// file dialog filters, time texts, appending to a file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <csignal>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/FileDialog.h"
#include "platform/Gauge.h"
#include "platform/GbkText.h"
#include "platform/LogMemo.h"
#include "platform/RadioGroup.h"
#include "platform/SafeFile.h"
#include "platform/SpinEdit.h"
#include "platform/TimeFormat.h"
#include "platform/TypedLength.h"
#include "support/QtPrinters.h"

// The position is held between 0 and the maximum: 150 becomes 100, -3 becomes 0, and lowering the
// maximum to 50 pulls 80 down to 50, which a later maximum of 500 does not restore.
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

// With bounds 300 and 1500, Value reads the text: no number or an empty text gives the minimum, 12
// gives 300, 99999 gives 1500, and surrounding spaces are ignored.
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
    // SetValue holds the value within the same bounds.
    spin.SetValue(0);
    EXPECT_EQ(spin.Value(), 300);
    spin.SetValue(2000);
    EXPECT_EQ(spin.Value(), 1500);
}

// Leaving or confirming the field, or Commit, corrects a text outside the range to the
// nearest bound (no number: the minimum) instead of the value shown before.
TEST(TSpinEdit, CorrectedToTheNearestBound) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12", 300}, {"99999", 1500}, {"", 300}, {"abc", 300}, {"720", 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TSpinEdit spin(300, 1500, 10, 500);
        spin.findChild<QLineEdit*>()->setText(QString::fromLatin1(c.text));
        // Commit returns the corrected value and writes it back into the text and into value().
        EXPECT_EQ(spin.Commit(), c.value);
        EXPECT_EQ(spin.text(), QString::number(c.value));
        EXPECT_EQ(spin.value(), c.value);
    }
    // Typed and then left, and typed and confirmed with Enter.
    QWidget window;
    // Both widgets belong to window; it is shown and made active so focus changes reach the spin
    // edit.
    auto* spin = new TSpinEdit(300, 1500, 10, 500, &window);
    auto* other = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    for (bool enter : {false, true}) {
        spin->setFocus();
        spin->selectAll();
        // 42 is below 300, so leaving the field or pressing Return must turn it into 300;
        // SetValue(500) restores the start for the second round.
        QTest::keyClicks(spin, QStringLiteral("42"));
        if (enter) {
            QTest::keyClick(spin, Qt::Key_Return);
        } else {
            other->setFocus();
        }
        EXPECT_EQ(spin->text(), QStringLiteral("300")) << enter;
        EXPECT_EQ(spin->Value(), 300);
        spin->SetValue(500);
    }
}

// The Qt service's boxes belong to the main window, whichever window is active, or to the
// modal dialog open over it, and open centred over their owner.
TEST(Dialogs, BoxesOpenCentredOverTheMainWindow) {
    QWidget mainWindow;
    mainWindow.setGeometry(300, 200, 440, 320);
    QWidget other;
    other.setGeometry(0, 0, 160, 120);
    mainWindow.show();
    other.show();
    // other is the active window, yet the boxes below must still take the main window as owner.
    QApplication::setActiveWindow(&other);
    Dialogs::SetMainWindow(&mainWindow);

    // Runs the box and notes its owner and place while it is open.
    struct Seen {
        QWidget* parent = nullptr;
        QPoint centre;
    };
    // A box runs its own modal loop, so show() blocks; the timer, polling every 5 ms, records the
    // visible box's owner and centre and accepts it, which lets show() return.
    auto runBox = [](const std::function<void()>& show) {
        Seen seen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen = {box->parentWidget(), box->geometry().center()};
            box->accept();
        });
        poll.start(5);
        show();
        return seen;
    };
    const Seen plain = runBox([] { Dialogs::Message(QStringLiteral("box")); });
    EXPECT_EQ(plain.parent, &mainWindow);
    // The main window's centre is about (519, 359); the box's centre may differ by 4 pixels in x
    // plus y.
    EXPECT_LE((plain.centre - mainWindow.geometry().center()).manhattanLength(), 4);

    QDialog dialog(&mainWindow);
    dialog.setGeometry(320, 220, 200, 150);
    // With a modal dialog open over the main window, the box takes the dialog as owner.
    dialog.setModal(true);
    dialog.show();
    const Seen overDialog = runBox([] { Dialogs::OkAbort(QStringLiteral("box")); });
    EXPECT_EQ(overDialog.parent, &dialog);
    dialog.hide();

    // Dialogs keeps the main window past this test, so it is cleared before mainWindow goes.
    Dialogs::SetMainWindow(nullptr);
}

// Click comes on each change of selection, by SetItemIndex or by a click on a button, and not when
// the index stays the same; of the changes to -1 and back to 0, only one raises it, as the count
// goes from 2 to 3.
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
    // An empty string counts as a line of its own, and Line takes a 0-based index.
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

// Each line break (LF, CR, CR LF, U+2029) starts a line of its own, counted like any other,
// so that the lines after it are neither lost nor taken for older ones.
TEST(TMemo, LineBreaksStartLinesOfTheirOwn) {
    // "a\n\r\n\rb\n" splits at \n, \r\n, \r and \n into a, two empty lines, b and an empty line
    // after the last break: five lines.
    const QString ps(QChar::ParagraphSeparator);
    const struct {
        QString text;
        QStringList parts;
    } cases[] = {
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a") + ps + QStringLiteral("b"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n\r\n\rb\n"),
         {QStringLiteral("a"), QString(), QString(), QStringLiteral("b"), QString()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TMemo memo;
        memo.AddLine(c.text);  // the first line goes into the empty document
        // RemoveFirstLines with the parts' count removes exactly the first copy, and the last
        // line, empty in the last case, is still read back.
        memo.AddLine(QStringLiteral("next"));
        memo.AddLine(c.text);
        const QStringList all = c.parts + QStringList{QStringLiteral("next")} + c.parts;
        EXPECT_EQ(memo.LineCount(), all.size());
        EXPECT_EQ(memo.Lines(), all);
        memo.RemoveFirstLines(int(c.parts.size()));
        EXPECT_EQ(memo.Lines(), all.mid(c.parts.size()));
        EXPECT_EQ(memo.Line(memo.LineCount() - 1), c.parts.last());
    }
}

TEST(TMemo, OldestLinesRemovedAtOnce) {
    struct Case {
        int remove;
        QStringList left;
    };
    const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const Case cases[] = {
        {0, all},
        {1, {QStringLiteral("b"), QStringLiteral("c")}},
        {2, {QStringLiteral("c")}},
        {3, {}},
        {4, {}},
    };
    // Removing more lines than there are empties the memo, 4 of 3 like 3 of 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        TMemo memo;
        for (const QString& line : all) memo.AddLine(line);
        memo.RemoveFirstLines(c.remove);
        EXPECT_EQ(memo.LineCount(), c.left.size());
        EXPECT_EQ(memo.Lines(), c.left);
        // Appending goes on behind what is left, the first line into the empty document.
        memo.AddLine(QStringLiteral("d"));
        EXPECT_EQ(memo.Lines(), c.left + QStringList{QStringLiteral("d")});
    }
}

// Lines(from, count) cuts count at the end (2, 9 gives c and d) and returns nothing for count 0, a
// start at the end or a negative start.
TEST(TMemo, LinesFromIndex) {
    TMemo memo;
    for (const char* line : {"a", "b", "c", "d"}) memo.AddLine(QString::fromLatin1(line));
    EXPECT_EQ(memo.Lines(1, 2), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(memo.Lines(2, 9), (QStringList{QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(memo.Lines(0, 0), QStringList{});
    EXPECT_EQ(memo.Lines(4, 1), QStringList{});
    EXPECT_EQ(memo.Lines(-1, 1), QStringList{});
}

namespace {

// An empty array stands for a file that cannot be opened.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Lines are encoded as GBK and each ends with CR LF, an empty line adding CR LF alone, after the
// bytes already in the file.
TEST(SafeFile, AppendedLinesAreGbkWithCrLfBehindTheOldOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    SaveLinesSafely(path, {QStringLiteral("一")});
    AppendLinesSafely(path, {QStringLiteral("二 two"), QString()});
    EXPECT_EQ(FileBytes(path), ToGbk(QStringLiteral("一\r\n二 two\r\n\r\n")));
    // A missing file is made.
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    AppendLinesSafely(fresh, {QStringLiteral("x")});
    EXPECT_EQ(FileBytes(fresh), QByteArray("x\r\n"));
}

TEST(SafeFile, FailedAppendLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    const QStringList old{QString(100, QLatin1Char('o'))};
    SaveLinesSafely(path, old);
    // The file may grow by 50 bytes only: the append fails in the middle.
    signal(SIGXFSZ, SIG_IGN);
    // The old file is 100 bytes plus CR LF, 102; a limit of 152 leaves 50 bytes for an append of
    // 102. With SIGXFSZ ignored, the write fails with an error instead of ending the process.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 152;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The failed append throws EInOutError and the file keeps its 102 old bytes; the saved limit
    // is put back at once so later writes are not cut short.
    EXPECT_THROW(AppendLinesSafely(path, {QString(100, QLatin1Char('n'))}), EInOutError);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(FileBytes(path), ToGbk(old[0]) + "\r\n");
    // A folder in place of the file.
    EXPECT_THROW(AppendLinesSafely(dir.path(), {QStringLiteral("x")}), EInOutError);
}

// Each entry becomes the description with a space before its parenthesis and the real pattern
// after the bar in place of the described one, semicolons turning into spaces; the default suffix
// *.BIN loses its leading *. .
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
    // EntrySuffix counts entries from 1 and lowercases the pattern after the bar, so entry 3 gives
    // s19 though its description shows *.mot; 0 and 4 give an empty string.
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
    // With ExtByFilter on, a name without extension takes the suffix of the entry chosen,
    // whichever entry was shown first, and a name with one keeps it; with it off, DefaultExt
    // applies, bin even under entry 2. FilterIndex counts from 1, the combo box from 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        save.ExtByFilter = c.byFilter;
        save.FilterIndex = c.shownEntry;
        save.FileName = dir.filePath(QStringLiteral("seed"));
        // The zero-delay timer fires once Execute's modal loop runs and drives the open dialog:
        // Home then Down keys pick the entry, the name is typed and the dialog accepted.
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

// Slash, hyphen and colon become underscores; the space stays.
TEST(TimeFormat, FileNameSafeReplacesSeparators) {
    EXPECT_EQ(FileNameSafe(QStringLiteral("2026/12-14 09:05:07")),
              QStringLiteral("2026_12_14 09_05_07"));
}

// ASCII characters keep their single bytes, and decoding gives back the same text.
TEST(GbkText, RoundTripAndBytes) {
    const QString text = QStringLiteral("芯片1 OK");
    const QByteArray bytes = ToGbk(text);
    EXPECT_EQ(bytes, QByteArray("\xD0\xBE\xC6\xAC"
                                "1 OK"));
    EXPECT_EQ(FromGbk(bytes), text);
}

// The limit applies to key presses only: setText keeps all five characters, while typing 123456
// stops after 1234.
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

// SetValue keeps all nine digits under a typed limit of 8; typing nine digits over the selected
// text keeps the first eight, 12345678.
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
