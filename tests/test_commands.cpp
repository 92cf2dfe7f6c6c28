// The chip commands from the window against four simulated programmers: refusals, single
// commands on the free programmers, the download of a small model, program, verify and
// read-back of the image, time-outs of silent programmers and of the OTP commands, late
// answers, progress reports, the read at an address and the keys.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSerialPort>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <utility>

#include "OperationsFixture.h"
#include "console/ReadAddressDialog.h"
#include "link/ResultMessages.h"
#include "platform/RadioGroup.h"
#include "platform/SerialPort.h"
#include "platform/SpinEdit.h"
#include "target/ConfigRecord.h"
#include "target/InfoLog.h"
#include "target/OptionBytes.h"

namespace {

using Handler = void (TTavrinKVQxFRM::*)();

// Pattern(10 * 1024, 9) gives a 10240-byte image, well below the 64 KiB of the chosen model, so
// every programmed chip is expected to hold these bytes followed by erased 0xFF bytes (see
// ImageOnChip).
const Bytes kImage = Pattern(10 * 1024, 9);
// Flash size of HC32F030K8TA, the model ChooseAndLoad picks; the program gauge maximum, the padded
// image length and the 16 read packets of the memory read are all derived from it.
constexpr uint32_t kChipKB = 64;

// The refusal texts are compared character for character with the dialog text, so they must match
// the window's wording exactly.
const QString kNoChip = QStringLiteral("请选择并确认芯片型号！");
const QString kNoImage = QStringLiteral("请加载目标文件！");
const QString kNoProgrammer = QStringLiteral("请连接好设备！");
const QString kBusy = QStringLiteral("编程器正在工作，请等待操作完成！");

// One command as the refusal test drives it: imageNeeded marks the commands refused for want of an
// image once a chip is chosen, separator whether the separator line is logged before the refusal,
// and collects whether the "Control Setting" line is logged before a refusal for want of a
// programmer.
struct Member {
    const char* name;
    Handler handler;
    bool imageNeeded;
    bool separator;
    bool collects;
};

// The commands that start on every free programmer.
const Member kMembers[] = {
    {"auto", &TTavrinKVQxFRM::AutoSpdBtnClick, true, true, true},
    {"download", &TTavrinKVQxFRM::SpdBtnDownLoadClick, true, true, true},
    {"blank check", &TTavrinKVQxFRM::SpdBtnBlankChkClick, false, false, true},
    {"erase", &TTavrinKVQxFRM::SpdBtnEraseClick, false, false, true},
    {"program", &TTavrinKVQxFRM::SpdBtnProgClick, true, false, true},
    {"verify", &TTavrinKVQxFRM::SpdBtnVerifyClick, true, false, true},
    {"read option bytes", &TTavrinKVQxFRM::ReadOptionByte1Click, false, false, true},
    {"write option bytes", &TTavrinKVQxFRM::SpdBtnWrtOPBClick, false, false, true},
    {"chip ID", &TTavrinKVQxFRM::ReadQL32xxChipID1Click, false, false, false},
    {"OTP write", &TTavrinKVQxFRM::WriteOTPDataMemory1Click, true, false, true},
};

// A dump row as the log shows it: address, then bytes in groups of four, two spaces last.
QString DumpRow(uint32_t addr, const uint8_t* bytes) {
    // Builds the row as eight upper-case hex digits, " : ", then "XX " per byte; for address 0x20
    // the row starts "0x00000020 : ".
    QString row = QString::asprintf("0x%08X : ", addr);
    for (int b = 0; b < 16; ++b) {
        row += QString::asprintf("%02X ", bytes[b]);
        // At b = 3, 7, 11 and 15 one more blank follows, so groups are split by two blanks and the
        // row ends with the two blanks after byte 15.
        if (b % 4 == 3) row += QLatin1Char(' ');
    }
    return row;
}

}  // namespace

// Adds to OperationsFixture the helpers these command tests share: choosing the standard chip and
// image, packet snapshots, direct handler calls and the expected chip contents.
class CommandsTest : public OperationsFixture {
  protected:
    // With Timer1 stopped, SlotTimeout and the tick-driven gauges change only through Tick(n), so
    // the tests can stop exactly one tick before a time-out and then on it.
    void SetUp() override {
        OperationsFixture::SetUp();
        // Time-outs are ticked by hand; a healthy run never needs them.
        form->Timer1->stop();
    }
    // Clearing the recorded dialogs after choosing and loading means later assertions count only
    // what the command under test shows.
    void ChooseAndLoad() {
        ChooseChip(QStringLiteral("HC32F030K8TA"));
        LoadImage(kImage);
        dialogs.shown.clear();
    }
    // A snapshot of every simulated port's received-packet count; comparing two snapshots proves a
    // command sent nothing, or exactly the expected number of packets, to each programmer.
    std::array<int, kPorts> PacketCounts() const {
        std::array<int, kPorts> n{};
        for (int s = 0; s < kPorts; ++s) n[s] = sim->Port(s)->PacketsReceived();
        return n;
    }
    // Calls the window's handler through the member pointer, the same function its button or menu
    // item runs.
    void Run(Handler h) { (form.get()->*h)(); }
    // 10240 image bytes followed by 55296 bytes of 0xFF give the 65536 bytes a fully programmed 64
    // KiB chip is expected to read back.
    Bytes ImageOnChip() const {
        Bytes b = kImage;
        b.resize(kChipKB * 1024, 0xFF);
        return b;
    }
    // ASSERT_TRUE inside a void helper leaves only the helper on failure; the calling test carries
    // on, and the log is printed with the failure.
    void Program() {
        form->SpdBtnProg->click();
        ASSERT_TRUE(WaitIdle()) << Log();
    }
    // The next read-address dialog is confirmed with OK as it offers the last request.
    void ConfirmReadAddress() {
        // The callback is queued for the next dialog shown; the dynamic_cast on a reference throws
        // std::bad_cast if that dialog is not the address form.
        dialogs.forms.push_back(
            [](QDialog& dialog) { dynamic_cast<TSetAddressForm&>(dialog).BitBtnOK->click(); });
    }
};

