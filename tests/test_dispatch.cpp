// The answer dispatch fed with frames straight into a slot's frame buffer: routing by
// operation, failures, reports, data answers that are too short, the verify bound and the
// mismatch dialog while events run. The ports are closed, so what a handler sends next is
// read back from the slot's packet buffer.
#include <QTabWidget>
#include <QTimer>
#include <vector>

#include "link/AnswerDispatch.h"
#include "link/CommandPackets.h"
#include "link/FirmwareUpgrade.h"
#include "link/FrameCodec.h"
#include "link/Reception.h"
#include "link/ResultMessages.h"
#include "link/SlotOperations.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

const QColor kGreen(0, 160, 0);  // a colour no handler paints

// A packet of the given command and payload with its check word (spoilt on request).
Bytes Packet(uint8_t cmd, const Bytes& payload, bool badCheck = false) {
    const size_t n = payload.size();
    Bytes p(8 + n + 2);
    const uint8_t header[8] = {cmd, 0, 0, 0x1C, 0x10, 0, uint8_t(n), uint8_t(n >> 8)};
    std::copy(std::begin(header), std::end(header), p.begin());
    std::copy(payload.begin(), payload.end(), p.begin() + 8);
    uint16_t check = CalcCrc16(p.data(), 0, uint32_t(8 + n) - 1);
    if (badCheck) check ^= 0x5555;
    p[8 + n] = uint8_t(check);
    p[9 + n] = uint8_t(check >> 8);
    return p;
}

Bytes Status(uint8_t code, bool badCheck = false) {
    return Packet(CmdChipOp, {code}, badCheck);
}

// A progress report of step "program" at block E of D, with a check word of its own.
Bytes Report(uint16_t e, uint16_t d, bool badCheck) {
    Bytes r = {0xFD, StepProgram, 0, uint8_t(e), uint8_t(e >> 8), uint8_t(d), uint8_t(d >> 8), 0};
    uint8_t sum = 0;
    for (int i = 0; i < 7; ++i) sum = uint8_t(sum + r[i]);
    r[7] = uint8_t(0x100 - sum);
    uint16_t check = CalcCrc16(r.data(), 0, 7);
    if (badCheck) check ^= 1;
    r.push_back(uint8_t(check));
    r.push_back(uint8_t(check >> 8));
    return r;
}

}  // namespace

class DispatchTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        dialogs.shown.clear();
        form->Timer1->stop();
        ChipParams.ChipSelected = 1;
        ChipParams.ProgSizeKB = 64;
        ChipParams.FlashStartAddr = 0;
        for (int s = 0; s < kSlotCount; ++s) {
            SlotState[s].SlotConnected = 1;
            SlotState[s].SlotOperation = opIdentified;
        }
        for (uint32_t i = 0; i < 0x110000; ++i) TargetImages.FlashImage[i] = uint8_t(i * 13 + 7);
        ImageRanges.ValidEndAddr = 0xFFFF;
    }

    // Starts an operation on the slot as a command or a chain step does.
    void Begin(uint8_t slot, uint8_t op, uint16_t ticks, uint16_t total, uint8_t autoRun = 0) {
        SlotState[slot].SlotOperation = op;
        SlotState[slot].SlotAutoRun = autoRun;
        StartSlotOperation(ticks, total, slot);
        form->Gauges[slot]->SetForeColor(kGreen);
    }

    // Frames the packet into the slot's frame buffer and hands it to the dispatch.
    static void Feed(uint8_t slot, const Bytes& packet) {
        uint8_t* frame = SlotBuffers[slot].FrameBuf.data();
        const uint16_t n = EncodeFrame(packet.data(), frame, uint16_t(packet.size()));
        ASSERT_GT(n, 0);
        HandleAnswer(n, slot);
    }

    // The read-back block at the slot's block index as the chip would send it.
    static Bytes ImageBlock(uint8_t slot) {
        const size_t at = size_t(SlotState[slot].SlotBlockIndex) * 1024;
        return Bytes(TargetImages.FlashImage.begin() + at,
                     TargetImages.FlashImage.begin() + at + kBlockBytes);
    }

    // Command and parameter word of the packet the slot built last.
    static std::pair<uint8_t, uint16_t> Sent(uint8_t slot) {
        const uint8_t* p = SlotBuffers[slot].PacketBuf.data();
        return {p[0], uint16_t(p[1] | p[2] << 8)};
    }

    QStringList SlotTexts(int slot) const {
        const QString prefix = QStringLiteral("C%1: ").arg(slot + 1);
        QStringList out;
        for (const QString& t : LogTexts()) {
            if (t.startsWith(prefix)) out << t.mid(prefix.size());
        }
        return out;
    }
    static bool RedAndFull(const TGauge* g) {
        return g->ForeColor() == QColor(Qt::red) && g->Progress() == g->MaxValue();
    }
};

