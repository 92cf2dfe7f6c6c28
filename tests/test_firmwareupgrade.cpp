// The programmer firmware upgrade as it leaves a slot's port: the blocks from the base to
// the end address with their masks, the reset after the last answer, the menu commands
// "Do Firmware Upgrade" and "Rest Programmer", and a whole upgrade of a simulated
// programmer found at start-up.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "link/CommandPackets.h"
#include "link/FirmwareUpgrade.h"
#include "link/FrameCodec.h"
#include "link/ResultMessages.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "platform/SerialPort.h"
#include "support/MainFixture.h"
#include "support/ShortRead.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"
#include "tools/fwbuild/FwBuild.h"
#include "tools/kvqsim/KvqSim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A firmware file that is there but not good: the start-up line and the upgrade box.
const QString kNotGoodLine = QStringLiteral(
    "File of \"TavrinKVQ.KBN\" is not good: programmers of another version cannot be upgraded!");
const QString kNotGoodBox =
    QStringLiteral("文件\"TavrinKVQ.KBN\"不是有效的编程器固件文件，无法升级编程器，请确认！");
// The line of slot 1 whose programmer of V1.10 needs an upgrade that no good file allows.
const QString kV110NeedsFileLine = QStringLiteral(
    "C1: Tavrin410KVQ V1.10 需要升级固件，固件文件\"TavrinKVQ.KBN\"无效或没有找到："
    "更换该文件之前无法使用此编程器！");

Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + seed) ^ (i >> 9));
    return b;
}