// The three setups build on one another: NoChip starts bare, NoImage adds the chip, NoProgrammer
// adds the image and removes every programmer, so each pass fails exactly one check.
TEST_F(CommandsTest, RefusalsWithNoChipNoImageAndNoProgrammer) {
    enum Setup { NoChip, NoImage, NoProgrammer };
    for (Setup setup : {NoChip, NoImage, NoProgrammer}) {
        // The chip stays chosen for the NoProgrammer pass that follows, because the state is never
        // reset between passes.
        if (setup == NoImage) ChooseChip(QStringLiteral("HC32F030K8TA"));
        if (setup == NoProgrammer) {
            LoadImage(kImage);
            // An empty list leaves no programmer in use.
            OnlyProgrammers({});
        }
        for (const Member& m : kMembers) {
            SCOPED_TRACE(testing::Message() << setup << " " << m.name);
            // Commands that need no image would pass the image check in this setup, so there is no
            // refusal of that kind to test for them.
            if (setup == NoImage && !m.imageNeeded) continue;
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            // Starting on the flash page lets the later check on ChipSett prove that the refusal
            // itself switched the page.
            form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
            const auto before = PacketCounts();
            Run(m.handler);
            // Gives any packet a chance to go out before the counts are compared, so a command
            // that did send would be caught.
            ProcessEvents(20);
            // For example, the NoImage pass expects kNoImage from every command whose imageNeeded
            // is true.
            const QString expected = setup == NoChip    ? kNoChip
                                     : setup == NoImage ? kNoImage
                                                        : kNoProgrammer;
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Information"));
            EXPECT_EQ(dialogs.shown[0].text, expected);
            EXPECT_EQ(PacketCounts(), before);
            // In all three setups each of these commands leaves the chip settings page showing.
            EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);
            const QStringList lines = LogTexts();
            // Only the automatic sequence and the download log the separator, and they log it even
            // when they then refuse.
            EXPECT_EQ(lines.contains(kSeparatorLine), m.separator);
            // Only the refusal for want of a programmer comes after the collection.
            const bool collected = setup == NoProgrammer && m.collects;
            EXPECT_EQ(!LogLines().filter(QStringLiteral("> Control Setting(Hex): ")).isEmpty(),
                      collected);
        }
    }
}

// Each case's handler refuses for want of a chip; the test checks only whether the focus moved to
// PanelBtns first.
TEST_F(CommandsTest, AutoDownloadAndVerifyTakeTheFocusFromTheFields) {
    struct Case {
        const char* what;
        Handler handler;
        bool takesFocus;
    };
    const Case cases[] = {{"auto", &TTavrinKVQxFRM::AutoSpdBtnClick, true},
                          {"download", &TTavrinKVQxFRM::SpdBtnDownLoadClick, true},
                          {"verify", &TTavrinKVQxFRM::SpdBtnVerifyClick, true},
                          {"program", &TTavrinKVQxFRM::SpdBtnProgClick, false},
                          {"blank check", &TTavrinKVQxFRM::SpdBtnBlankChkClick, false},
                          {"erase", &TTavrinKVQxFRM::SpdBtnEraseClick, false}};
    // GainEdit must be enabled to accept the focus the loop gives it.
    form->GainEdit->setEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->GainEdit->setFocus();
        ASSERT_EQ(form->focusWidget(), form->GainEdit);
        Run(c.handler);  // refused for want of a chip, after the focus step
        EXPECT_EQ(form->focusWidget() == form->PanelBtns, c.takesFocus);
    }
}

