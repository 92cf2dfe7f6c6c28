// The information log's bound: at the line limit the oldest lines go to the run's overflow
// file in the "Log" folder, and every line of the run ends up in exactly one file.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextCursor>
#include <ctime>

#include "link/ResultMessages.h"
#include "platform/GbkText.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/InfoLog.h"
#include "target/LogOverflow.h"
#include "target/SharedRecords.h"

namespace {

QString Numbered(int i) {
    return QStringLiteral("line %1 芯片").arg(i);
}
QStringList Numbered(int from, int to) {
    QStringList lines;
    for (int i = from; i < to; ++i) lines << Numbered(i);
    return lines;
}

const QRegularExpression kNotice(QStringLiteral("^> \\S+ (\\d+) older lines moved to Log/(.+)$"));

bool IsNotice(const QString& line) {
    return kNotice.match(line).hasMatch();
}

// Compares long lists of lines, reporting the first difference only.
::testing::AssertionResult SameLines(const QStringList& actual, const QStringList& expected) {
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure()
                   << "line " << i << ": \"" << actual[i].toStdString() << "\" instead of \""
                   << expected[i].toStdString() << '"';
        }
    }
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << actual.size() << " lines instead of " << expected.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

class LogOverflowTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        AppContext.AppPath = folder();
        QDir(folder()).mkpath(QStringLiteral("Log"));
    }

    // Each line as a handler adds it, the event loop turning in between.
    static void AddNumbered(int from, int to) {
        for (int i = from; i < to; ++i) {
            AddLogLine(Numbered(i));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QString LogFolder() const { return folder() + QStringLiteral("Log/"); }
    QStringList LogFiles() const { return QDir(LogFolder()).entryList(QDir::Files, QDir::Name); }
    QByteArray FileBytes(const QString& name) const {
        QFile file(LogFolder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file's lines, each of which must end in CR LF.
    QStringList FileLines(const QString& name) const {
        QStringList lines = FromGbk(FileBytes(name)).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString()) << name.toStdString();
        return lines;
    }
    static QByteArray GbkFile(const QStringList& lines) {
        QByteArray bytes;
        for (const QString& line : lines) bytes += ToGbk(line) + "\r\n";
        return bytes;
    }
    TMemo& Memo() const { return *form->InfoMemo; }
};

TEST_F(LogOverflowTest, OldestLinesMoveAtTheLimitAndLaterAppend) {
    AddNumbered(0, kInfoLogLineLimit - 1);
    EXPECT_EQ(Memo().LineCount(), kInfoLogLineLimit - 1);
    EXPECT_TRUE(LogFiles().isEmpty());
    EXPECT_TRUE(OverflowFileName().isEmpty());

    // The line at the limit: the move waits for the event loop, after the handler that
    // added it.
    AddLogLine(Numbered(kInfoLogLineLimit - 1));
    EXPECT_EQ(Memo().LineCount(), kInfoLogLineLimit);
    EXPECT_TRUE(LogFiles().isEmpty());
    QCoreApplication::processEvents();
    const QString name = OverflowFileName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KVQ_[^-/:]+\\.log$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(LogFiles(), QStringList{name});
    EXPECT_TRUE(FileBytes(name) == GbkFile(Numbered(0, kInfoLogMoveCount)));  // GBK, CR LF
    ASSERT_EQ(Memo().LineCount(), kInfoLogLineLimit - kInfoLogMoveCount + 1);
    EXPECT_TRUE(SameLines(Memo().Lines(0, Memo().LineCount() - 1),
                          Numbered(kInfoLogMoveCount, kInfoLogLineLimit)));
    const QString notice = Memo().Line(Memo().LineCount() - 1);
    const auto match = kNotice.match(notice);
    ASSERT_TRUE(match.hasMatch()) << notice.toStdString();
    EXPECT_EQ(match.captured(1), QString::number(kInfoLogMoveCount));
    EXPECT_EQ(match.captured(2), name);

    // The memo fills up again: the next oldest lines go behind the first ones in the same
    // file; the notice, being newer, stays.
    const int next = kInfoLogLineLimit + kInfoLogMoveCount - 1;
    AddNumbered(kInfoLogLineLimit, next);
    EXPECT_EQ(LogFiles(), QStringList{name});
    EXPECT_TRUE(SameLines(FileLines(name), Numbered(0, kInfoLogLineLimit)));
    ASSERT_EQ(Memo().LineCount(), kInfoLogLineLimit - kInfoLogMoveCount + 1);
    EXPECT_TRUE(SameLines(Memo().Lines(0, Memo().LineCount() - 1),
                          QStringList{notice} + Numbered(kInfoLogLineLimit, next)));
    EXPECT_TRUE(IsNotice(Memo().Line(Memo().LineCount() - 1)));
}

TEST_F(LogOverflowTest, WriteErrorKeepsTheLinesAndIsTriedAgainLater) {
    // A file where the "Log" folder should be.
    QDir(folder()).rmdir(QStringLiteral("Log"));
    QFile blocker(folder() + QStringLiteral("Log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    AddNumbered(0, kInfoLogLineLimit);
    ASSERT_EQ(Memo().LineCount(), kInfoLogLineLimit + 1);
    EXPECT_TRUE(SameLines(Memo().Lines(0, kInfoLogLineLimit), Numbered(0, kInfoLogLineLimit)));
    const QString error = Memo().Line(kInfoLogLineLimit);
    EXPECT_TRUE(error.contains(QStringLiteral(" Write Log File error! "))) << error.toStdString();
    EXPECT_TRUE(OverflowFileName().isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());  // a line, not a box that would stop production

    // Not tried again with every line: only once another kInfoLogMoveCount lines came.
    const int retry = kInfoLogLineLimit + kInfoLogMoveCount - 1;  // lines added by then
    AddNumbered(kInfoLogLineLimit, retry - 1);
    EXPECT_EQ(Memo().LineCount(), retry);
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("Log")));
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("Log")));
    AddNumbered(retry - 1, retry);

    // All lines but the newest are moved at once.
    const QStringList all =
        Numbered(0, kInfoLogLineLimit) + QStringList{error} + Numbered(kInfoLogLineLimit, retry);
    const int moved = all.size() - (kInfoLogLineLimit - kInfoLogMoveCount);
    const QString name = OverflowFileName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(SameLines(FileLines(name), all.mid(0, moved)));
    ASSERT_EQ(Memo().LineCount(), all.size() - moved + 1);
    EXPECT_TRUE(SameLines(Memo().Lines(0, Memo().LineCount() - 1), all.mid(moved)));
    EXPECT_EQ(kNotice.match(Memo().Line(Memo().LineCount() - 1)).captured(1),
              QString::number(moved));
}

