// The serial port component against a pseudo-terminal: line settings, bytes both ways,
// chunks on the user-interface thread (also while a handler waits in a nested event
// loop), the hang-up when the far end closes, refused writes and the open error.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <vector>

#include "platform/Errors.h"
#include "platform/SerialPort.h"
#include "support/EventWait.h"
#include "support/QtPrinters.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A pseudo-terminal whose slave side the component opens; the test plays the programmer
// on the master side.
class PtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[128] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slaveName = QString::fromLatin1(name);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        comm.CommName = slaveName;
        QObject::connect(&comm, &TComm::OnReceiveData, [this](const uint8_t* b, uint16_t n) {
            chunkSizes.push_back(n);
            received.insert(received.end(), b, b + n);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offThread = true;
        });
    }
    void TearDown() override {
        comm.ClosePort();
        CloseMaster();
        if (slave >= 0) ::close(slave);
    }

    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }

    void WriteMaster(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                RunEvents(1);  // let the component drain the line
        }
    }

    // Reads what the component sent, letting events run meanwhile.
    Bytes ReadMaster(size_t count, int milliseconds = 5000) {
        Bytes out;
        QElapsedTimer t;
        t.start();
        while (out.size() < count && t.elapsed() < milliseconds) {
            uint8_t buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.insert(out.end(), buf, buf + n);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return out;
    }

    int master = -1;
    int slave = -1;
    QString slaveName;
    TComm comm;
    Bytes received;
    std::vector<int> chunkSizes;
    bool offThread = false;
};

Bytes Pattern(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 7));
    return b;
}

}  // namespace

TEST_F(PtyTest, OpensWithTheLineSettings) {
    EXPECT_EQ(comm.PortHandle(), 0u);
    comm.OpenPort();
    EXPECT_NE(comm.PortHandle(), 0u);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B1000000));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B1000000));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    // Raw bytes: no echo, no line editing, no translation.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // Opening an open port again changes nothing.
    const quintptr handle = comm.PortHandle();
    comm.OpenPort();
    EXPECT_EQ(comm.PortHandle(), handle);
}

TEST_F(PtyTest, BytesBothWaysInChunksOnTheUiThread) {
    comm.OpenPort();
    // Every byte value, escapes and delimiters included, and more than one chunk.
    Bytes toHost = Pattern(10000, 3);
    for (int v = 0; v < 256; ++v) toHost[v] = static_cast<uint8_t>(v);
    WriteMaster(toHost);
    ASSERT_TRUE(WaitFor([&] { return received.size() >= toHost.size(); }));
    RunEvents(50);
    EXPECT_EQ(received, toHost);
    EXPECT_FALSE(offThread);
    for (int n : chunkSizes) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, TComm::kMaxChunk);
    }

    const Bytes toDevice = Pattern(9000, 11);
    EXPECT_TRUE(comm.WritePortData(toDevice.data(), static_cast<uint32_t>(toDevice.size())));
    EXPECT_EQ(ReadMaster(toDevice.size()), toDevice);
}

TEST_F(PtyTest, WriteCopiesTheBytes) {
    comm.OpenPort();
    Bytes frame = Pattern(300, 5);
    const Bytes sent = frame;
    ASSERT_TRUE(comm.WritePortData(frame.data(), static_cast<uint32_t>(frame.size())));
    std::fill(frame.begin(), frame.end(), 0);  // the buffer may be built again at once
    EXPECT_EQ(ReadMaster(sent.size()), sent);
}

TEST_F(PtyTest, CloseRightAfterAWriteStillSendsTheBytes) {
    // As on leaving the program right after a command: no event runs between the
    // write and the close.
    comm.OpenPort();
    const Bytes sent = Pattern(3000, 9);
    ASSERT_TRUE(comm.WritePortData(sent.data(), static_cast<uint32_t>(sent.size())));
    comm.ClosePort();
    EXPECT_EQ(comm.PortHandle(), 0u);
    EXPECT_EQ(ReadMaster(sent.size(), 2000), sent);
}

TEST_F(PtyTest, ChunksArriveWhileAHandlerWaitsInANestedLoop) {
    comm.OpenPort();
    bool nestedSawSecond = false;
    int depth = 0;
    QObject::connect(&comm, &TComm::OnReceiveData, [&](const uint8_t*, uint16_t) {
        ++depth;
        if (depth == 1 && received.size() == 3) {
            // As a modal dialog would: wait in a nested loop until more bytes arrive.
            QTimer::singleShot(20, [&] { WriteMaster({4, 5, 6}); });
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (received.size() >= 6) loop.quit();
            });
            poll.start(2);
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
            nestedSawSecond = received.size() >= 6;
        }
        --depth;
    });
    WriteMaster({1, 2, 3});
    ASSERT_TRUE(WaitFor([&] { return received.size() >= 6; }));
    EXPECT_TRUE(nestedSawSecond);
    EXPECT_EQ(received, (Bytes{1, 2, 3, 4, 5, 6}));
}