// The two read commands are checked with the globals set by hand, first with no chip but a
// connected programmer 1, then with a chip and programmer 1 disconnected.
TEST_F(CommandsTest, ReadsOfProgrammerOneRefuseWithoutChipOrProgrammer) {
    struct Case {
        const char* what;
        Handler handler;
        bool showsChipSettings;
    };
    const Case cases[] = {{"chip memory", &TTavrinKVQxFRM::ReadChipMemory1Click, true},
                          {"OTP memory", &TTavrinKVQxFRM::ReadOTPMemory1Click, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting ChipSelected to 0 directly stands for an unconfirmed chip without going through
        // the chip dialog.
        ChipParams.ChipSelected = 0;
        SlotState[0].SlotConnected = 1;
        dialogs.shown.clear();
        form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
        Run(c.handler);
        EXPECT_EQ(dialogs.Texts(), QStringList{kNoChip});
        // Only the chip memory read switches to the chip settings page on this refusal; the OTP
        // read leaves the page as it was.
        EXPECT_EQ(form->ViewPageCtrl->currentWidget() == form->ChipSett, c.showsChipSettings);

        ChipParams.ChipSelected = 1;
        SlotState[0].SlotConnected = 0;
        dialogs.shown.clear();
        Run(c.handler);
        EXPECT_EQ(dialogs.Texts(), QStringList{kNoProgrammer});
        // A refused read must not leave programmer 1 marked busy, or later commands would wait on
        // it.
        EXPECT_EQ(SlotState[0].SlotBusy, 0);
    }
}

TEST_F(CommandsTest, CommandsWithoutImageStartOnTheFreeProgrammersAndSkipABusyOne) {
    ChooseChip(QStringLiteral("HC32F030K8TA"));
    dialogs.shown.clear();
    // Programmer 3 is in the middle of something else.
    SlotState[2].SlotBusy = 1;
    SlotState[2].SlotOperation = opProgram;
    struct Case {
        const char* what;
        QAction* action;
        QString startLine;  // %1: programmer number
        QStringList lines;  // of each started programmer, %1: programmer number
    };
    // Each command is expected to log its start line and then the listed result lines; the
    // option-byte read logs no result line in this slot log.
    const Case cases[] = {
        {"blank check",
         form->BlankCheck1,
         QStringLiteral("芯片%1 ：芯片查空......"),
         {QStringLiteral("当前芯片为空!")}},
        {"erase",
         form->EraseChip1,
         QStringLiteral("芯片%1 ：芯片擦除......"),
         {QStringLiteral("擦除芯片操作成功!")}},
        {"read option bytes",
         form->ReadOptionByte1,
         QStringLiteral("芯片%1 ：读Option Byte ......"),
         {}},
        {"write option bytes",
         form->WriteOptionByte1,
         QStringLiteral("芯片%1 ：设置芯片保护数据......"),
         {QStringLiteral("写Option Byte操作成功!")}},
        {"chip ID",
         form->ReadQL32xxChipID1,
         QStringLiteral("芯片%1 ：读取芯片......"),
         {QStringLiteral("UID=48 43 33 32 5A 01 23 45 67 89 AB 0%1 ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->InfoMemo->ClearLines();
        const auto before = PacketCounts();
        c.action->trigger();
        // Only slots 0, 1 and 3 are waited for; slot 2 was made busy by the test itself and stays
        // so.
        ASSERT_TRUE(WaitFor([] {
            return !SlotState[0].SlotBusy && !SlotState[1].SlotBusy && !SlotState[3].SlotBusy;
        })) << Log();
        EXPECT_TRUE(dialogs.shown.empty());
        const QStringList texts = LogTexts();
        for (int s : {0, 1, 3}) {
            SCOPED_TRACE(s);
            EXPECT_TRUE(texts.contains(c.startLine.arg(s + 1)));
            QStringList expected;
            for (const QString& l : c.lines)
                expected << (l.contains(QStringLiteral("%1")) ? l.arg(s + 1) : l);
            EXPECT_EQ(SlotTexts(s), expected);
            // Each of these commands is answered by its programmer with a single packet.
            EXPECT_EQ(sim->Port(s)->PacketsReceived(), before[s] + 1);
            EXPECT_EQ(SlotState[s].SlotOperation, opIdentified);
            EXPECT_FALSE(Red(Gauge(s)));
            EXPECT_TRUE(Full(Gauge(s)));
        }
        // The busy programmer is skipped entirely: no start line, no packet, and its opProgram
        // left in place.
        EXPECT_FALSE(texts.contains(c.startLine.arg(3)));
        EXPECT_EQ(sim->Port(2)->PacketsReceived(), before[2]);
        EXPECT_EQ(SlotState[2].SlotOperation, opProgram);
    }
}

TEST_F(CommandsTest, EraseRunsItsGaugeByTheTickAndTimesOutLater) {
    // A 128 KiB model; the erase gauge maximum and time-out checked below belong to this size.
    ChooseChip(QStringLiteral("HC32L170FAUA"));  // 128 KiB
    ASSERT_EQ(ChipParams.ProgSizeKB, 128);
    form->SpdBtnErase->click();
    for (int s = 0; s < kPorts; ++s) {
        // The time-out of 1025 ticks is 100 more than the gauge's maximum of 925.
        EXPECT_EQ(Gauge(s)->MaxValue(), 925);
        EXPECT_EQ(SlotState[s].SlotTimeout, 1025);
    }
    // With Timer1 stopped, three ticks bring the erase gauge to 5, so its progress is driven by
    // the tick, not by answers.
    Tick(3);
    EXPECT_EQ(Gauge(0)->Progress(), 5);
    ASSERT_TRUE(WaitIdle()) << Log();
}

TEST_F(CommandsTest, DownloadOfAnEighteenKiBModel) {
    ChooseChip(QStringLiteral("HC32F002C4PZ"));
    ASSERT_EQ(ChipParams.ProgSizeKB, 18);
    LoadImage(Pattern(18 * 1024, 5));
    // Per port, the command byte and little-endian 16-bit word of each packet in the order the
    // simulator handled them.
    std::array<std::vector<std::pair<int, int>>, kPorts> sent;
    for (int s = 0; s < kPorts; ++s) {
        TSimPort* port = sim->Port(s);
        QObject::connect(port, &TSimPort::PacketHandled, [&sent, s, port](uint8_t cmd) {
            const QByteArray p = port->LastPacket();
            // Bytes 1 and 2 form the word, low byte first; the uint8_t casts stop QByteArray's
            // signed char from sign-extending.
            sent[s].push_back({cmd, uint8_t(p[1]) | uint8_t(p[2]) << 8});
        });
    }
    const int separators = LogTexts().count(kSeparatorLine);
    form->SpdBtnDownLoad->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    // The reset packet can be handled after the slots go idle, so the test also waits until the
    // fourth port has counted its reset.
    ASSERT_TRUE(WaitFor([&] { return sim->Port(3)->Store().ResetCount == 1; }));

    // The RAM code, then the configuration, then six image blocks whose words step by 4 from 0 to
    // 20, then the reset with word 0x5352, in that order and nothing else.
    const std::vector<std::pair<int, int>> expected = {
        {CmdDownloadRamCode, 0},     {CmdDownloadConfig, 0},      {CmdDownloadImageBlock, 0},
        {CmdDownloadImageBlock, 4},  {CmdDownloadImageBlock, 8},  {CmdDownloadImageBlock, 12},
        {CmdDownloadImageBlock, 16}, {CmdDownloadImageBlock, 20}, {CmdResetProgrammer, 0x5352}};
    // One download logs exactly one separator line.
    EXPECT_EQ(LogTexts().count(kSeparatorLine), separators + 1);
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sent[s], expected);
        EXPECT_TRUE(
            LogTexts().contains(QStringLiteral("C%1 ：开始下载芯片RAMCode数据......").arg(s + 1)));
        EXPECT_EQ(SlotTexts(s),
                  (QStringList{QStringLiteral("下载数据......"), QStringLiteral("下载操作成功!")}));
        const TSimStore& store = sim->Port(s)->Store();
        EXPECT_TRUE(store.RamCodeLoaded);
        EXPECT_TRUE(store.ConfigLoaded);
        // The 18 KiB model's image is stored as 24 KiB, six blocks whose words step by 4; the
        // bytes beyond 18 KiB come from the window's FlashImage.
        ASSERT_EQ(store.Image.size(), 24u * 1024);
        EXPECT_TRUE(
            std::equal(store.Image.begin(), store.Image.end(), TargetImages.FlashImage.begin()));
        // The download gauge runs to 22 for this model and ends full and not red.
        EXPECT_EQ(Gauge(s)->MaxValue(), 22);
        EXPECT_TRUE(Full(Gauge(s)));
        EXPECT_FALSE(Red(Gauge(s)));
        EXPECT_EQ(SlotState[s].SlotOperation, opIdentified);
    }
}

// Every command that sends option bytes (write option bytes, download, the automatic
// sequence's protection step) sends the sum of exactly the bytes it sends, the markers and
// fill bytes of the protection included: for each level, chosen before an option-byte file
// is loaded (the level's marker then goes over the file's bytes) and after it.
TEST_F(CommandsTest, OptionBytesGoWithTheSumOfTheBytesSent) {
    // Only programmer 1 is used, so a single port's last packet and store hold what every command
    // sent.
    ChooseChip(QStringLiteral("HC32F460PETB"));
    OnlyProgrammers({0});
    LoadImage(kImage);
    form->ChkBoxEnROP->setChecked(true);  // the automatic sequence ends with the option bytes
    const QString file = folder() + QStringLiteral("opt.bin");
    const Bytes opt = Pattern(128, 0x31);
    WriteFileBytes(file, QByteArray(reinterpret_cast<const char*>(opt.data()), 128));
    // Queues the answer to the option-settings dialog (the ROP level chosen, encryption off, OK)
    // and then opens it with ButtonOpt.
    const auto choose = [this](int level) {
        dialogs.forms.push_back([level](QDialog&) {
            HC32xOptSetFrm->RadioGroupROP->SetItemIndex(level);
            HC32xOptSetFrm->ChkBoxEnCryp->setChecked(false);
            HC32xOptSetFrm->BitBtnOK->click();
        });
        form->ButtonOpt->click();
    };
    // Reads a little-endian 16-bit word from the control block.
    const auto word = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
    const Bytes markers[] = {{}, {0x11, 0x11, 0x5A, 0x5A}, {0x22, 0x22, 0x5A, 0x5A}};
    struct Command {
        const char* name;
        QToolButton* button;
        bool configRecord;  // the option bytes go in the downloaded configuration record
    } commands[] = {{"write option bytes", form->SpdBtnWrtOPB, false},
                    {"download", form->SpdBtnDownLoad, true},
                    {"automatic sequence", form->AutoSpdBtn, false}};
    // 3 levels times 2 orders times 3 commands make 18 runs, each one checked against the bytes
    // actually sent.
    for (const int level : {0, 1, 2}) {
        for (const bool fileLast : {true, false}) {
            for (const Command& c : commands) {
                SCOPED_TRACE(testing::Message()
                             << "level " << level << ", file " << (fileLast ? "after" : "before")
                             << " the choice, " << c.name);
                // With the file loaded after the choice, the file's bytes are read last; in the
                // other order the level's marker is written over the file's bytes.
                if (fileLast) {
                    choose(level);
                    form->LoadOptionByteFile(file);
                } else {
                    form->LoadOptionByteFile(file);
                    choose(level);
                }
                c.button->click();
                ASSERT_TRUE(WaitIdle()) << Log();
                // What the programmer received: option bytes and the control block beside.
                const QByteArray packet = sim->Port(0)->LastPacket();
                const uint8_t* record = sim->Port(0)->Store().ConfigRecord.data();
                // The download sends the option bytes and control block inside the configuration
                // record; the other two commands write them to the chip and send the control block
                // in the packet from byte 8.
                const uint8_t* sent = c.configRecord ? record + kCfgOptionBytes
                                                     : sim->Port(0)->Chip().OptionBytes.data();
                const uint8_t* block =
                    c.configRecord ? record + kCfgCtrlBlock
                                   : reinterpret_cast<const uint8_t*>(packet.constData()) + 8;
                if (!c.configRecord) {
                    // A chip-operation packet of 202 bytes: 8 header bytes, the 0xC0-byte control
                    // block and 2 more.
                    ASSERT_EQ(packet.size(), 8 + 0xC0 + 2);
                    EXPECT_EQ(uint8_t(packet[0]), CmdChipOp);
                }
                // The sum takes byte 0 and the odd bytes 1 to 15, nine in all, modulo 65536; with
                // all nine at 0x10 it is 0x90 and the word at offset 56 is 0xFF6F.
                uint16_t sum = sent[0];
                for (int i = 1; i <= 15; i += 2) sum = uint16_t(sum + sent[i]);
                EXPECT_EQ(word(block + 58), sum);  // OptSum
                EXPECT_EQ(word(block + 56), sum ^ 0xFFFF);
                // The window's own ImageChecksums.OptSum must agree with the sum of what was sent,
                // not only the packet.
                EXPECT_EQ(ImageChecksums.OptSum, sum);
                EXPECT_TRUE(std::equal(sent, sent + 128, TargetImages.OptionBytes.begin()));
                const Bytes& marker = markers[level];
                const int at = level == 2 ? 4 : 0;
                EXPECT_TRUE(std::equal(marker.begin(), marker.end(), sent + at));
            }
        }
    }
}

TEST_F(CommandsTest, ProgramVerifyAndReadChipMemoryGiveBackTheImage) {
    ChooseAndLoad();
    // Only programmer 1's simulator reports progress, which is why only slot 0 expects the extra
    // line before its result.
    sim->Port(0)->SetProgressReports(true);  // a report before every program answer
    Program();
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ChipFlash(s, kChipKB * 1024), ImageOnChip());
        QStringList expected{QStringLiteral("编程操作成功!")};
        if (s == 0) expected.prepend(QStringLiteral("Do Main Flash Programming...."));
        EXPECT_EQ(SlotTexts(s), expected);
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("芯片%1 ：开始芯片编程 ......").arg(s + 1)));
        // The program gauge has one step per KiB, 64 for this model.
        EXPECT_EQ(Gauge(s)->MaxValue(), int(kChipKB));
        EXPECT_TRUE(Full(Gauge(s)));
    }

    form->InfoMemo->ClearLines();
    form->SpdBtnVerify->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    for (int s = 0; s < kPorts; ++s) {
        EXPECT_EQ(SlotTexts(s), QStringList{QStringLiteral("Flash数据校验成功!")});
    }
    EXPECT_TRUE(dialogs.shown.empty());

    // A project may have left a smaller size: the whole flash of the model is read.
    ChipParams.ProgSizeKB = 16;
    std::fill_n(TargetImages.FlashImage.begin(), kChipKB * 1024, 0);
    TargetImages.ImageLoaded = 0;
    form->InfoMemo->ClearLines();
    const auto before = PacketCounts();
    form->ReadChipMemory1->trigger();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ChipParams.ProgSizeKB, kChipKB);
    EXPECT_EQ(
        Bytes(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + kChipKB * 1024),
        ImageOnChip());
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("芯片1 ：开始读取芯片数据......")));
    EXPECT_EQ(SlotTexts(0), QStringList{QStringLiteral("Main Flash读取成功!")});
    // 64 KiB read at one packet per 4 KiB gives 16 packets, all on programmer 1 and none on the
    // others.
    EXPECT_EQ(sim->Port(0)->PacketsReceived(), before[0] + int(kChipKB / 4));
    for (int s = 1; s < kPorts; ++s) EXPECT_EQ(sim->Port(s)->PacketsReceived(), before[s]);
}