uint16_t Word(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// A pseudo-terminal standing in for one programmer: the slot's port opens its far side,
// the test reads what the slot sends from the near side, frame by frame.
class TPtyLine {
  public:
    TPtyLine() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
            path_ = QString::fromLatin1(name);
        }
    }
    ~TPtyLine() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    QString Path() const { return path_; }
    // The programmer goes away: its side of the line closes.
    void HangUp() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        master_ = slave_ = -1;
    }

    // Waits until n frames have come (decoded packets), or the time is up.
    const std::vector<Bytes>& WaitFrames(size_t n, int milliseconds = 3000) {
        QElapsedTimer t;
        t.start();
        for (Drain(); frames_.size() < n && t.elapsed() <= milliseconds; Drain()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return frames_;
    }
    const std::vector<Bytes>& Frames() { return WaitFrames(0, 0); }

  private:
    void Drain() {
        uint8_t chunk[4096];
        ssize_t n;
        while ((n = ::read(master_, chunk, sizeof chunk)) > 0) {
            cutter_.Append(chunk, static_cast<uint32_t>(n));
        }
        QByteArray frame;
        while (cutter_.Next(frame)) {
            Bytes packet(static_cast<size_t>(frame.size()));
            uint16_t length = 0;
            const auto* raw = reinterpret_cast<const uint8_t*>(frame.constData());
            if (DecodeFrame(raw, static_cast<uint16_t>(frame.size()), packet.data(), length) ==
                ResOk) {
                packet.resize(length);
                frames_.push_back(packet);
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    TFrameCutter cutter_;
    std::vector<Bytes> frames_;
};

bool IsReset(const Bytes& p) {
    return p.size() == 12 && p[0] == CmdResetProgrammer &&
           Bytes(p.begin() + 1, p.begin() + 6) ==
               Bytes(std::begin(ResetSignature), std::end(ResetSignature)) &&
           Word(p, 6) == 2 && p[8] == 0 && p[9] == 0 && Word(p, 10) == CalcCrc16(p.data(), 0, 9);
}

// The window with its four ports and gauges bound to the slots, as start-up binds them,
// and the program folder as AppPath; no device search runs.
class UpgradeTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        AppContext.AppPath = folder();
        AppContext.LogMemo = form->InfoMemo;
        for (int s = 0; s < kSlotCount; ++s) {
            SlotState[s].SlotComm = form->SPComms[s];
            SlotState[s].SlotGauge = form->Gauges[s];
        }
    }
    void TearDown() override {
        MainFixture::TearDown();
        for (auto& line : lines) line.reset();
    }

    TPtyLine& Line(int slot) {
        if (!lines[slot]) {
            lines[slot] = std::make_unique<TPtyLine>();
            form->SPComms[slot]->CommName = lines[slot]->Path();
            form->SPComms[slot]->OpenPort();
        }
        return *lines[slot];
    }
    QString PutFile(const std::string& version, const Bytes& image, uint16_t end,
                    TFwDamage damage = TFwDamage::None) {
        TFwBuildInput in;
        in.Version = version;
        in.Image = image;
        in.EndAddr = end;
        in.Damage = damage;
        const Bytes file = BuildFirmwareFile(in);
        const QString path = folder() + QLatin1String(kFwFileName);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
        return path;
    }
    void LoadGood(const Bytes& image, uint16_t end) {
        LoadFirmwareFile(PutFile("V1.21", image, end));
        ASSERT_EQ(FirmwareFile.FirmwareFileOk, 1);
    }
    bool LogHas(const QString& text) const { return LogTexts().contains(text); }

    std::array<std::unique_ptr<TPtyLine>, kSlotCount> lines;
};

// Block j of an image: address, index, count, marker, length, masked payload, check word.
void ExpectBlock(const Bytes& p, int j, uint8_t count, const Bytes& image) {
    ASSERT_EQ(p.size(), 2058u);
    EXPECT_EQ(p[0], 0xB7);
    EXPECT_EQ(Word(p, 1), 0x2000 + 0x400 * j);
    EXPECT_EQ(p[3], j);
    EXPECT_EQ(p[4], count);
    EXPECT_EQ(p[5], 0x0F);
    EXPECT_EQ(Word(p, 6), 0x0800);
    EXPECT_EQ(Word(p, 2056), CalcCrc16(p.data(), 0, 2055));
    const uint8_t m0 = FwMaskTable[j & ~1], m1 = FwMaskTable[(j & ~1) + 1];
    Bytes expected(2048);
    for (int i = 0; i < 2048; i += 4) {
        const uint8_t* src = image.data() + 2048 * j + i;
        expected[i] = src[0] ^ m0;
        expected[i + 1] = src[1] ^ m1;
        expected[i + 2] = src[2] ^ m0;
        expected[i + 3] = m1;
    }
    EXPECT_TRUE(Bytes(p.begin() + 8, p.begin() + 2056) == expected) << "payload of block " << j;
}

// Blocks go from 0x2000 while below the end address, one per answer that takes the block
// (a success code; an answer whose check word is wrong is taken on the wire, below); the
// reset follows the last answer and the slot ends identified and idle. The block count
// is the distance from the base in whole blocks, plus one; packets carry its low byte.
TEST_F(UpgradeTest, BlocksFromBaseToEndThenReset) {
    const struct {
        uint16_t end;
        int blocks;
        uint16_t count;
    } cases[] = {{0x6000, 16, 17}, {0x2001, 1, 1}, {0x2400, 1, 2}, {0x2401, 2, 2}};
    const uint8_t codes[] = {ResOk, ResAck};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        form->SPComms[1]->ClosePort();
        lines[1].reset();
        TPtyLine& line = Line(1);
        form->InfoMemo->ClearLines();
        const Bytes image = Pattern(0x8000, c.end);
        LoadGood(image, c.end);
        SlotState[1].SlotOperation = 0;
        SlotState[1].SlotConnected = 0;

        StartFirmwareUpgrade(1);
        const TSlotState& s = SlotState[1];
        EXPECT_EQ(s.SlotOperation, opUpgrade);
        EXPECT_EQ(s.SlotBusy, 1);
        EXPECT_EQ(s.SlotConnected, 1);
        EXPECT_EQ(s.SlotTimeout, 500);
        EXPECT_EQ(s.SlotBlockCount, c.count);
        EXPECT_EQ(form->Gauges[1]->MaxValue(), c.count);
        EXPECT_EQ(form->Gauges[1]->Progress(), std::min(2, int{c.count}));
        EXPECT_EQ(LogTexts().value(0), QStringLiteral("C2: 开始升级编程器固件......"));

        for (int j = 0; j < c.blocks; ++j) {
            const auto& frames = line.WaitFrames(j + 1);
            ASSERT_EQ(frames.size(), size_t(j + 1));
            ExpectBlock(frames[j], j, static_cast<uint8_t>(c.count), image);
            EXPECT_EQ(s.SlotOperation, opUpgrade);
            HandleFirmwareBlockAnswer(codes[j % 2], 1);
        }
        const auto& frames = line.WaitFrames(c.blocks + 1);
        ASSERT_EQ(frames.size(), size_t(c.blocks + 1));
        EXPECT_TRUE(IsReset(frames.back()));
        EXPECT_EQ(s.SlotOperation, opIdentified);
        EXPECT_EQ(s.SlotBusy, 0);
        EXPECT_EQ(s.SlotConnected, 1);
        EXPECT_EQ(form->Gauges[1]->Progress(), form->Gauges[1]->MaxValue());
        EXPECT_EQ(form->Gauges[1]->ForeColor(), QColor(Qt::blue));
        EXPECT_EQ(LogTexts().last(), QStringLiteral("C2: Firmware Upgrade Completed!"));
        EXPECT_EQ(line.WaitFrames(c.blocks + 2, 100).size(), size_t(c.blocks + 1));
    }
}

