// The device search of the running program against simulated programmers on
// pseudo-terminals, named through "ConfigTvk.ini" in the program folder.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "link/FrameCodec.h"
#include "platform/ErrorBoundary.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "platform/SerialPort.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"
#include "tools/kvqsim/KvqSim.h"

namespace {

// A terminal with a programmer that never answers: what the program sends stays readable
// on the far side.
class SilentTerminal {
  public:
    // The path is set only when grant and unlock both succeed, so an empty Path() means that no
    // terminal is usable. The master is opened non-blocking so that reads never hang.
    SilentTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            path_ = QString::fromLocal8Bit(::ptsname(master_));
        }
    }
    ~SilentTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    QString Path() const { return path_; }
    // What the program has written so far, waiting up to the time given for the first byte.
    QByteArray Received(int milliseconds) {
        QByteArray bytes;
        pollfd fd{master_, POLLIN, 0};
        while (::poll(&fd, 1, bytes.isEmpty() ? milliseconds : 50) > 0) {
            char chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            // A failed or empty read, including one that would block on the non-blocking master,
            // ends the collection.
            if (n <= 0) break;
            bytes.append(chunk, static_cast<qsizetype>(n));
        }
        return bytes;
    }

  private:
    // Stays -1 when opening fails, which the destructor checks before closing.
    int master_ = -1;
    QString path_;
};