TEST_F(CommandsTest, ReadsOfProgrammerOneWaitForItButNotForTheOthers) {
    ChooseAndLoad();
    form->ReadOTPMemory1->setVisible(true);  // shown for OTP chips
    // A length is set so the confirmed address dialog has a request to send.
    ReadRequest.ReadLength = 16;
    // The memory reads replace the images that every programmer is fed; the read at an
    // address only shows what it reads.
    struct Case {
        const char* what;
        QAction* action;
        uint8_t code;
        bool asksAddress;
        bool waitsForAll;
    };
    const Case cases[] = {{"chip memory", form->ReadChipMemory1, opReadMemory, false, true},
                          {"OTP memory", form->ReadOTPMemory1, opReadOtp, false, true},
                          {"at an address", form->ReadAddress2, opReadAddress, true, false}};
    for (const Case& c : cases) {
        for (int busySlot : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", programmer " << busySlot + 1);
            SlotState[busySlot].SlotBusy = 1;
            SlotState[busySlot].SlotOperation = opProgram;
            dialogs.shown.clear();
            dialogs.forms.clear();
            // Queued for every case; when the command refuses, the callback is never used and
            // stays queued, which is why the refusal branch expects one entry left.
            dialogs.forms.push_back([](QDialog& dialog) {  // the address dialog, confirmed
                dynamic_cast<TSetAddressForm&>(dialog).BitBtnOK->click();
            });
            const auto before = PacketCounts();
            c.action->trigger();
            // The read at an address refuses only when programmer 1 is busy; the memory reads
            // refuse when any programmer is busy.
            if (busySlot == 0 || c.waitsForAll) {
                EXPECT_EQ(dialogs.Texts(), QStringList{kBusy});
                EXPECT_EQ(dialogs.shown.front().kind, QStringLiteral("Information"));
                EXPECT_EQ(dialogs.forms.size(), 1u);
                EXPECT_EQ(SlotState[busySlot].SlotOperation, opProgram);
                EXPECT_NE(SlotState[0].SlotOperation, c.code);
                ProcessEvents(20);
                EXPECT_EQ(PacketCounts(), before);
            } else {
                EXPECT_TRUE(dialogs.shown.empty());
                // In this branch only the read at an address runs; it used the queued dialog
                // callback, so the queue is empty.
                EXPECT_EQ(dialogs.forms.empty(), c.asksAddress);
                EXPECT_EQ(SlotState[0].SlotOperation, c.code);
                EXPECT_EQ(SlotState[1].SlotOperation, opProgram);
                EXPECT_TRUE(WaitFor([&] { return PacketCounts()[0] > before[0]; }));
                for (int s = 1; s < kPorts; ++s) EXPECT_EQ(PacketCounts()[s], before[s]);
            }
            SlotState[busySlot].SlotBusy = 0;
            SlotState[busySlot].SlotOperation = opIdentified;
            // A read started ends by its answers, or else by its time-out.
            if (!WaitFor([] { return !AnyBusy(); }, 2000)) Tick(1000);
            ASSERT_FALSE(AnyBusy());
        }
    }
}