// Blocks 2k and 2k + 1 share a mask pair; the fourth byte of a group is the pair's second
// byte whatever the image holds there.
TEST_F(UpgradeTest, MaskPairsOfTheFirstBlocks) {
    TPtyLine& line = Line(0);
    LoadGood(Bytes(0x2000, 0xFF), 0x3000);
    StartFirmwareUpgrade(0);
    const Bytes groups[] = {{0xA3, 0x7E, 0xA3, 0x81},  // pair 5C 81
                            {0xA3, 0x7E, 0xA3, 0x81},
                            {0x59, 0x34, 0x59, 0xCB},  // pair A6 CB
                            {0x59, 0x34, 0x59, 0xCB}};
    for (int j = 0; j < 4; ++j) {
        const auto& frames = line.WaitFrames(j + 1);
        ASSERT_EQ(frames.size(), size_t(j + 1));
        EXPECT_EQ(Bytes(frames[j].begin() + 8, frames[j].begin() + 12), groups[j]) << j;
        EXPECT_EQ(Bytes(frames[j].begin() + 2052, frames[j].begin() + 2056), groups[j]) << j;
        HandleFirmwareBlockAnswer(ResOk, 0);
    }
    EXPECT_TRUE(IsReset(line.WaitFrames(5).back()));
}

// Any other code refuses the block: the upgrade ends there with the result's message and
// forgets the half-flashed programmer, with no further block and no reset.
TEST_F(UpgradeTest, RefusedBlockEndsTheUpgrade) {
    const struct {
        uint8_t code;
        const char* message;
    } cases[] = {{ResFlashError, "Flash Memory错误！"},
                 {ResCmdError, "命令执行错误！"},
                 {ResWriteProtected, "芯片已被写保护！"},
                 {0x15, "操作失败！错误代码: 021(0x15)！"},
                 {ResBadCheck, "数据包校验错误！"},  // the programmer's own, check word right
                 {ResBadFrame, "数据包错误！"}};     // an answer too short to hold a code
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        form->SPComms[1]->ClosePort();
        lines[1].reset();
        TPtyLine& line = Line(1);
        LoadGood(Pattern(0x8000, c.code), 0x6000);
        StartFirmwareUpgrade(1);
        ASSERT_EQ(line.WaitFrames(1).size(), 1u);
        HandleFirmwareBlockAnswer(ResOk, 1);
        ASSERT_EQ(line.WaitFrames(2).size(), 2u);
        form->InfoMemo->ClearLines();

        HandleFirmwareBlockAnswer(c.code, 1);
        const TSlotState& s = SlotState[1];
        EXPECT_EQ(s.SlotBusy, 0);
        EXPECT_EQ(s.SlotConnected, 0);
        EXPECT_NE(s.SlotOperation, opUpgrade);
        EXPECT_EQ(form->Gauges[1]->ForeColor(), QColor(Qt::red));
        EXPECT_EQ(form->Gauges[1]->Progress(), form->Gauges[1]->MaxValue());
        EXPECT_EQ(LogTexts(), (QStringList{QStringLiteral("C2: ") + QString::fromUtf8(c.message),
                                           QStringLiteral("C2: Firmware Upgrade Failed! "
                                                          "Programmer 2 (%1) dropped.")
                                               .arg(line.Path())}));
        EXPECT_EQ(line.WaitFrames(3, 200).size(), 2u) << "neither a block nor the reset";
    }
}