// A reply written while the answer is handled reaches the device at once, before the
// event loop turns again (it would otherwise wait behind whatever that turn does first).
TEST_F(PtyTest, ReplyWrittenInTheReceiveHandlerGoesOutAtOnce) {
    comm.OpenPort();
    const Bytes reply = Pattern(2100, 4);  // a program block's frame is about this long
    Bytes seenInHandler;
    QObject::connect(&comm, &TComm::OnReceiveData, [&](const uint8_t*, uint16_t) {
        if (!seenInHandler.empty()) return;
        ASSERT_TRUE(comm.WritePortData(reply.data(), static_cast<uint32_t>(reply.size())));
        QElapsedTimer t;
        t.start();
        while (seenInHandler.size() < reply.size() && t.elapsed() < 2000) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            uint8_t buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) seenInHandler.insert(seenInHandler.end(), buf, buf + n);
        }
    });
    WriteMaster({0xC0, 0x01, 0xC0});
    ASSERT_TRUE(WaitFor([&] { return !seenInHandler.empty(); }));
    EXPECT_EQ(seenInHandler, reply);
}

// A device that takes no more bytes for a while is not gone: what it cannot take stays
// queued and goes out once it reads again.
TEST_F(PtyTest, AFullDeviceIsNoHangup) {
    comm.OpenPort();
    QSignalSpy hangups(&comm, &TComm::OnRequestHangup);
    Bytes sent;
    for (unsigned i = 0; i < 12; ++i) {
        const Bytes frame = Pattern(2100, i);
        ASSERT_TRUE(comm.WritePortData(frame.data(), static_cast<uint32_t>(frame.size()))) << i;
        sent.insert(sent.end(), frame.begin(), frame.end());
    }
    RunEvents(100);
    EXPECT_EQ(hangups.count(), 0);
    EXPECT_NE(comm.PortHandle(), 0u);
    EXPECT_EQ(ReadMaster(sent.size()), sent);
}

TEST_F(PtyTest, FarEndClosingHangsUpOnce) {
    comm.OpenPort();
    QSignalSpy hangups(&comm, &TComm::OnRequestHangup);
    QSignalSpy errors(&comm, &TComm::OnReceiveError);
    ::close(slave);
    slave = -1;
    WriteMaster({0xC0, 0x01, 0xC0});
    ASSERT_TRUE(WaitFor([&] { return received.size() == 3; }));
    CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return hangups.count() > 0; }));
    EXPECT_EQ(comm.PortHandle(), 0u);  // the port is closed when the hang-up is reported
    RunEvents(200);
    EXPECT_EQ(hangups.count(), 1);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(received, (Bytes{0xC0, 0x01, 0xC0}));
    const uint8_t b = 0x55;
    EXPECT_FALSE(comm.WritePortData(&b, 1));
}

TEST_F(PtyTest, ReopenAfterClose) {
    comm.OpenPort();
    comm.ClosePort();
    EXPECT_EQ(comm.PortHandle(), 0u);
    comm.ClosePort();  // nothing on a closed port
    comm.OpenPort();
    WriteMaster({7, 8});
    ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (Bytes{7, 8}));
}

TEST(TComm, WritesToAClosedPortAreRefused) {
    TComm comm;
    const uint8_t b[2] = {0xC0, 0xC0};
    EXPECT_FALSE(comm.WritePortData(b, 2));

    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    comm.CommName = QString::fromLatin1(name);
    comm.OpenPort();
    EXPECT_TRUE(comm.WritePortData(b, 2));
    comm.ClosePort();
    EXPECT_FALSE(comm.WritePortData(b, 2));
    ::close(master);
    ::close(slave);
}

// The open error names the port as written and gives the system's reason, in the words of
// the running locale.
TEST(TComm, OpenErrorNamesThePortAndTheReason) {
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("not-a-tty"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QString name;
        int error;
    } cases[] = {
        {QStringLiteral("ttyNoSuchPort7"), ENOENT},
        {QStringLiteral("/dev/ttyNoSuchPort7"), ENOENT},
        {QStringLiteral("/nonexistent/port"), ENOENT},
        {plainFile, ENOTTY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TComm comm;
        comm.CommName = c.name;
        try {
            comm.OpenPort();
            ADD_FAILURE() << "opened";
        } catch (const ECommsError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Error opening serial port:%1 (%2)")
                                       .arg(c.name, qt_error_string(c.error)));
        }
        EXPECT_EQ(comm.PortHandle(), 0u);
    }
}

TEST(TComm, PortNameWithoutSlashLiesInDev) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},  {"ttyS3", "/dev/ttyS3"}, {"/dev/ttyUSB1", "/dev/ttyUSB1"},
        {"/dev/pts/4", "/dev/pts/4"}, {"pts/4", "pts/4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TComm::DevicePath(QString::fromLatin1(c.name)), QString::fromLatin1(c.path));
    }
}

TEST(TComm, PortNameWithoutSlashOpensTheDevice) {
    // "ptmx" lies in /dev on every Linux (and not in the working folder); opening it
    // makes a fresh pseudo-terminal, a tty the component can drive.
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("ptmx")));
    TComm comm;
    comm.CommName = QStringLiteral("ptmx");
    comm.OpenPort();
    EXPECT_NE(comm.PortHandle(), 0u);
    comm.ClosePort();
}