TEST_F(CommandsTest, ASilentProgrammerEndsByItsTimeOut) {
    struct Case {
        const char* what;
        Handler handler;
        TSimCommand silent;
        // For the download the RAM code and configuration are answered first, so the silent image
        // block is the third packet.
        int answeredFirst;  // packets answered before the silent one
        int ticks;
        QString text;
    };
    const Case cases[] = {
        {"program",
         &TTavrinKVQxFRM::SpdBtnProgClick,
         {CmdProgramBlock},
         0,
         500,
         QStringLiteral("芯片 2 ：操作超时！")},
        {"verify",
         &TTavrinKVQxFRM::SpdBtnVerifyClick,
         {CmdReadBack},
         0,
         300,
         QStringLiteral("芯片 2 ：操作超时！")},
        {"erase",
         &TTavrinKVQxFRM::SpdBtnEraseClick,
         {CmdChipOp, SubErase},
         0,
         1012,
         QStringLiteral("芯片 2 ：操作超时！")},
        {"download image block",
         &TTavrinKVQxFRM::SpdBtnDownLoadClick,
         {CmdDownloadImageBlock},
         2,
         300,
         QStringLiteral("编程器 2 ：操作超时！")},
    };
    ChooseAndLoad();
    OnlyProgrammers({1});
    TSimPort& port = *sim->Port(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case clears the previous silence so only its own command goes unanswered.
        port.ClearFaults();
        port.SetSilent(c.silent);
        form->InfoMemo->ClearLines();
        const int packets = port.PacketsReceived();
        Run(c.handler);
        ASSERT_TRUE(
            WaitFor([&] { return port.PacketsReceived() == packets + c.answeredFirst + 1; }));
        ProcessEvents(50);
        ASSERT_EQ(SlotState[1].SlotBusy, 1);
        EXPECT_EQ(SlotState[1].SlotTimeout, c.ticks);
        // The time-out falls on exactly the SlotTimeout-th tick: for the program, 499 ticks leave
        // it busy and the 500th ends it.
        Tick(c.ticks - 1);
        EXPECT_EQ(SlotState[1].SlotBusy, 1);
        EXPECT_FALSE(LogTexts().contains(c.text));
        Tick(1);
        EXPECT_EQ(SlotState[1].SlotBusy, 0);
        // A time-out leaves opIdle, not the opIdentified a successful command leaves, and the
        // gauge red but full.
        EXPECT_EQ(SlotState[1].SlotOperation, opIdle);
        EXPECT_TRUE(LogTexts().contains(c.text));
        EXPECT_TRUE(Red(Gauge(1)));
        EXPECT_TRUE(Full(Gauge(1)));
    }
}