// A load during an upgrade that leaves no good image in the buffer ends the upgrade
// instead of sending what the buffer holds now, says so and forgets the half-flashed
// programmer; no reset is sent.
TEST_F(UpgradeTest, ReloadWithoutGoodImageStopsTheUpgrade) {
    TPtyLine& line = Line(2);
    LoadGood(Pattern(0x8000, 1), 0x6000);
    StartFirmwareUpgrade(2);
    ASSERT_EQ(line.WaitFrames(1).size(), 1u);
    HandleFirmwareBlockAnswer(ResOk, 2);
    ASSERT_EQ(line.WaitFrames(2).size(), 2u);

    PutFile("V1.22", Pattern(0x8000, 2), 0x6000, TFwDamage::Sum);
    form->DoFirmwareUpgrade1Click();
    EXPECT_EQ(dialogs.LastText(), kNotGoodBox);
    form->InfoMemo->ClearLines();
    HandleFirmwareBlockAnswer(ResOk, 2);
    EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
    EXPECT_EQ(SlotState[2].SlotBusy, 0);
    EXPECT_EQ(SlotState[2].SlotConnected, 0);
    EXPECT_EQ(form->Gauges[2]->ForeColor(), QColor(Qt::red));
    EXPECT_EQ(LogTexts(),
              (QStringList{QStringLiteral("C3: Firmware file TavrinKVQ.KBN is not good any more!"),
                           QStringLiteral("C3: Firmware Upgrade Failed! Programmer 3 (%1) dropped.")
                               .arg(line.Path())}));
    EXPECT_EQ(line.WaitFrames(3, 200).size(), 2u);
}

TEST_F(UpgradeTest, NothingStartsWithoutGoodFile) {
    TPtyLine& line = Line(0);
    FirmwareFile.FirmwareFileOk = 0;
    SlotState[0].SlotOperation = opIdentified;
    SlotState[0].SlotConnected = 1;
    StartFirmwareUpgrade(0);
    EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    EXPECT_TRUE(line.WaitFrames(1, 200).empty());
}

// The menu command: a missing file, or one that is not good, shows its box and starts
// nothing (a folder of the file's name is no file); a good file starts every slot with an
// open port, connected, busy or not, with its receive buffer emptied. A slot without a
// port gets nothing: no start line, no time-out.
TEST_F(UpgradeTest, MenuCommandByFile) {
    const QString missing = QStringLiteral("文件\"TavrinKVQ.KBN\"没有找到，请确认！");
    const QString bad = kNotGoodBox;
    enum TPresent { kNothing, kFile, kFolder };
    const struct {
        const char* what;
        TPresent present;
        TFwDamage damage;
        QString box;
    } cases[] = {{"missing", kNothing, TFwDamage::None, missing},
                 {"a folder of that name", kFolder, TFwDamage::None, missing},
                 {"wrong tag", kFile, TFwDamage::Tag, bad},
                 {"wrong sum", kFile, TFwDamage::Sum, bad},
                 {"too large", kFile, TFwDamage::Size, bad},
                 {"an end past the buffer", kFile, TFwDamage::End, bad}};
    TPtyLine& line = Line(0);
    const QString path = folder() + QLatin1String(kFwFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QDir().rmdir(path);
        if (c.present == kFile) PutFile("V1.21", Pattern(0x8000, 3), 0x6000, c.damage);
        if (c.present == kFolder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        FirmwareFile.FirmwareFileOk = 1;
        dialogs.shown.clear();
        form->DoFirmwareUpgrade1Click();
        EXPECT_EQ(dialogs.Texts(), QStringList{c.box});
        EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
        for (int s = 0; s < kSlotCount; ++s) EXPECT_NE(SlotState[s].SlotOperation, opUpgrade);
    }
    EXPECT_TRUE(line.WaitFrames(1, 200).empty());

    TPtyLine& line1 = Line(1);
    TPtyLine& line2 = Line(2);
    SlotState[1].SlotBusy = 1;
    SlotState[1].SlotOperation = opProgram;
    SlotState[1].SlotConnected = 1;
    SlotState[3].SlotOperation = opIdle;
    for (int s = 0; s < kSlotCount; ++s) SlotState[s].RxLen = 5;
    const Bytes image = Pattern(0x8000, 4);
    PutFile("V1.21", image, 0x6000);
    dialogs.shown.clear();
    form->InfoMemo->ClearLines();
    form->DoFirmwareUpgrade1Click();
    EXPECT_TRUE(dialogs.shown.empty());
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotState[s].SlotOperation, opUpgrade);
        EXPECT_EQ(SlotState[s].SlotBusy, 1);
        EXPECT_EQ(SlotState[s].SlotConnected, 1);
        EXPECT_EQ(SlotState[s].RxLen, 0);
    }
    EXPECT_EQ(LogTexts(), (QStringList{QStringLiteral("C1: 开始升级编程器固件......"),
                                       QStringLiteral("C2: 开始升级编程器固件......"),
                                       QStringLiteral("C3: 开始升级编程器固件......")}));
    ExpectBlock(line.WaitFrames(1).at(0), 0, 17, image);
    ExpectBlock(line1.WaitFrames(1).at(0), 0, 17, image);
    ExpectBlock(line2.WaitFrames(1).at(0), 0, 17, image);
    // The slot without a port is left as it was.
    const TSlotState& empty = SlotState[3];
    EXPECT_EQ(empty.SlotOperation, opIdle);
    EXPECT_EQ(empty.SlotBusy, 0);
    EXPECT_EQ(empty.SlotConnected, 0);
    EXPECT_EQ(empty.SlotTimeout, 0);
    EXPECT_EQ(empty.RxLen, 5);
}

