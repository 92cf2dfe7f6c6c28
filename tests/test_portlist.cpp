// The serial port list: the entries of "ConfigTvk.ini", and the USB serial ports of a
// (fake) tty class folder that can be opened now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "link/PortList.h"
#include "platform/Errors.h"
#include "support/QtPrinters.h"
#include "target/SharedRecords.h"

namespace {

// Reads the items back in the combo's own order, so the tests can see whether a listing was sorted
// or kept in file order.
QStringList Entries(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    return entries;
}

// A program folder with a fake tty class folder (sys/) and device folder (dev/), and the
// port combo box as the main window creates it: editable and sorted.
class PortListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears the shared records first so an AppPath or other state left by an earlier test
        // cannot reach this one; TearDown clears them again.
        ResetSharedRecords(true);
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters: WriteIni and the tests append kPortIniName straight to
        // AppPath.
        AppContext.AppPath = dir.path() + QLatin1Char('/');
        // The empty sys and dev folders are the roots handed to the listing, and AddTty fills them
        // per test.
        QDir(dir.path()).mkpath(QStringLiteral("sys"));
        QDir(dir.path()).mkpath(QStringLiteral("dev"));
        combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        // Matches the main window's sorted combo. The ini test checks that reading the file turns
        // this property off.
        combo->setProperty("sorted", true);
        // A placeholder edit text. Each listing must replace it with its own current text: either
        // the last entry or an empty-list text.
        combo->setEditText(QStringLiteral("请选择通讯口......"));
    }
    void TearDown() override {
        // Closes every descriptor a test kept open, such as the pseudo-terminal ends and the flock
        // holder, so locks and exclusive mode end with the test.
        for (int fd : held) ::close(fd);
        ResetSharedRecords(true);
    }

    QString Sys() const { return dir.path() + QStringLiteral("/sys"); }
    QString Dev() const { return dir.path() + QStringLiteral("/dev"); }
    // The full device path, which is also the exact text the combo shows for a system port.
    QString DevPath(const QString& tty) const { return Dev() + QLatin1Char('/') + tty; }

    // A tty of the given driver (none: no device link); with a device node unless told not.
    void AddTty(const QString& tty, const QString& driver, bool node = true) {
        // mkpath creates sys/<tty> and its device folder in one go; the driver link is placed
        // inside device.
        const QString device = Sys() + QLatin1Char('/') + tty + QStringLiteral("/device");
        ASSERT_TRUE(QDir().mkpath(device));
        if (!driver.isEmpty()) {
            // The relative link target never has to exist; it only carries the driver's name. The
            // port test expects just two of the names linked here to be listed.
            ASSERT_EQ(::symlink(QFile::encodeName(
                                    QStringLiteral("../../../bus/usb-serial/drivers/") + driver)
                                    .constData(),
                                QFile::encodeName(device + QStringLiteral("/driver")).constData()),
                      0);
        }
        // The node is an empty regular file in dev that can be opened. A tty made with node false
        // counts as gone and is left out.
        if (node) WriteFile(DevPath(tty), QByteArray());
    }
    // Writes the ini where the listing looks for it: the program folder, not the working folder.
    void WriteIni(const QByteArray& text) { WriteFile(AppContext.AppPath + kPortIniName, text); }
    static void WriteFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        // Truncate lets a loop rewrite the same file with a shorter text without old bytes
        // surviving.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Goes through the entry point that reads the ini when it exists and the fake tty folders
    // otherwise.
    void List() { ListComPorts(combo.get(), Sys(), Dev()); }

    QTemporaryDir dir;
    std::unique_ptr<QComboBox> combo;
    std::vector<int> held;
};