TEST_F(CommandsTest, ALateAnswerAfterTheTimeOutChangesNothing) {
    ChooseAndLoad();
    OnlyProgrammers({0});
    form->SpdBtnBlankChk->click();
    // Ticking before any event is processed lets the 500-tick time-out end the blank check before
    // its answer is read.
    Tick(500);  // before the answer is taken in
    ASSERT_EQ(SlotState[0].SlotOperation, opIdle);
    // Waits for the simulator's answer, then lets the window take it in.
    ASSERT_TRUE(WaitFor([&] { return sim->Port(0)->AnswersSent() == 1; }));
    ProcessEvents(100);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("芯片 1 ：操作超时！")));
    // The late answer adds nothing to the slot's log and leaves the slot idle and its gauge red.
    EXPECT_TRUE(SlotTexts(0).isEmpty());
    EXPECT_EQ(SlotState[0].SlotOperation, opIdle);
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    EXPECT_TRUE(Red(Gauge(0)));
    // The programmer is still there for the next command.
    form->SpdBtnBlankChk->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(SlotTexts(0), QStringList{QStringLiteral("当前芯片为空!")});
}

// A line error during programming, raised by the port component itself, ends the
// operation as failed; the answer to the block in flight arrives late and sends nothing
// more. The other programmer goes on.
TEST_F(CommandsTest, ALineErrorEndsTheOperationAndItsLateAnswerSendsNothing) {
    ChooseAndLoad();
    OnlyProgrammers({0, 2});
    TSimPort& port = *sim->Port(2);
    // The error is raised when the port has handled its second program block, counted from this
    // value.
    const int before = port.PacketsReceived();
    // The error comes while the answer to the second block is on its way to the program.
    bool raised = false;
    // The raised flag keeps the lambda from firing again for later packets.
    QObject::connect(&port, &TSimPort::PacketHandled, &port, [&](uint8_t cmd) {
        if (raised || cmd != CmdProgramBlock || port.PacketsReceived() != before + 2) return;
        raised = true;
        // Emits the port component's own error signal with QSerialPort's ReadError code, as a real
        // line error would arrive.
        emit form->SPComm3->OnReceiveError(static_cast<uint32_t>(QSerialPort::ReadError));
        EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
    });
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    ASSERT_TRUE(raised);
    ProcessEvents(200);  // the late answer is taken in

    // The slot's receive buffer is dropped, so the late answer to the block in flight is not taken
    // as a result.
    EXPECT_EQ(SlotState[2].RxLen, 0);
    // No packet follows the second block after the error.
    EXPECT_EQ(port.PacketsReceived(), before + 2);
    // One line names the programmer and its port, then the operation ends as failed.
    EXPECT_EQ(SlotTexts(2),
              (QStringList{QStringLiteral("Line error! Programmer 3 (%1).").arg(port.DevicePath()),
                           QStringLiteral("串口通讯错误！")}));
    EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
    EXPECT_EQ(SlotState[2].SlotBusy, 0);
    EXPECT_EQ(SlotState[2].SlotConnected, 1);
    EXPECT_TRUE(Red(Gauge(2)));
    EXPECT_TRUE(Full(Gauge(2)));
    // A thousand ticks after the failure bring no time-out for programmer 3: the error already
    // ended its operation.
    Tick(1000);
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("芯片 3 ：操作超时！")));
    // Programmer 1, on its own port, finishes programming unaffected.
    EXPECT_EQ(SlotTexts(0).last(), QStringLiteral("编程操作成功!"));
    EXPECT_EQ(ChipFlash(0, kChipKB * 1024), ImageOnChip());

    // The programmer takes the next command.
    form->InfoMemo->ClearLines();
    // The failed programmer stays connected and programs the next time.
    Program();
    EXPECT_EQ(SlotTexts(2).last(), QStringLiteral("编程操作成功!"));
    EXPECT_EQ(ChipFlash(2, kChipKB * 1024), ImageOnChip());

    // A line error on an idle programmer is told all the same, and ends nothing.
    form->InfoMemo->ClearLines();
    // On an idle programmer the error logs its one line and leaves the gauge full and not red.
    emit form->SPComm1->OnReceiveError(static_cast<uint32_t>(QSerialPort::ReadError));
    EXPECT_EQ(
        SlotTexts(0),
        QStringList{
            QStringLiteral("Line error! Programmer 1 (%1).").arg(sim->Port(0)->DevicePath())});
    EXPECT_TRUE(Full(Gauge(0)));
    EXPECT_FALSE(Red(Gauge(0)));
}

// 刷新列表 on idle programmers closes their ports, and with them goes every programmer: a
// command says so instead of starting on closed ports, and no time-out follows. 连接设备
// finds them again.
TEST_F(CommandsTest, AfterAnIdleRefreshCommandsWaitForASearch) {
    ChooseAndLoad();
    form->FreshBtn->click();
    EXPECT_TRUE(dialogs.shown.empty());
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        // A port handle of 0 is taken as a closed port.
        EXPECT_EQ(form->SPComms[s]->PortHandle(), 0u);
        EXPECT_EQ(SlotState[s].SlotConnected, 0);
        EXPECT_FALSE(Gauge(s)->isEnabled());
    }
    const auto before = PacketCounts();
    // Both the automatic sequence and the blank check are refused with kNoProgrammer, with nothing
    // left busy.
    for (Handler h : {&TTavrinKVQxFRM::AutoSpdBtnClick, &TTavrinKVQxFRM::SpdBtnBlankChkClick}) {
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        Run(h);
        EXPECT_EQ(dialogs.Texts(), QStringList{kNoProgrammer});
        EXPECT_FALSE(AnyBusy());
        // A thousand ticks after the refusal log no line containing 芯片, the word every per-chip
        // start and time-out line in these tests contains.
        Tick(1000);
        EXPECT_TRUE(LogTexts().filter(QStringLiteral("芯片")).isEmpty()) << Log();
    }
    ProcessEvents(50);
    EXPECT_EQ(PacketCounts(), before);

    // Searching for devices reconnects all four, and programming then succeeds on each.
    form->BitBtnFindDev->click();
    ASSERT_TRUE(WaitFor(AllConnected)) << Log();
    form->InfoMemo->ClearLines();
    Program();
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("编程操作成功!"));
    }
}