// With no port open there is nobody to upgrade, and the operator is told so.
TEST_F(UpgradeTest, MenuCommandWithoutAnOpenPortSaysSo) {
    PutFile("V1.21", Pattern(0x8000, 4), 0x6000);
    form->DoFirmwareUpgrade1Click();
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 1);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("No Device is Connected!")});
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_NE(SlotState[s].SlotOperation, opUpgrade);
        EXPECT_EQ(SlotState[s].SlotBusy, 0);
    }
    EXPECT_TRUE(LogTexts().isEmpty());
}

// Only connected slots that are not busy get the reset; nothing else changes.
TEST_F(UpgradeTest, RestProgrammerSkipsBusyAndUnidentifiedSlots) {
    const struct {
        uint8_t connected, busy, operation;
        bool reset;
    } cases[] = {{1, 0, opIdentified, true},
                 {1, 1, opProgram, false},
                 {0, 0, 0, false},
                 {1, 0, opIdle, true}};
    for (int s = 0; s < kSlotCount; ++s) {
        Line(s);
        SlotState[s].SlotConnected = cases[s].connected;
        SlotState[s].SlotBusy = cases[s].busy;
        SlotState[s].SlotOperation = cases[s].operation;
        SlotState[s].SlotTimeout = 1000;  // the busy one runs on while the test looks
    }
    form->ViewPageCtrl->setCurrentIndex(1);
    form->RestProgrammer1Click();
    EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);
    EXPECT_EQ(LogTexts(), (QStringList{QStringLiteral("Reset Programmer 1."),
                                       QStringLiteral("Reset Programmer 4.")}));
    for (int s = 0; s < kSlotCount; ++s) {
        SCOPED_TRACE(s);
        const auto& frames = Line(s).WaitFrames(1, cases[s].reset ? 3000 : 200);
        ASSERT_EQ(frames.size(), cases[s].reset ? 1u : 0u);
        if (cases[s].reset) {
            EXPECT_TRUE(IsReset(frames[0]));
        }
        EXPECT_EQ(SlotState[s].SlotConnected, cases[s].connected);
        EXPECT_EQ(SlotState[s].SlotBusy, cases[s].busy);
        EXPECT_EQ(SlotState[s].SlotOperation, cases[s].operation);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// A menu upgrade with programmers found on slots 1 and 2 and no port on slots 3 and 4;
// programmer 2 falls silent after its first block. Its upgrade ends by the time-out and
// forgets the half-flashed programmer: Rest Programmer passes it over, no command starts on
// it, and 连接设备 finds it again. The empty slots get neither a start line nor a time-out.
// A programmer that hangs up during its upgrade is forgotten once, with the hang-up's line,
// which ends the upgrade: no time-out follows.
TEST_F(UpgradeTest, HangupDuringAnUpgradeIsToldOnce) {
    TPtyLine& line = Line(0);
    PutFile("V1.21", Pattern(0x8000, 4), 0x6000);
    form->Timer1->stop();
    form->DoFirmwareUpgrade1Click();
    ASSERT_EQ(SlotState[0].SlotOperation, opUpgrade);
    form->InfoMemo->ClearLines();
    line.HangUp();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotComm->PortHandle() == 0; }));
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    for (int i = 0; i < 1000; ++i) form->Timer1Timer();
    EXPECT_EQ(SlotState[0].SlotConnected, 0);
    EXPECT_EQ(LogTexts(),
              QStringList{
                  QStringLiteral("C1: Port hung up! Programmer 1 (%1) dropped.").arg(line.Path())});
}