TEST_F(DispatchTest, EveryAnsweredOperationEndsOnAFailureCodeWithItsMessage) {
    const uint8_t operations[] = {
        opDownloadData,     opErase,           opBlankCheck, opProgram,  opVerify,     opReadMemory,
        opWriteOptionBytes, opReadOptionBytes, opReadChipId, opDownload, opReadAddress};
    ReadRequest.ReadLength = 16;
    for (uint8_t op : operations) {
        SCOPED_TRACE(int(op));
        form->InfoMemo->ClearLines();
        Begin(2, op, 500, 64, 1);
        Feed(2, Status(ResWrongChipType));
        EXPECT_EQ(SlotTexts(2), QStringList{QStringLiteral("芯片类型不正确！")});
        EXPECT_EQ(SlotState[2].SlotBusy, 0);
        EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
        EXPECT_TRUE(RedAndFull(form->Gauges[2]));
    }
}

TEST_F(DispatchTest, FramesInOperationsWithoutAHandlerAreOnlyReports) {
    const uint8_t operations[] = {opWriteOtp, opReadOtp, opIdle, opIdentified, 99};
    for (uint8_t op : operations) {
        SCOPED_TRACE(int(op));
        form->InfoMemo->ClearLines();
        Begin(1, op, 0, 64);
        SlotState[1].SlotOperation = op;
        const uint16_t timeout = SlotState[1].SlotTimeout;
        Feed(1, Status(ResOk));
        Feed(1, Status(ResWrongChipType));
        EXPECT_TRUE(SlotTexts(1).isEmpty());
        EXPECT_EQ(SlotState[1].SlotOperation, op);
        EXPECT_EQ(SlotState[1].SlotBusy, 1);
        EXPECT_EQ(SlotState[1].SlotTimeout, timeout);
        // A valid report is taken all the same.
        Feed(1, Report(0, 32, false));
        EXPECT_EQ(SlotTexts(1), QStringList{QStringLiteral("Do Main Flash Programming....")});
        EXPECT_EQ(form->Gauges[1]->Progress(), 2);
        EXPECT_EQ(form->Gauges[1]->MaxValue(), 32);
    }
}

TEST_F(DispatchTest, AFrameThatFailsToDecodeEndsWhateverRunsIdleIncluded) {
    for (uint8_t op : {opIdentified, opProgram}) {
        SCOPED_TRACE(int(op));
        form->InfoMemo->ClearLines();
        Begin(0, op, 0, 64);
        SlotState[0].SlotOperation = op;
        // An escape followed by a byte that is no escape code.
        const uint8_t bad[] = {kFrameDelimiter, 0x93, kFrameEscape, 0x41, 1, 2, 3, 4, 5, 6,
                               kFrameDelimiter};
        std::copy(std::begin(bad), std::end(bad), SlotBuffers[0].FrameBuf.begin());
        HandleAnswer(sizeof bad, 0);
        EXPECT_EQ(SlotTexts(0), QStringList{QStringLiteral("数据包错误！")});
        EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
        EXPECT_EQ(SlotState[0].SlotBusy, 0);
        EXPECT_TRUE(RedAndFull(form->Gauges[0]));
    }
}