class DevSearchTest : public MainFixture {
  protected:
    // Writes the [Connection] section with TOTDEV as the count and one-based DEV1..DEVn keys, so
    // two ports give TOTDEV=2, DEV1 and DEV2; each call replaces the file. The ASSERT returns only
    // from this helper, not from the calling test.
    void WriteIni(const QStringList& ports) {
        QByteArray text = "; ports of this test\n[Connection]\nTOTDEV=";
        text += QByteArray::number(ports.size()) + '\n';
        for (int i = 0; i < ports.size(); ++i) {
            text += "DEV" + QByteArray::number(i + 1) + '=' + QFile::encodeName(ports[i]) + '\n';
        }
        QFile f(folder() + QStringLiteral("ConfigTvk.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Starts the program as its first showing does, errors shown in a box.
    void StartUpGuarded() {
        Guard([this] { StartUp(); });
    }
    // True only when each listed slot has SlotConnected equal to 1; an empty list gives true.
    static bool Identified(std::initializer_list<int> slotList) {
        for (int s : slotList) {
            if (SlotState[s].SlotConnected != 1) return false;
        }
        return true;
    }
    QStringList ListEntries() const {
        QStringList entries;
        for (int i = 0; i < form->ComboBoxCOM->count(); ++i) {
            entries << form->ComboBoxCOM->itemText(i);
        }
        return entries;
    }
    // Gives -1 for a missing line, so comparing two indexes checks the order in which the lines
    // were logged.
    int LineIndex(const QString& text) const { return LogTexts().indexOf(text); }
    // These build the exact log texts, with programmers numbered from 1.
    static QString SearchLine(int programmer) {
        return QStringLiteral("查找设备%1............").arg(programmer);
    }
    static QString FoundLine(int programmer, const QString& name) {
        return QStringLiteral("C%1: 找到设备 ：%2!").arg(programmer).arg(name);
    }

    // The simulators are kept in the fixture so that their ports stay alive for the whole test.
    std::unique_ptr<TKvqSim> sim;
    std::unique_ptr<TKvqSim> sim2;
};

// Six ports are listed, four from sim and two from sim2. Only the first four are searched, so sim2
// gets no packets, and yet the combo box lists all six and ends on the last one.
TEST_F(DevSearchTest, FindsAndIdentifiesTheFirstFourOfSixListedPorts) {
    sim = std::make_unique<TKvqSim>(4);
    sim2 = std::make_unique<TKvqSim>(2);
    // One name appears twice, so the info panel only has to show one of these names.
    const QStringList names{"Tavrin410KVQ V1.20", "Tavrin410KVQ-X V2.0", "Tavrin410KVQ V1.20",
                            "Tavrin410KVQ V1.3"};
    for (int i = 0; i < 4; ++i) sim->Port(i)->SetDeviceName(names[i]);
    const QStringList ports = sim->DevicePaths() + sim2->DevicePaths();
    WriteIni(ports);

    StartUpGuarded();
    // On a failure the whole log is printed, joined with line feeds.
    ASSERT_TRUE(WaitFor([] {
        return Identified({0, 1, 2, 3});
    })) << LogTexts().join(QLatin1Char(10)).toStdString();
    ProcessEvents(150);

    EXPECT_EQ(ListEntries(), ports);
    EXPECT_EQ(form->ComboBoxCOM->currentText(), ports.back());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotState[s].SlotPortName, ports[s]);
        EXPECT_EQ(form->SPComms[s]->CommName, ports[s]);
        EXPECT_EQ(SlotState[s].SlotOperation, opIdentified);
        EXPECT_TRUE(form->Gauges[s]->isEnabled());
        // Exactly one packet reached each simulated programmer during the search.
        EXPECT_EQ(sim->Port(s)->PacketsReceived(), 1);
        // The whole search ran before the first answer was taken in.
        EXPECT_GT(LineIndex(FoundLine(s + 1, names[s])), LineIndex(SearchLine(4)));
    }
    EXPECT_EQ(LineIndex(SearchLine(1)), 3) << "right after the firmware file line";
    EXPECT_EQ(LineIndex(SearchLine(5)), -1);
    EXPECT_EQ(sim2->Port(0)->PacketsReceived() + sim2->Port(1)->PacketsReceived(), 0);
    EXPECT_TRUE(names.contains(form->InfoPanel->text()));
    EXPECT_EQ(dialogs.shown.size(), 1u) << "only the missing firmware file";
}

TEST_F(DevSearchTest, ProgrammerThatNeverAnswersIsLeftSearching) {
    sim = std::make_unique<TKvqSim>(1);
    SilentTerminal silent;
    ASSERT_FALSE(silent.Path().isEmpty());
    WriteIni({sim->Port(0)->DevicePath(), silent.Path()});

    StartUpGuarded();
    ASSERT_TRUE(WaitFor([] { return Identified({0}); }));
    // Read after slot 0 is identified, waiting up to two seconds for what the program sent to the
    // silent side.
    const QByteArray request = silent.Received(2000);
    ProcessEvents(300);

    // The program sent exactly these ten bytes: the marker between two 0xC0 bytes, then five 0xFF
    // bytes.
    const uint8_t expected[] = {
        0xC0, IdentifyMarker[0], IdentifyMarker[1], IdentifyMarker[2], 0xC0, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF};
    EXPECT_EQ(request, QByteArray(reinterpret_cast<const char*>(expected), sizeof expected));
    // The port stays open with a handle, yet no programmer is recorded, no gauge is enabled and no
    // not-found line is logged.
    EXPECT_NE(form->SPComm2->PortHandle(), 0u);
    EXPECT_EQ(SlotState[1].SlotConnected, 0);
    EXPECT_FALSE(form->Gauge2->isEnabled());
    EXPECT_EQ(LogTexts().filter(QStringLiteral("未找到设备")).size(), 0);
    EXPECT_EQ(form->InfoPanel->text(), QStringLiteral("Tavrin410KVQ V1.20"));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A port that cannot be opened leaves its slot without a programmer; the later entries
// are still opened and searched, and one error box afterwards names every dead port with
// the system's reason.
TEST_F(DevSearchTest, SearchGoesOnPastPortsThatCannotBeOpened) {
    const struct {
        const char* what;
        QString layout;  // per entry: 'L' a live programmer, 'D' a port that is not there
    } cases[] = {{"live, missing, live", QStringLiteral("LDL")},
                 {"two missing first", QStringLiteral("DDLL")}};
    // With an empty list the startup searches nothing; each case then writes its own list and
    // starts the search by clicking.
    WriteIni({});
    StartUpGuarded();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulator for each case; the previous one goes only after FreshBtn has closed
        // its ports at the end of the last case.
        sim = std::make_unique<TKvqSim>(4);
        QStringList ports;
        QStringList errors;
        // k indexes both the layout and the simulator's ports, so a missing entry leaves sim port
        // k unused, which the packet count checks later.
        for (int k = 0; k < c.layout.size(); ++k) {
            if (c.layout[k] == QLatin1Char('L')) {
                ports << sim->Port(k)->DevicePath();
            } else {
                // A path in the test folder that does not exist, so opening it fails with the
                // system's no-such-file reason.
                ports << folder() + QStringLiteral("gone%1").arg(k);
                errors << QStringLiteral("Error opening serial port:%1 (No such file or directory)")
                              .arg(ports.back());
            }
        }
        WriteIni(ports);
        // Cleared so that back() is the box of this case.
        dialogs.shown.clear();
        form->BitBtnFindDev->click();
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().kind, QStringLiteral("Error"));
        // One box lists every failed port, one per line, in list order.
        EXPECT_EQ(dialogs.shown.back().text, errors.join(QLatin1Char('\n')));

        for (int k = 0; k < c.layout.size(); ++k) {
            SCOPED_TRACE(k);
            const bool live = c.layout[k] == QLatin1Char('L');
            // Every entry gets its search line, dead ones included.
            EXPECT_NE(LineIndex(SearchLine(k + 1)), -1);
            EXPECT_EQ(SlotState[k].SlotPortName, ports[k]);
            if (live) {
                EXPECT_TRUE(WaitFor([k] { return Identified({k}); }));
                EXPECT_EQ(sim->Port(k)->PacketsReceived(), 1);
            } else {
                EXPECT_EQ(form->SPComms[k]->PortHandle(), 0u);
                EXPECT_EQ(SlotState[k].SlotConnected, 0);
                EXPECT_EQ(sim->Port(k)->PacketsReceived(), 0);
            }
        }
        EXPECT_EQ(ListEntries(), ports);
        form->FreshBtn->click();  // closes the ports before their programmers go
        // Clearing the log keeps the next case's LineIndex checks to its own lines.
        form->InfoMemo->ClearLines();
    }
}