TEST_F(UpgradeTest, ProgrammerFallingSilentIsForgottenUntilFoundAgain) {
    TKvqSim sim(2);
    ASSERT_TRUE(sim.WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
    PutFile("V1.20", Pattern(0x8000, 6), 0x6000);  // the programmers' own version
    StartUp();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotConnected && SlotState[1].SlotConnected; }))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    form->Timer1->stop();
    TSimPort* silent = sim.Port(1);
    QObject::connect(silent, &TSimPort::PacketHandled, silent, [silent](uint8_t cmd) {
        if (cmd == CmdFirmwareBlock) silent->SetSilent({CmdFirmwareBlock});
    });
    form->InfoMemo->ClearLines();

    form->DoFirmwareUpgrade1->trigger();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotBusy == 0; }, 20000));
    EXPECT_TRUE(LogHas(QStringLiteral("C1: Firmware Upgrade Completed!")));
    // The identify request, the block answered and the block left unanswered.
    ASSERT_TRUE(WaitFor([&] { return silent->PacketsReceived() == 3; }));
    ProcessEvents(50);
    ASSERT_EQ(SlotState[1].SlotOperation, opUpgrade);
    for (int i = 0; i < 1000; ++i) form->Timer1Timer();

    const QString port2 = sim.Port(1)->DevicePath();
    QStringList expected{
        QStringLiteral("C1: 开始升级编程器固件......"),
        QStringLiteral("C2: 开始升级编程器固件......"),
        QStringLiteral("C1: Firmware Upgrade Completed!"), QStringLiteral("芯片 2 ：操作超时！"),
        QStringLiteral("C2: Firmware Upgrade Failed! Programmer 2 (%1) dropped.").arg(port2)};
    EXPECT_EQ(LogTexts(), expected);
    const TSlotState& s = SlotState[1];
    EXPECT_EQ(s.SlotConnected, 0);
    EXPECT_EQ(s.SlotBusy, 0);
    EXPECT_EQ(form->Gauge2->ForeColor(), QColor(Qt::red));
    for (int slot : {2, 3}) {
        EXPECT_EQ(SlotState[slot].SlotBusy, 0);
        EXPECT_EQ(SlotState[slot].SlotTimeout, 0);
    }

    form->InfoMemo->ClearLines();
    form->RestProgrammer1->trigger();
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("Reset Programmer 1.")});
    EXPECT_TRUE(WaitFor([&] { return sim.Port(0)->Store().ResetCount == 2; }));
    EXPECT_EQ(silent->Store().ResetCount, 0);

    form->BitBtnFindDev->click();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotConnected && SlotState[1].SlotConnected; }))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(LogHas(QStringLiteral("C2: 找到设备 ：Tavrin410KVQ V1.20!")));
    EXPECT_EQ(SlotState[1].SlotOperation, opIdentified);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A menu upgrade on two simulated programmers: programmer 2 refuses the second block, and
// programmer 1 answers the third block with a wrong check word. Programmer 2 gets no
// further block and no reset and is forgotten, so the next command passes it over;
// programmer 1 goes on to the end and is reset.
TEST_F(UpgradeTest, RefusedBlockFailsThatProgrammerOnly) {
    TKvqSim sim(2);
    ASSERT_TRUE(sim.WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
    PutFile("V1.20", Pattern(0x8000, 7), 0x6000);  // the programmers' own version
    StartUp();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotConnected && SlotState[1].SlotConnected; }))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    TSimPort* good = sim.Port(0);
    TSimPort* refusing = sim.Port(1);
    good->SetBadCheckOnAnswer(3);
    refusing->SetResultFor({CmdFirmwareBlock, 0x2400}, ResFlashError);
    form->InfoMemo->ClearLines();

    form->DoFirmwareUpgrade1->trigger();
    ASSERT_TRUE(WaitFor([] { return !SlotState[0].SlotBusy && !SlotState[1].SlotBusy; }, 20000))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(WaitFor([&] { return good->Store().ResetCount == 1; }));
    ProcessEvents(100);

    EXPECT_EQ(good->Store().FirmwareBlocks, 16);
    EXPECT_EQ(SlotState[0].SlotConnected, 1);
    EXPECT_EQ(form->Gauge1->ForeColor(), QColor(Qt::blue));
    // The identify request, the block taken and the block refused.
    EXPECT_EQ(refusing->PacketsReceived(), 3);
    const QByteArray last = refusing->LastPacket();
    EXPECT_EQ(Word(Bytes(last.begin(), last.end()), 1), 0x2400);
    EXPECT_EQ(refusing->Store().ResetCount, 0);
    EXPECT_EQ(SlotState[1].SlotConnected, 0);
    EXPECT_EQ(form->Gauge2->ForeColor(), QColor(Qt::red));
    const QStringList expected{
        QStringLiteral("C1: 开始升级编程器固件......"),
        QStringLiteral("C2: 开始升级编程器固件......"), QStringLiteral("C2: Flash Memory错误！"),
        QStringLiteral("C2: Firmware Upgrade Failed! Programmer 2 (%1) dropped.")
            .arg(refusing->DevicePath()),
        QStringLiteral("C1: Firmware Upgrade Completed!")};
    EXPECT_EQ(LogTexts(), expected);

    ChipParams.ChipSelected = 1;
    form->InfoMemo->ClearLines();
    form->SpdBtnBlankChkClick();
    EXPECT_TRUE(LogHas(QStringLiteral("芯片1 ：芯片查空......")));
    EXPECT_FALSE(LogHas(QStringLiteral("芯片2 ：芯片查空......")));
    EXPECT_EQ(SlotState[0].SlotBusy, 1);
    EXPECT_EQ(SlotState[1].SlotBusy, 0);
}