TEST_F(PortListTest, IniEntriesInFileOrder) {
    // The cases pin down the exact extraction. The first line is skipped, and only a line exactly
    // "[Connection]" opens the section. Keys match in any case, plain values come out upper-cased
    // (com3 gives COM3), and a value with a slash is taken from its first slash with its case
    // kept. Lines that are not plain DEVn=value give exactly the texts listed. Entries keep file
    // order, and a later section header does not end the list.
    const struct {
        const char* name;
        QByteArray text;
        QStringList entries;
    } cases[] = {
        {"section on the ignored first line", "[Connection]\nDEV1=COM3\n", {}},
        {"lower case and blanks",
         "; ports\n[Connection]\ndev1=com3\nDEV2 = COM10\n",
         {"COM3", "COM10"}},
        {"DEV-like, empty, count and other lines",
         "x\n[Connection]\nDEVICE=COM3\nDEV3=\nTOTDEV=2\nCOM7\n DEV4=COM4\n",
         {"CE=COM3", ""}},
        {"trailing blanks kept", "x\n[Connection]\nDEV1=COM3  \n", {"COM3  "}},
        {"device paths keep their case",
         "x\n[Connection]\nDEV1=/dev/ttyUSB0\ndev2=/dev/pts/3\n",
         {"/dev/ttyUSB0", "/dev/pts/3"}},
        {"path from the first slash",
         "x\n[Connection]\nDEV1 = x/dev/serial/by-id/usb-FTDI_A1 \n",
         {"/dev/serial/by-id/usb-FTDI_A1 "}},
        {"a tty name without a path", "x\n[Connection]\nDEV2=ttyACM0\nDEV3=ttyUSB0\n", {"CM0", ""}},
        {"section line must match exactly",
         "x\n[connection]\n [Connection]\n[Connection] \nDEV1=COM1\n",
         {}},
        {"lines before the section ignored, no final line end",
         "x\nDEV9=COM9\n[Connection]\nDEV1=COM1",
         {"COM1"}},
        {"a later section header does not end it",
         "x\n[Connection]\nDEV1=COM1\n[Other]\nDEV2=COM2\n",
         {"COM1", "COM2"}},
        {"CR LF and CR line ends",
         "x\r\n[Connection]\r\nDEV1=COM3\r\nDEV2=COM4\rDEV3=COM5",
         {"COM3", "COM4", "COM5"}},
        {"empty file", "", {}},
    };
    // Every case lists into the same combo, so each listing must replace the whole list rather
    // than add to the previous case's items.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(c.text);
        // Calls the ini reader directly, so these cases check the parsing alone, with no fallback
        // to system ports.
        ListComPortsFromIni(AppContext.AppPath + kPortIniName, combo.get());
        EXPECT_EQ(Entries(*combo), c.entries);
        // After a listing the current text is the last entry, or "No Device" when the section gave
        // none.
        EXPECT_EQ(combo->currentText(),
                  c.entries.isEmpty() ? QStringLiteral("No Device") : c.entries.back());
    }
}