TEST_F(CommandsTest, ReadAtAnAddressDumpsItsRows) {
    ChooseAndLoad();
    Program();
    form->InfoMemo->ClearLines();
    // The operator types an address that the dialog rounds down to 0x20, and 32 bytes.
    dialogs.forms.push_back([](QDialog& dialog) {
        auto& ask = dynamic_cast<TSetAddressForm&>(dialog);
        // 0x2F is expected to be stored as 0x20, the multiple of 16 below it, and 32 bytes give
        // two 16-byte rows at 0x20 and 0x30.
        ask.EditAddr->setText(QStringLiteral("0x2F"));
        ask.SpinEditRD->SetValue(32);
        ask.BitBtnOK->click();
    });
    const auto before = PacketCounts();
    form->ReadAddress2->trigger();
    EXPECT_EQ(ReadRequest.ReadAddr, 0x20u);
    EXPECT_EQ(ReadRequest.ReadLength, 32);
    // The dialog is freed once the command has shown it, so the global pointer is null again.
    EXPECT_EQ(SetAddressForm, nullptr);  // freed after the command showed it
    // While the read is waiting the gauge stands halfway, 250 of 500.
    EXPECT_EQ(Gauge(0)->Progress(), 250);
    EXPECT_EQ(Gauge(0)->MaxValue(), 500);
    ASSERT_TRUE(WaitIdle()) << Log();
    const QStringList expected{QStringLiteral("> Read Address Memory Data below: "),
                               DumpRow(0x20, kImage.data() + 0x20),
                               DumpRow(0x30, kImage.data() + 0x30)};
    EXPECT_EQ(LogLines(), expected);
    EXPECT_TRUE(expected[1].endsWith(QStringLiteral("  ")));
    EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
    // The read at an address sends one packet to programmer 1 only.
    EXPECT_EQ(PacketCounts()[0], before[0] + 1);
    for (int s = 1; s < kPorts; ++s) EXPECT_EQ(PacketCounts()[s], before[s]);

    // A status answer 6 is a result, not data.
    form->InfoMemo->ClearLines();
    // With the answer set to ResAck the window logs only its success line and turns the gauge red,
    // no dump rows.
    sim->Port(0)->SetResultFor({CmdChipOp, SubReadAddress}, ResAck);
    ConfirmReadAddress();
    form->ReadAddress2->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LogTexts(), QStringList{QStringLiteral("C1: 操作成功！")});
    EXPECT_TRUE(Red(Gauge(0)));
}

// Closed with its close box or Escape, the dialog cancels the read: the last request is
// not sent again. Confirmed with no length asked for yet (a bad address on the first
// showing), nothing is read either.
TEST_F(CommandsTest, ReadAtAnAddressCancelledSendsNothing) {
    // A previous request that a cancelled dialog must leave as it is and must not send again.
    ReadRequest.ReadAddr = 0x40;
    ReadRequest.ReadLength = 64;
    const std::function<void(TSetAddressForm&)> closings[] = {
        [](TSetAddressForm& ask) { ask.close(); },
        [](TSetAddressForm& ask) { QTest::keyClick(&ask, Qt::Key_Escape); },
        [](TSetAddressForm& ask) {
            // An address typed and then abandoned with Escape must not replace the stored 0x40.
            ask.EditAddr->setText(QStringLiteral("0x80"));
            QTest::keyClick(ask.EditAddr, Qt::Key_Escape);
        },
    };
    const auto before = PacketCounts();
    for (const auto& closing : closings) {
        // The lambda holds closing by reference; it runs during trigger(), before the loop moves
        // on.
        dialogs.forms.push_back([&](QDialog& dialog) {
            auto& ask = dynamic_cast<TSetAddressForm&>(dialog);
            closing(ask);
            EXPECT_FALSE(ask.isVisible());
        });
        form->ReadAddress2->trigger();
        EXPECT_EQ(SlotState[0].SlotBusy, 0);
        EXPECT_NE(SlotState[0].SlotOperation, opReadAddress);
        EXPECT_EQ(ReadRequest.ReadAddr, 0x40u);
        EXPECT_EQ(ReadRequest.ReadLength, 64);
    }
    ProcessEvents(50);
    EXPECT_EQ(PacketCounts(), before);

    // With a length of 0, no request has been made yet.
    ReadRequest.ReadLength = 0;
    dialogs.forms.push_back([](QDialog& dialog) {
        auto& ask = dynamic_cast<TSetAddressForm&>(dialog);
        // An address that does not parse shows the error message once and starts no read.
        ask.EditAddr->setText(QStringLiteral("0xZZ"));
        ask.BitBtnOK->click();
    });
    form->ReadAddress2->trigger();
    EXPECT_EQ(dialogs.Count(QStringLiteral("'0xZZ' is not a valid integer value")), 1);
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    ProcessEvents(50);
    EXPECT_EQ(PacketCounts(), before);
}

TEST_F(CommandsTest, ReadAtAnAddressNeedsNeitherChipNorProgrammer) {
    // Programmer 1's port is closed and marked disconnected, yet the read at an address still
    // starts.
    form->SPComm1->ClosePort();
    SlotState[0].SlotConnected = 0;
    ConfirmReadAddress();
    form->ReadAddress2->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(SlotState[0].SlotOperation, opReadAddress);
    // The packet carries the default chip codes.
    EXPECT_EQ(SlotBuffers[0].PacketBuf[3], 0x1C);
    EXPECT_EQ(SlotBuffers[0].PacketBuf[4], 0);
    // The read ends by its time-out on the 500th tick, with no answer from the closed port.
    Tick(499);
    EXPECT_EQ(SlotState[0].SlotBusy, 1);
    Tick(1);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("芯片 1 ：操作超时！")));
}