TEST_F(DevSearchTest, HangUpRemovesItsListEntryAndForgetsTheProgrammer) {
    sim = std::make_unique<TKvqSim>(3);
    const QStringList ports = sim->DevicePaths();
    WriteIni(ports);
    StartUpGuarded();
    ASSERT_TRUE(WaitFor([] { return Identified({0, 1, 2}); }));

    // Hanging up slot 1's far side must remove only its entry from the combo box.
    sim->Port(1)->HangUp();
    ASSERT_TRUE(WaitFor([this] { return form->ComboBoxCOM->count() == 2; }));
    EXPECT_EQ(ListEntries(), (QStringList{ports[0], ports[2]}));
    EXPECT_EQ(SlotState[1].SlotConnected, 0);
    EXPECT_FALSE(form->Gauge2->isEnabled());
    EXPECT_EQ(form->SPComm2->PortHandle(), 0u);
    EXPECT_TRUE(Identified({0, 2}));
}

TEST_F(DevSearchTest, RefreshClosesThePortsAndSearchOpensThemAgain) {
    sim = std::make_unique<TKvqSim>(2);
    WriteIni(sim->DevicePaths());
    StartUpGuarded();
    ASSERT_TRUE(WaitFor([] { return Identified({0, 1}); }));
    // Dirty state before the refresh, so the reset of RxLen, progress and colour can be seen.
    SlotState[0].RxLen = 5;
    form->Gauge1->SetProgress(40);
    form->Gauge1->SetForeColor(Qt::red);

    form->FreshBtn->click();
    // After the refresh the combo box still lists the configured ports.
    EXPECT_EQ(ListEntries(), sim->DevicePaths());
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(form->SPComms[s]->PortHandle(), 0u);
        EXPECT_EQ(SlotState[s].SlotConnected, 0) << "no programmer without a port";
        EXPECT_EQ(SlotState[s].RxLen, 0);
        EXPECT_FALSE(form->Gauges[s]->isEnabled());
        EXPECT_EQ(form->Gauges[s]->Progress(), 0);
        EXPECT_EQ(form->Gauges[s]->ForeColor(), QColor(Qt::blue));
    }

    form->BitBtnFindDev->click();
    ASSERT_TRUE(WaitFor([] { return Identified({0, 1}); }));
    // Two packets each, one from the startup search and one from this search.
    EXPECT_EQ(sim->Port(0)->PacketsReceived(), 2);
    EXPECT_EQ(sim->Port(1)->PacketsReceived(), 2);
}

// With an empty list the combo box shows "No Device", no search line is logged and every port
// handle stays 0.
TEST_F(DevSearchTest, EmptyListOpensNothing) {
    WriteIni({});
    StartUpGuarded();
    EXPECT_EQ(form->ComboBoxCOM->count(), 0);
    EXPECT_EQ(form->ComboBoxCOM->currentText(), QStringLiteral("No Device"));
    EXPECT_EQ(LogTexts().filter(QStringLiteral("查找设备")).size(), 0);
    for (TComm* comm : form->SPComms) EXPECT_EQ(comm->PortHandle(), 0u);
}

}  // namespace