TEST_F(DispatchTest, AReportDuringProgrammingIsTakenEvenWithAWrongCheckWord) {
    Begin(0, opProgram, 0, 64);
    Feed(0, Status(ResOk));  // block 0 done, block 4 sent
    ASSERT_EQ(Sent(0), std::make_pair(CmdProgramBlock, uint16_t(4)));
    Feed(0, Report(0, 64, true));
    EXPECT_EQ(SlotTexts(0), QStringList{QStringLiteral("Do Main Flash Programming....")});
    EXPECT_EQ(SlotState[0].SlotOperation, opProgram);
    EXPECT_EQ(SlotState[0].SlotBlockIndex, 4);
    EXPECT_EQ(SlotState[0].SlotBusy, 1);
    // The program goes on with its next answer.
    Feed(0, Status(ResAck));
    EXPECT_EQ(Sent(0), std::make_pair(CmdProgramBlock, uint16_t(8)));
}

TEST_F(DispatchTest, AWrongCheckWordDuringProgrammingEndsWithoutAnotherBlock) {
    Begin(3, opProgram, 0, 64);
    Feed(3, Status(ResOk));
    ASSERT_EQ(Sent(3), std::make_pair(CmdProgramBlock, uint16_t(4)));
    // A good answer gives the next block ten seconds.
    EXPECT_EQ(SlotState[3].SlotTimeout, 1000);
    Feed(3, Status(ResOk, true));
    EXPECT_EQ(SlotTexts(3), QStringList{QStringLiteral("数据包校验错误！")});
    EXPECT_EQ(SlotState[3].SlotOperation, opIdentified);
    EXPECT_TRUE(RedAndFull(form->Gauges[3]));
    // The packet buffer holds the decoded answer, not a new block.
    EXPECT_EQ(Sent(3).first, CmdChipOp);
}