TEST_F(PortListTest, IniSwitchesSortingOffForTheRestOfTheRun) {
    WriteIni("x\n[Connection]\nDEV1=COM9\nDEV2=COM1\n");
    List();
    // The ini gives COM9 before COM1, as in the file, with COM1 current; a sorted combo would have
    // swapped them.
    EXPECT_EQ(Entries(*combo), (QStringList{"COM9", "COM1"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("COM1"));
    EXPECT_FALSE(combo->property("sorted").toBool());

    // Without the file the system's ports come in the folders' name order now.
    QFile::remove(AppContext.AppPath + kPortIniName);
    AddTty(QStringLiteral("ttyusb1"), QStringLiteral("cp210x"));
    AddTty(QStringLiteral("ttyUSB2"), QStringLiteral("ftdi_sio"));
    List();
    // The sorted property stays off after the file is gone, so the tty folders keep their name
    // order. ttyUSB2 comes before ttyusb1 because 'U' sorts before 'u', whereas the sorted combo
    // in the system-port test puts ttyusb1 first.
    EXPECT_EQ(Entries(*combo), (QStringList{DevPath("ttyUSB2"), DevPath("ttyusb1")}));
}

TEST_F(PortListTest, IniPresentMeansNoSystemPortsEvenWithoutEntries) {
    AddTty(QStringLiteral("ttyUSB0"), QStringLiteral("ftdi_sio"));
    List();
    // Stops here unless a system port is first listed normally, so the next check really shows the
    // ini taking over.
    ASSERT_EQ(Entries(*combo), QStringList{DevPath("ttyUSB0")});

    // A file with the section but no DEV entries.
    WriteIni("x\n[Connection]\nTOTDEV=0\n");
    List();
    // ttyUSB0 still exists, yet the list stays empty: the file's presence alone chooses it over
    // the system ports.
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("No Device"));
}

TEST_F(PortListTest, IniIsFoundInTheProgramFolderNotTheWorkingFolder) {
    QTemporaryDir other;
    const QString before = QDir::currentPath();
    // The working folder moves to another temporary folder holding its own ini with COM8.
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    WriteFile(other.path() + QLatin1Char('/') + kPortIniName, "x\n[Connection]\nDEV1=COM8\n");
    WriteIni("x\n[Connection]\nDEV1=COM3\n");
    List();
    // Restored before the checks so the process is not left in a folder that is deleted when other
    // goes out of scope.
    QDir::setCurrent(before);
    EXPECT_EQ(Entries(*combo), QStringList{"COM3"});
}

TEST_F(PortListTest, UnreadableIniRaisesInOutError) {
    // Reading the process's own memory at offset 0 fails, also for root.
    ASSERT_EQ(::symlink("/proc/self/mem",
                        QFile::encodeName(AppContext.AppPath + kPortIniName).constData()),
              0);
    // An item already in the combo; the check after the throw expects the list to have been
    // cleared before the read failed.
    combo->addItem(QStringLiteral("COM1"));
    // The read failure leaves ListComPorts as EInOutError rather than as an empty list.
    EXPECT_THROW(List(), EInOutError);
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(PortListTest, SystemPortsOfTheTwoUsbDriversThatOpenNowInTextOrder) {
    AddTty(QStringLiteral("ttyUSB2"), QStringLiteral("ftdi_sio"));
    AddTty(QStringLiteral("ttyUSB10"), QStringLiteral("cp210x"));
    AddTty(QStringLiteral("ttyUSB0"), QStringLiteral("ftdi_sio"));
    AddTty(QStringLiteral("ttyusb1"), QStringLiteral("cp210x"));
    AddTty(QStringLiteral("ttyACM0"), QStringLiteral("cdc_acm"));
    AddTty(QStringLiteral("ttyS0"), QStringLiteral("serial8250"));
    AddTty(QStringLiteral("tty1"), QString());
    AddTty(QStringLiteral("ttyUSB5"), QStringLiteral("ftdi_sio"), false);  // gone
    AddTty(QStringLiteral("ttyUSB7"), QStringLiteral("cp210x"));           // locked by another
    const int fd = ::open(QFile::encodeName(DevPath("ttyUSB7")).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
    // The lock stays held until TearDown, so ttyUSB7 must be left out although its node opens.
    // LOCK_NB makes the test's own lock fail at once instead of blocking.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    List();
    // Kept are the two USB drivers whose node opens and is not locked. Left out are ttyUSB5
    // without a node, the locked ttyUSB7, and the ACM, 8250 and driverless ttys. Text order
    // ignoring case puts ttyUSB10 before ttyUSB2.
    const QStringList expected{DevPath("ttyUSB0"), DevPath("ttyusb1"), DevPath("ttyUSB10"),
                               DevPath("ttyUSB2")};
    EXPECT_EQ(Entries(*combo), expected);
    EXPECT_EQ(combo->currentText(), expected.back());
    // No ini was read, so sorting stays on.
    EXPECT_TRUE(combo->property("sorted").toBool());
}

TEST_F(PortListTest, TerminalInExclusiveUseIsLeftOut) {
    // A real terminal from a pseudo-terminal pair; dev/ttyUSB3 becomes a link to its slave side.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    held.push_back(master);
    // grantpt and unlockpt must both succeed before the slave side can be opened.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slavePath = QString::fromLocal8Bit(::ptsname(master));
    // No node is made here because the dev entry is created as a link to the slave next.
    AddTty(QStringLiteral("ttyUSB3"), QStringLiteral("ftdi_sio"), false);
    ASSERT_EQ(::symlink(QFile::encodeName(slavePath).constData(),
                        QFile::encodeName(DevPath("ttyUSB3")).constData()),
              0);
    List();
    // While no one holds the terminal it opens and is listed.
    EXPECT_EQ(Entries(*combo), QStringList{DevPath("ttyUSB3")});

    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    const int holder = ::open(QFile::encodeName(slavePath).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    held.push_back(holder);
    // TIOCEXCL puts the terminal in exclusive mode, so further ordinary opens of it fail with
    // EBUSY and the listing must drop it.
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    List();
    EXPECT_EQ(combo->count(), 0);
}

TEST_F(PortListTest, NoSystemPortsGiveTheEmptyListText) {
    // Two roots without ports, an empty tty folder and one that does not exist, must give the same
    // result.
    for (const QString& root : {Sys(), dir.path() + QStringLiteral("/missing")}) {
        SCOPED_TRACE(root.toStdString());
        // Re-added each round so each pass shows the list cleared.
        combo->addItem(QStringLiteral("COM1"));
        ListComPortsFromRegistry(combo.get(), root, Dev());
        EXPECT_EQ(combo->count(), 0);
        // This empty-list text differs from the "No Device" text of the ini path.
        EXPECT_EQ(combo->currentText(), QStringLiteral("无可用的串口"));
    }
}

}  // namespace