// A firmware file that reads short (its size promises more than its read gives) is not
// good: start-up says so in the log and upgrades no programmer, even one whose version
// sorts below the one kept from an earlier load, and the menu command shows its box and
// sends nothing.
TEST_F(UpgradeTest, FirmwareFileReadShortIsNeverSent) {
    const QString kernelFile = KernelFileThatReadsShort();
    if (kernelFile.isEmpty()) GTEST_SKIP() << "no kernel file that reads short here";
    ASSERT_TRUE(QFile::link(kernelFile, folder() + QLatin1String(kFwFileName)));
    TKvqSim sim(2);
    sim.Port(0)->SetDeviceName(QStringLiteral("Tavrin410KVQ V1.21"));
    sim.Port(1)->SetDeviceName(QStringLiteral("Tavrin410KVQ V1.10"));
    ASSERT_TRUE(sim.WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
    const char kept[] = "V1.21";
    std::copy(std::begin(kept), std::end(kept), FirmwareFile.FwVersion.begin());
    FirmwareFile.FirmwareFileOk = 1;

    StartUp();
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotConnected != 0; }))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(
        WaitFor([&] { return LogHas(QStringLiteral("C2: 找到设备 ：Tavrin410KVQ V1.10!")); }));
    ProcessEvents(100);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(LogHas(kNotGoodLine));
    EXPECT_EQ(SlotState[1].SlotConnected, 0) << "left unidentified, not upgraded";
    EXPECT_FALSE(LogHas(QStringLiteral("C2: 开始升级编程器固件......")));

    form->InfoMemo->ClearLines();
    form->DoFirmwareUpgrade1->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotGoodBox});
    EXPECT_TRUE(LogTexts().isEmpty());
    ProcessEvents(100);
    for (int s = 0; s < kSlotCount; ++s) EXPECT_NE(SlotState[s].SlotOperation, opUpgrade);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(sim.Port(p)->PacketsReceived(), 1) << "the identify request alone";
    }
}

// A firmware file beside the program that is not good is told at start-up, after the
// greeting, so that the operator knows why a programmer of another version is found and
// never upgraded; the upgrade command then shows a box that names the file, not one that
// sends the operator to the cables. A programmer of an older version is left out with a
// line that says so, unless the file gave no version to compare with (a wrong tag): it
// then counts as current and is used. A good file is not told and upgrades it.
enum class TFileOutcome { Upgraded, LeftOut, Used };
struct TFileCase {
    const char* name;
    TFwDamage damage;
    TFileOutcome outcome;
};

void PrintTo(const TFileCase& c, std::ostream* os) {
    *os << c.name;
}

class NotGoodFirmwareTest : public UpgradeTest, public ::testing::WithParamInterface<TFileCase> {};