TEST_F(LogOverflowTest, ClosingLogAndOverflowFileHoldEveryLineOnce) {
    const int total = 45000;  // three moves: at 20000 lines, then every 9999 more
    AddNumbered(0, total);
    form->FormClose();
    const QString overflow = OverflowFileName();
    QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(files.removeOne(overflow));
    QStringList lines = FileLines(overflow) + FileLines(files[0]);
    EXPECT_EQ(lines.filter(kNotice).size(), 3);
    lines.removeIf(IsNotice);
    EXPECT_TRUE(SameLines(lines, Numbered(0, total)));
}

TEST_F(LogOverflowTest, ClosingLogNeverTakesTheOverflowFileName) {
    const std::time_t before = std::time(nullptr);
    AddNumbered(0, kInfoLogLineLimit);
    const std::time_t after = std::time(nullptr);
    const QString overflow = OverflowFileName();
    QString sameSecond;
    for (std::time_t t = before; t <= after; ++t) {
        if (InfoLogFileName(t) == overflow) sameSecond = ClosingLogFileName(t);
    }
    QString expected = overflow;
    EXPECT_EQ(sameSecond, expected.replace(QStringLiteral(".log"), QStringLiteral("_1.log")));
    EXPECT_EQ(ClosingLogFileName(after + 1), InfoLogFileName(after + 1));
}

