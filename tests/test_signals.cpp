// Stop signals: the watch that brings them into the event loop, and the real program
// ending on SIGTERM, SIGINT and SIGHUP as its exit command does, closing log included.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

#include "platform/GbkText.h"
#include "platform/SignalWatch.h"
#include "support/EventWait.h"
#include "support/QtPrinters.h"

namespace {

QString Built(const QString& path) {
    return qEnvironmentVariable("TVK_BINARY_DIR", QStringLiteral(TVK_BINARY_DIR)) + path;
}

volatile std::sig_atomic_t earlierHandlerRan = 0;
void EarlierHandler(int) {
    earlierHandlerRan = 1;
}

}  // namespace

TEST(SignalWatch, RaisedInTheEventLoopInOrderAndEarlierHandlersBack) {
    std::signal(SIGUSR1, EarlierHandler);
    {
        SignalWatch watch({SIGUSR1, SIGUSR2});
        std::vector<int> raised;
        QObject::connect(&watch, &SignalWatch::Raised, [&](int n) { raised.push_back(n); });
        std::raise(SIGUSR2);
        std::raise(SIGUSR1);
        std::raise(SIGUSR1);
        EXPECT_TRUE(raised.empty());  // nothing happens inside the handler itself
        ASSERT_TRUE(WaitFor([&] { return raised.size() == 3; }, 3000));
        EXPECT_EQ(raised, (std::vector<int>{SIGUSR2, SIGUSR1, SIGUSR1}));
        EXPECT_EQ(earlierHandlerRan, 0);
    }
    std::raise(SIGUSR1);
    EXPECT_EQ(earlierHandlerRan, 1);
    std::signal(SIGUSR1, SIG_DFL);
}

// The program copied into a folder of its own beside four simulated programmers.
class StopSignalTest : public ::testing::Test {
  protected:
    // Start-up of a real program, also under the sanitizers.
    static constexpr int kStartTime = 20000;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(Built(QStringLiteral("/Tavrin410KVQ")), Folder() + "Tavrin410KVQ"));
        sim.start(Built(QStringLiteral("/tools/kvqsim/kvqsim")),
                  {QStringLiteral("--ports"), QStringLiteral("4"), QStringLiteral("--ini"),
                   Folder() + QStringLiteral("ConfigTvk.ini"), QStringLiteral("--verbose")});
        ASSERT_TRUE(sim.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(Folder() + "ConfigTvk.ini"); }));
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
        sim.kill();
        sim.waitForFinished();
    }

    QString Folder() const { return dir.path() + QLatin1Char('/'); }

    // Writes the programmers' firmware file beside the program, so that start-up shows
    // no box.
    void WriteFirmwareFile() {
        QFile image(Folder() + "fw.bin");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(8192, '\x5A'));
        image.close();
        const int rc = QProcess::execute(
            Built(QStringLiteral("/tools/fwbuild/kvqfwbuild")),
            {QStringLiteral("--version"), QStringLiteral("V1.20"), QStringLiteral("--image"),
             image.fileName(), QStringLiteral("--end"), QStringLiteral("0x3000"),
             QStringLiteral("-o"), Folder() + QStringLiteral("TavrinKVQ.KBN")});
        ASSERT_EQ(rc, 0);
    }

    // Starts the program from another working folder.
    void LaunchProgram() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(Folder() + QStringLiteral("Tavrin410KVQ"), {});
        ASSERT_TRUE(program.waitForStarted());
    }
    // The same, and waits until its start-up has created the "Log" folder.
    void StartProgram() {
        LaunchProgram();
        ASSERT_TRUE(
            WaitFor([&] { return QDir(Folder() + QStringLiteral("Log")).exists(); }, kStartTime));
    }

    // Waits until the four programmers were asked who they are, and their answers had time
    // to reach the log.
    void WaitForIdentifiedProgrammers() {
        ASSERT_TRUE(WaitFor(
            [&] {
                simErr += sim.readAllStandardError();
                return simErr.count("identify request") >= 4;
            },
            kStartTime))
            << simErr.constData();
        RunEvents(500);
    }

    // Sends the signal and expects the program to end by itself.
    void Stop(int signalNumber) {
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QStringList LogFiles() const {
        return QDir(Folder() + QStringLiteral("Log"))
            .entryList({QStringLiteral("KVQ_*.log")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QProcess sim;
    QProcess program;
    QByteArray simErr;
};

TEST_F(StopSignalTest, EachStopSignalWritesTheClosingLog) {
    WriteFirmwareFile();
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QDir(Folder() + QStringLiteral("Log")).removeRecursively();
        simErr.clear();
        StartProgram();
        WaitForIdentifiedProgrammers();
        Stop(signalNumber);
        const QStringList files = LogFiles();
        ASSERT_EQ(files.size(), 1);
        QFile log(Folder() + QStringLiteral("Log/") + files[0]);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        EXPECT_TRUE(bytes.startsWith("> ")) << bytes.constData();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        const QString text = FromGbk(bytes);
        EXPECT_TRUE(text.contains(QStringLiteral(" Hello! Tavrin410KVQ User!\r\n\r\n")));
        for (int p = 1; p <= 4; ++p) {
            EXPECT_TRUE(text.contains(QStringLiteral("C%1: 找到设备 ：").arg(p))) << p;
        }
    }
}

// Without the firmware file start-up waits in the not-found box: the signal closes the
// box and the program all the same.
// Without a firmware file start-up waits in the not-found box. The stop answers it; what
// start-up then still adds to the log is in the closing log, as the exit comes after it.
TEST_F(StopSignalTest, StopWhileAModalBoxIsOpen) {
    StartProgram();
    RunEvents(300);
    Stop(SIGTERM);
    const QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 1);
    QFile log(Folder() + QStringLiteral("Log/") + files[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = FromGbk(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("File of \"TavrinKVQ.KBN\" not Found!")));
    EXPECT_TRUE(text.contains(QStringLiteral("查找设备4")));
}

// A file where the "Log" folder should be (which stops the write also for root): the one
// signal ends the program, no box waits for a click, and standard error tells the failure
// with the file and the system's reason.
TEST_F(StopSignalTest, UnwritableClosingLogIsToldOnStandardError) {
    WriteFirmwareFile();
    QFile blocker(Folder() + QStringLiteral("Log"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LaunchProgram();
    WaitForIdentifiedProgrammers();
    Stop(SIGTERM);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    const QString prefix =
        QStringLiteral("Write Log File error! Cannot write file \"%1Log/KVQ_").arg(Folder());
    EXPECT_TRUE(err.contains(prefix)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral(".log\": ") + qt_error_string(ENOTDIR)))
        << err.toStdString();
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("Log")).isFile());
}