TEST_P(NotGoodFirmwareTest, IsToldAtStartUpAndByTheUpgradeCommand) {
    const TFileCase& c = GetParam();
    const bool good = c.damage == TFwDamage::None;
    TKvqSim sim(1);
    sim.Port(0)->SetDeviceName(QStringLiteral("Tavrin410KVQ V1.10"));
    sim.Port(0)->SetUpgradeVersion(QStringLiteral("V1.20"));
    ASSERT_TRUE(sim.WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
    PutFile("V1.20", Pattern(0x8000, 6), 0x6000, c.damage);

    // What start-up writes for the programmer after its found line.
    const QString found = QStringLiteral("C1: 找到设备 ：Tavrin410KVQ V1.10!");
    QStringList after;
    if (c.outcome == TFileOutcome::Upgraded) {
        after = QStringList{QStringLiteral("C1: 开始升级编程器固件......"),
                            QStringLiteral("C1: Firmware Upgrade Completed!")};
    } else if (c.outcome == TFileOutcome::LeftOut) {
        after = QStringList{kV110NeedsFileLine};
    }
    StartUp();
    const QString last = after.isEmpty() ? found : after.back();
    ASSERT_TRUE(WaitFor([&] { return LogHas(last); }, 20000))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    ProcessEvents(100);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, good ? 1 : 0);
    const QStringList texts = LogTexts();
    EXPECT_EQ(texts.count(kNotGoodLine), good ? 0 : 1);
    if (!good) {
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts.mid(0, 3), (QStringList{QStringLiteral("Hello! Tavrin410KVQ User!"),
                                                QString(), kNotGoodLine}));
    }
    const qsizetype at = texts.indexOf(found);
    ASSERT_NE(at, -1);
    EXPECT_EQ(texts.mid(at + 1), after);
    EXPECT_EQ(SlotState[0].SlotConnected, c.outcome == TFileOutcome::LeftOut ? 0 : 1);
    if (c.outcome != TFileOutcome::LeftOut) {
        EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(sim.Port(0)->Store().FirmwareBlocks, c.outcome == TFileOutcome::Upgraded ? 16 : 0);
    if (good) return;  // the command with a good file: MenuCommandByFile

    form->DoFirmwareUpgrade1->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotGoodBox});
    ProcessEvents(100);
    EXPECT_NE(SlotState[0].SlotOperation, opUpgrade);
    EXPECT_EQ(sim.Port(0)->Store().FirmwareBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotGoodFirmwareTest,
    ::testing::Values(TFileCase{"Good", TFwDamage::None, TFileOutcome::Upgraded},
                      TFileCase{"WrongTag", TFwDamage::Tag, TFileOutcome::Used},
                      TFileCase{"WrongSum", TFwDamage::Sum, TFileOutcome::LeftOut},
                      TFileCase{"TooLarge", TFwDamage::Size, TFileOutcome::LeftOut},
                      TFileCase{"EndPastTheBuffer", TFwDamage::End, TFileOutcome::LeftOut}),
    [](const ::testing::TestParamInfo<TFileCase>& info) { return std::string(info.param.name); });

// A simulated programmer with an older firmware is found at start-up, upgraded block by
// block, reset, and then found again with the file's version.
TEST_F(UpgradeTest, OlderProgrammerUpgradedAtStartUp) {
    TKvqSim sim(1);
    TSimPort* port = sim.Port(0);
    port->SetDeviceName(QStringLiteral("Tavrin410KVQ V1.20"));
    port->SetUpgradeVersion(QStringLiteral("V1.21"));
    ASSERT_TRUE(sim.WriteIni(folder() + QStringLiteral("ConfigTvk.ini")));
    const Bytes image = Pattern(0x8000, 5);
    PutFile("V1.21", image, 0x6000);

    StartUp();
    ASSERT_TRUE(
        WaitFor([&] { return LogHas(QStringLiteral("C1: Firmware Upgrade Completed!")); }, 20000))
        << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 1);
    EXPECT_TRUE(LogHas(QStringLiteral("C1: 找到设备 ：Tavrin410KVQ V1.20!")));
    EXPECT_TRUE(LogHas(QStringLiteral("C1: 开始升级编程器固件......")));
    EXPECT_EQ(port->Store().FirmwareBlocks, 16);
    // The programmer unmasks the image it was sent; the fourth byte of a group is not sent.
    const std::vector<uint8_t>& received = port->Store().Firmware;
    ASSERT_EQ(received.size(), image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        if (i % 4 != 3) {
            ASSERT_EQ(received[i], image[i]) << "image byte " << i;
        }
    }
    EXPECT_TRUE(WaitFor([&] { return port->Store().ResetCount == 1; }));
    EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    EXPECT_TRUE(dialogs.shown.empty());

    form->BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] {
        return LogHas(QStringLiteral("C1: 找到设备 ：Tavrin410KVQ V1.21!"));
    })) << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(WaitFor([&] { return SlotState[0].SlotOperation == opIdentified; }));
    EXPECT_EQ(SlotState[0].SlotConnected, 1);
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    EXPECT_EQ(form->InfoPanelLabel()->text(), QStringLiteral("Tavrin410KVQ V1.21"));
    EXPECT_EQ(port->Store().FirmwareBlocks, 16) << "no second upgrade";
}

}  // namespace