TEST_F(LogOverflowTest, ClearCopyAndPeriodicLogWorkOnWhatTheMemoHolds) {
    AddNumbered(0, kInfoLogLineLimit);
    const QString overflow = OverflowFileName();
    const QByteArray moved = FileBytes(overflow);
    const QStringList held = Memo().Lines();

    Memo().selectAll();
    form->CopytoCli1Click();
    EXPECT_TRUE(SameLines(QApplication::clipboard()->text().split(QLatin1Char('\n')), held));

    ResultCounters.LogSaveCounter = 1999;
    LogTotals();  // the 2000th: the periodic log beside the program
    const QStringList periodic =
        QDir(folder()).entryList({QStringLiteral("STx_*.log")}, QDir::Files);
    ASSERT_EQ(periodic.size(), 1);
    QFile file(folder() + periodic[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == GbkFile(Memo().Lines()));
    EXPECT_TRUE(SameLines(Memo().Lines(), held + QStringList{Memo().Line(held.size())}));

    form->ClearInformation1Click();
    EXPECT_EQ(Memo().LineCount(), 0);
    form->FormClose();  // nothing left to close with
    EXPECT_EQ(LogFiles(), QStringList{overflow});
    EXPECT_TRUE(FileBytes(overflow) == moved);
}

// A line holding line breaks (a loaded file's name may hold them) is a line per part, each
// counted: the move takes the right lines, and no part and no later line is lost in the
// memo, the overflow file, the periodic log or the closing log.
TEST_F(LogOverflowTest, EachPartOfALineWithBreaksIsALineInEveryFile) {
    const QString broken = QStringLiteral("load a\nb\rc\r\nd") + QChar(QChar::ParagraphSeparator) +
                           QStringLiteral("e.hex");
    const QStringList parts{QStringLiteral("load a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e.hex")};
    // The parts lie across the end of the lines that the move takes.
    const int at = kInfoLogMoveCount - 1;
    const int untilLimit = kInfoLogLineLimit - int(parts.size());
    AddNumbered(0, at);
    AddLogLine(broken);
    AddNumbered(at, untilLimit);
    const QStringList all = Numbered(0, at) + parts + Numbered(at, untilLimit);
    ASSERT_EQ(all.size(), kInfoLogLineLimit);

    const QString overflow = OverflowFileName();
    ASSERT_FALSE(overflow.isEmpty());
    EXPECT_TRUE(SameLines(FileLines(overflow), all.mid(0, kInfoLogMoveCount)));
    ASSERT_EQ(Memo().LineCount(), kInfoLogLineLimit - kInfoLogMoveCount + 1);
    const QString notice = Memo().Line(Memo().LineCount() - 1);
    EXPECT_EQ(kNotice.match(notice).captured(1), QString::number(kInfoLogMoveCount));

    AddNumbered(untilLimit, untilLimit + 100);
    ResultCounters.LogSaveCounter = 1999;
    LogTotals();  // the periodic log beside the program
    QStringList held = all.mid(kInfoLogMoveCount) + QStringList{notice} +
                       Numbered(untilLimit, untilLimit + 100);
    ASSERT_EQ(Memo().LineCount(), held.size() + 1);
    held << Memo().Line(held.size());
    EXPECT_TRUE(held.last().startsWith(QStringLiteral(">---------- Total")))
        << held.last().toStdString();
    EXPECT_TRUE(SameLines(Memo().Lines(), held));
    const QStringList periodic =
        QDir(folder()).entryList({QStringLiteral("STx_*.log")}, QDir::Files);
    ASSERT_EQ(periodic.size(), 1);
    QFile file(folder() + periodic[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == GbkFile(held));

    form->FormClose();
    QStringList files = LogFiles();
    ASSERT_TRUE(files.removeOne(overflow));
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(FileBytes(files[0]) == GbkFile(held));
}