TEST_F(CommandsTest, OtpCommandsEndByTheirTimeOut) {
    ChooseAndLoad();
    // Fills the 528 OTP bytes with i * 3 kept to 8 bits, so byte 100 holds 44 (300 - 256).
    for (int i = 0; i < 528; ++i) TargetImages.DataAreaImage[i] = uint8_t(i * 3);
    form->WriteOTPDataMemory1Click();  // its menu item shows for OTP chips only
    // Two packets on the fourth port mean the OTP write has reached the last programmer.
    ASSERT_TRUE(WaitFor([&] { return sim->Port(3)->PacketsReceived() == 2; }));
    ProcessEvents(50);
    for (int s = 0; s < kPorts; ++s) {
        EXPECT_EQ(SlotState[s].SlotOperation, opWriteOtp);
        EXPECT_TRUE(
            LogTexts().contains(QStringLiteral("芯片%1 ：编程芯片OTP数据 ......").arg(s + 1)));
        EXPECT_TRUE(std::equal(TargetImages.DataAreaImage.begin(),
                               TargetImages.DataAreaImage.begin() + 528,
                               sim->Port(s)->Chip().Otp.begin()));
        // The OTP write gauge runs to 4.
        EXPECT_EQ(Gauge(s)->MaxValue(), 4);
    }
    // Even after the data has been received, each OTP write ends only by its 500-tick time-out,
    // leaving opIdle and a time-out line for every programmer.
    Tick(500);
    for (int s = 0; s < kPorts; ++s) {
        EXPECT_EQ(SlotState[s].SlotOperation, opIdle);
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("芯片 %1 ：操作超时！").arg(s + 1)));
    }

    // The OTP read on programmer 1 drops what it still holds.
    SlotState[0].RxLen = 5;
    form->InfoMemo->ClearLines();
    form->ReadOTPMemory1Click();
    EXPECT_EQ(SlotState[0].RxLen, 0);
    EXPECT_EQ(SlotState[0].SlotOperation, opReadOtp);
    EXPECT_EQ(SlotBuffers[0].PacketBuf[0], CmdReadOtpBlock);
    EXPECT_EQ(Gauge(0)->Progress(), 1);
    EXPECT_EQ(Gauge(0)->MaxValue(), int(kChipKB));
    // Three packets on programmer 1: the two of the OTP write and the first of the read.
    ASSERT_TRUE(WaitFor([&] { return sim->Port(0)->PacketsReceived() == 3; }));
    ProcessEvents(50);
    // The OTP read ends by its time-out on the 1000th tick, logging only its start line and the
    // time-out.
    Tick(999);
    EXPECT_EQ(SlotState[0].SlotBusy, 1);
    Tick(1);
    EXPECT_EQ(LogTexts(), (QStringList{QStringLiteral("芯片1 ：读取芯片OTP数据......"),
                                       QStringLiteral("芯片 1 ：操作超时！")}));
    // The OTP read goes to programmer 1 alone, so the other ports stay at the two write packets.
    for (int s = 1; s < kPorts; ++s) EXPECT_EQ(sim->Port(s)->PacketsReceived(), 2);
}

TEST_F(CommandsTest, SpaceAndEnterStartTheAutomaticSequenceOnlyWhereNothingIsTypedOrChosen) {
    TTavrinKVQxFRM& f = *form;
    // The fields are enabled so that they accept the keys sent to them.
    for (QWidget* w : std::initializer_list<QWidget*>{f.GainEdit, f.SNEdit1, f.SpinEditRTM}) {
        w->setEnabled(true);
    }
    // Starting texts let the later checks show that Space was appended to them.
    f.SNEdit1->setText(QStringLiteral("0x12"));
    f.GainEdit->setText(QStringLiteral("0x1"));
    struct Case {
        const char* what;
        QWidget* receiver;
        bool startsAuto;
    };
    const Case cases[] = {
        {"line edit", f.SNEdit1, false},
        {"line edit of the step", f.GainEdit, false},
        {"spin box", f.SpinEditRTM, false},
        {"editable combo box", f.ComboBoxCOM, false},
        {"menu bar", f.menuBar(), false},
        {"open menu", f.File1, false},
        {"read-only chip field", f.MCUNameEdit, true},
        {"log", f.InfoMemo, true},
        {"memory view", f.HexViewer, true},
        {"button", f.DevButton, true},
        {"check box", f.ChkBoxAuto, true},
        {"button panel", f.PanelBtns, true},
    };
    // Key presses as the window system delivers them, each with its own time stamp.
    ulong stamp = 1000;
    // Each press is sent straight to its receiver with a time stamp one millisecond after the
    // last.
    const auto press = [&](QWidget* receiver, Qt::Key key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        event.setTimestamp(++stamp);
        QApplication::sendEvent(receiver, &event);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The File menu is popped up for its case and hidden again after it, so the menu is open
        // only while its own keys are pressed.
        if (c.receiver == f.File1) f.File1->popup(f.mapToGlobal(QPoint(10, 10)));
        for (auto [key, text] : {std::pair{Qt::Key_Space, QStringLiteral(" ")},
                                 std::pair{Qt::Key_Return, QStringLiteral("\r")},
                                 std::pair{Qt::Key_Enter, QStringLiteral("\r")}}) {
            const int separators = LogTexts().count(kSeparatorLine);
            dialogs.shown.clear();
            press(c.receiver, key, text);
            // With no chip chosen the automatic sequence refuses, once per key. (Enter in the
            // open menu runs its first item, which refuses in its own words.)
            EXPECT_EQ(dialogs.Count(kNoChip), int(c.startsAuto));
            EXPECT_EQ(LogTexts().count(kSeparatorLine), separators + int(c.startsAuto));
        }
        f.File1->hide();
    }
    // The typed blank stays in the field.
    EXPECT_EQ(f.SNEdit1->text(), QStringLiteral("0x12 "));
    EXPECT_EQ(f.GainEdit->text(), QStringLiteral("0x1 "));
    // Other keys start nothing anywhere.
    const int separators = LogTexts().count(kSeparatorLine);
    dialogs.shown.clear();
    press(f.InfoMemo, Qt::Key_A, QStringLiteral("a"));
    // Alt and Right on the menu bar only move through the menus and start nothing.
    press(f.menuBar(), Qt::Key_Alt, QString());
    press(f.menuBar(), Qt::Key_Right, QString());
    EXPECT_EQ(LogTexts().count(kSeparatorLine), separators);
    EXPECT_TRUE(dialogs.shown.empty());
    // Two presses within one millisecond, as a scanner may type them, are two presses.
    QTest::keyClick(f.InfoMemo, Qt::Key_Space);
    QTest::keyClick(f.InfoMemo, Qt::Key_Space);
    EXPECT_EQ(dialogs.Count(kNoChip), 2);
}

TEST_F(CommandsTest, AutoDetectionBoxEnablesTheSettleTimes) {
    // Starting with false checks the initial state too: setChecked with the value the box already
    // has emits no toggled signal, and true then false checks both switches.
    for (bool on : {false, true, false}) {
        form->ChkBoxAuto->setChecked(on);
        EXPECT_EQ(form->SpinEditIn->isEnabled(), on);
        EXPECT_EQ(form->SpinEditOut->isEnabled(), on);
    }
}