TEST_F(DispatchTest, StatusSixInADataOperationIsAResultNotData) {
    ReadRequest.ReadLength = 16;
    const uint8_t operations[] = {opVerify, opReadMemory, opReadChipId, opReadAddress};
    for (uint8_t op : operations) {
        SCOPED_TRACE(int(op));
        form->InfoMemo->ClearLines();
        TargetImages.FlashImage[0] = 0x5A;
        Begin(0, op, 0, 64);
        Feed(0, Status(ResAck));
        EXPECT_EQ(SlotTexts(0), QStringList{QStringLiteral("操作成功！")});
        EXPECT_TRUE(RedAndFull(form->Gauges[0]));
        EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
        EXPECT_EQ(TargetImages.FlashImage[0], 0x5A);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(DispatchTest, ADataAnswerShorterThanItsDataIsAFaultyPacket) {
    struct Case {
        uint8_t op;
        size_t bytes;  // one short of what the operation reads
    };
    ReadRequest.ReadLength = 48;
    const Case cases[] = {{opVerify, kBlockBytes - 1},
                          {opReadMemory, kBlockBytes - 1},
                          {opReadChipId, 11},
                          {opReadAddress, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        form->InfoMemo->ClearLines();
        Begin(1, c.op, 0, 64);
        const Bytes before(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 64);
        Feed(1, Packet(CmdReadBack, Bytes(c.bytes, 0x00)));
        EXPECT_EQ(SlotTexts(1), QStringList{QStringLiteral("数据包错误！")});
        EXPECT_EQ(SlotState[1].SlotOperation, opIdentified);
        EXPECT_EQ(Bytes(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 64),
                  before);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(DispatchTest, VerifyComparesUpToTheValidEndOnly) {
    struct Case {
        const char* what;
        uint32_t validEnd;
        uint16_t blockKB;
        uint32_t diffAt;  // offset within the block
        bool compared;
    };
    const Case cases[] = {
        {"first block of a 4 KiB image", 0x0FFF, 0, 0xFF0, true},
        {"block past a 4 KiB image", 0x0FFF, 4, 0, false},
        // The valid end above 1 MiB is not cut to 20 bits.
        {"row just below a valid end past 1 MiB", 0x100FFF, 0x400, 0xFF0, true},
        {"block past a valid end past 1 MiB", 0x100FFF, 0x404, 0, false},
        {"partial row: the whole row is compared", 0x0FF3, 0, 0xFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        dialogs.answers = {false};
        ImageRanges.ValidEndAddr = c.validEnd;
        Begin(0, opVerify, 0, 0x800);
        SlotState[0].SlotBlockIndex = c.blockKB;
        Bytes block = ImageBlock(0);
        block[c.diffAt] ^= 0xFF;
        Feed(0, Packet(CmdReadBack, block));
        if (c.compared) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            const uint32_t addr = c.blockKB * 1024u + c.diffAt;
            const uint8_t image = TargetImages.FlashImage[addr];
            EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("YesAbort"));
            EXPECT_EQ(dialogs.shown[0].text,
                      QString::asprintf("Chip 1 ：Buffer Address 0x%08X = 0x%02X, Chip = 0x%02X",
                                        addr, image, image ^ 0xFF));
            EXPECT_EQ(SlotState[0].SlotOperation, opIdentified);
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_EQ(Sent(0), std::make_pair(CmdReadBack, uint16_t(c.blockKB + 4)));
            EXPECT_EQ(SlotState[0].SlotBusy, 1);
        }
    }
}

TEST_F(DispatchTest, VerifyAsksPerDifferingByteOfTheFirstDifferingRowUntilAbort) {
    struct Case {
        const char* what;
        std::deque<bool> answers;
        size_t dialogs;
    };
    // Two bytes differ in row 2, one in row 3.
    const Case cases[] = {{"Yes to all", {true, true, true}, 2}, {"Abort at once", {false}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.answers = c.answers;
        Begin(2, opVerify, 0, 64);
        Bytes block = ImageBlock(2);
        block[0x21] ^= 1;
        block[0x2E] ^= 1;
        block[0x35] ^= 1;
        Feed(2, Packet(CmdReadBack, block));
        EXPECT_EQ(dialogs.shown.size(), c.dialogs);
        // The text names the slot's programmer, and every box's text is logged before it.
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(
            QStringLiteral("Chip 3 ：Buffer Address 0x00000021 = ")));
        QStringList expected;
        for (const auto& box : dialogs.shown) expected << box.text;
        expected << QStringLiteral("数据校验错误！");
        EXPECT_EQ(SlotTexts(2), expected);
        EXPECT_TRUE(RedAndFull(form->Gauges[2]));
    }
}

TEST_F(DispatchTest, SerialNumberBytesAreNotCompared) {
    ProductionSettings.SerialOn = 0x0F;
    ProductionSettings.SerialSize = 4;
    ProductionSettings.SerialAddr = 0x1FF0;
    Begin(0, opVerify, 0, 64);
    SlotState[0].SlotBlockIndex = 4;
    Bytes block = ImageBlock(0);
    for (int i = 0; i < 4; ++i) block[0xFF0 + i] ^= 0xFF;
    Feed(0, Packet(CmdReadBack, block));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(Sent(0), std::make_pair(CmdReadBack, uint16_t(8)));
    // The byte after the serial number is compared again.
    SlotState[0].SlotBlockIndex = 4;
    dialogs.answers = {false};
    block[0xFF4] ^= 0xFF;
    Feed(0, Packet(CmdReadBack, block));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("0x00001FF4")));
}

// While the mismatch box waits for the operator the slot's time-out stands still. When the
// verify has ended meanwhile (a line error) or another operation has been started on the
// slot, no further box comes and that state is left as it is.
TEST_F(DispatchTest, MismatchBoxHoldsTheTimeOutWhileItWaits) {
    enum TMeanwhile { kNothing, kLineError, kRestart };
    const struct {
        const char* what;
        TMeanwhile meanwhile;
        QString last;  // the slot's last line
    } cases[] = {{"operator only", kNothing, QStringLiteral("数据校验错误！")},
                 {"line error", kLineError, QStringLiteral("串口通讯错误！")},
                 {"restarted", kRestart, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.answers = {true, false};
        Begin(1, opVerify, 0, 64);
        SlotState[1].SlotTimeout = 300;
        Bytes block = ImageBlock(1);
        block[0x40] ^= 0x0F;
        block[0x41] ^= 0xF0;
        // The first box waits longer than the time-out; then the slot's buffers may be
        // reused.
        dialogs.onShown = [&](const ScriptedDialogs::Shown&) {
            if (dialogs.shown.size() != 1) return;
            for (int i = 0; i < 1000; ++i) form->Timer1Timer();
            EXPECT_EQ(SlotState[1].SlotBusy, 1);
            EXPECT_EQ(SlotState[1].SlotTimeout, 300);
            if (c.meanwhile == kLineError) SlotReceiveError(1, 0);
            if (c.meanwhile == kRestart) {
                SlotState[1].SlotOperation = opBlankCheck;
                StartSlotOperation(500, 64, 1);
                SendCommand(CmdChipOp, SubBlankCheck, 1);
            }
            std::fill_n(SlotBuffers[1].PacketBuf.begin(), 200, 0xEE);
        };
        Feed(1, Packet(CmdReadBack, block));
        dialogs.onShown = nullptr;

        if (c.meanwhile == kNothing) {
            ASSERT_EQ(dialogs.shown.size(), 2u);
            // The second mismatch is the byte the programmer sent, not what the buffer holds
            // now.
            const uint8_t image = TargetImages.FlashImage[0x41];
            EXPECT_TRUE(dialogs.shown[1].text.endsWith(
                QString::asprintf("Chip = 0x%02X", uint8_t(image ^ 0xF0))));
        } else {
            EXPECT_EQ(dialogs.shown.size(), 1u);
        }
        EXPECT_FALSE(LogTexts().contains(QStringLiteral("芯片 2 ：操作超时！")));
        const QStringList lines = SlotTexts(1);
        EXPECT_EQ(lines.count(QStringLiteral("数据校验错误！")), c.meanwhile == kNothing ? 1 : 0);
        if (c.meanwhile == kRestart) {
            EXPECT_EQ(SlotState[1].SlotOperation, opBlankCheck);
            EXPECT_EQ(SlotState[1].SlotBusy, 1);
            // The hold ended with the box: the new operation's time-out runs.
            form->Timer1Timer();
            EXPECT_EQ(SlotState[1].SlotTimeout, 499);
        } else {
            EXPECT_EQ(lines.last(), c.last);
            EXPECT_EQ(SlotState[1].SlotOperation, opIdentified);
            EXPECT_EQ(SlotState[1].SlotBusy, 0);
            EXPECT_TRUE(RedAndFull(form->Gauges[1]));
        }
        SlotState[1].SlotBusy = 0;
    }
}

// An answer during the upgrade goes to the firmware upgrade with its code: success codes,
// data and a wrong check word take the block (here the last one, so the reset follows);
// a failure code, the programmer's own 0x23 among them, refuses it and ends the upgrade
// with its message, without the reset.
TEST_F(DispatchTest, UpgradeAnswersGoToTheFirmwareUpgradeWithTheirCode) {
    const struct {
        const char* what;
        Bytes answer;
        bool taken;
        const char* refusal = "";
    } cases[] = {{"ok", Status(ResOk), true},
                 {"ack", Status(ResAck), true},
                 {"data", Packet(CmdFirmwareBlock, {1, 2, 3, 4}), true},
                 {"wrong check word", Status(ResWrongChipType, true), true},
                 {"failure code", Status(ResWrongChipType), false, "芯片类型不正确！"},
                 {"the programmer's own 0x23", Status(ResBadCheck), false, "数据包校验错误！"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->InfoMemo->ClearLines();
        FirmwareFile.FwEndAddr = 0x2800;
        Begin(0, opUpgrade, 500, 4);
        SlotState[0].SlotBlockIndex = 0x2400;
        Feed(0, c.answer);
        EXPECT_EQ(Sent(0).first == CmdResetProgrammer, c.taken);
        EXPECT_EQ(SlotTexts(0), QStringList{c.taken ? QStringLiteral("Firmware Upgrade Completed!")
                                                    : QString::fromUtf8(c.refusal)});
        EXPECT_EQ(SlotState[0].SlotBusy, 0);
        EXPECT_EQ(RedAndFull(form->Gauges[0]), !c.taken);
    }
}
