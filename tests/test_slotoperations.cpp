// Start and end of slot operations, the time-out stop, and the 10 ms tick with its
// stepped gauges and time-out lines.
#include <QColor>

#include "link/SlotOperations.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

// Colours the gauge fore-colours are compared against: a start paints blue, a failed end or a
// time-out paints red.
const QColor kBlue(Qt::blue);
const QColor kRed(Qt::red);

// Points each slot's SlotGauge at the form gauge with the same index, so the slot operations draw
// on the form's gauges.
class SlotOpsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        // Must follow MainFixture::SetUp, because form->Gauges is only read after the base setup
        // has run.
        for (int s = 0; s < kSlotCount; ++s) SlotState[s].SlotGauge = form->Gauges[s];
    }

    static TGauge* Gauge(int slot) { return SlotState[slot].SlotGauge; }

    // Each call is one pass of the time-out tick, which only counts down busy slots.
    static void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) TickSlotTimeouts();
    }

    // Lines logged after the fixture's construction.
    QStringList Texts() const { return LogTexts(); }
};

}  // namespace

// Traced from the cases: with ticks 0 the time-out is 500 and the gauge maximum is the block
// total, so blocks drive the gauge; otherwise both equal ticks. Progress starts at 2 but never
// above the maximum, so the case {0, 1} gives a maximum of 1 and progress 1.
TEST_F(SlotOpsTest, StartSlotOperationValues) {
    struct Case {
        uint16_t ticks;
        uint16_t total;
        uint16_t timeout;
        int gaugeMax;
    } cases[] = {
        {0, 64, 500, 64},      // gauge driven by blocks
        {500, 64, 500, 500},   // gauge driven by time
        {925, 128, 925, 925},  // erase of 128 KB
        {0, 1, 500, 1},        // a gauge maximum below the start position
    };
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " ticks " << c.ticks);
            TSlotState& s = SlotState[slot];
            // Non-default values show which fields the start resets (phase, block index, busy) and
            // which it keeps (receive length, operation, auto-run, connection).
            s.SlotPhase = 1;
            s.SlotBlockIndex = 40;
            s.SlotBusy = 0;
            s.RxLen = 17;
            s.SlotOperation = opErase;
            s.SlotAutoRun = 1;
            s.SlotConnected = 1;
            Gauge(slot)->SetForeColor(kRed);

            StartSlotOperation(c.ticks, c.total, slot);

            EXPECT_EQ(s.SlotPhase, 0);
            EXPECT_EQ(s.SlotBlockIndex, 0);
            EXPECT_EQ(s.SlotBusy, 1);
            EXPECT_EQ(s.SlotTimeout, c.timeout);
            EXPECT_EQ(s.SlotBlockCount, c.total);
            EXPECT_EQ(Gauge(slot)->MaxValue(), c.gaugeMax);
            EXPECT_EQ(Gauge(slot)->Progress(), std::min(2, c.gaugeMax));
            EXPECT_EQ(Gauge(slot)->ForeColor(), kBlue);
            // Left alone.
            EXPECT_EQ(s.RxLen, 17);
            EXPECT_EQ(s.SlotOperation, opErase);
            EXPECT_EQ(s.SlotAutoRun, 1);
            EXPECT_EQ(s.SlotConnected, 1);
        }
    }
}

// Any nonzero failed code, whether 1, 0x31 or 6, paints red, and 0 paints blue. The gauge is
// filled to its maximum of 64 in both cases, and the operation becomes opIdentified with a zero
// time-out.
TEST_F(SlotOpsTest, EndSlotOperationPaintsByResult) {
    struct Case {
        uint8_t failed;
        QColor colour;
    } cases[] = {{0, kBlue}, {1, kRed}, {0x31, kRed}, {6, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        StartSlotOperation(0, 64, 2);
        // A block index partway through shows that the end fills the gauge whatever the progress
        // was.
        SlotState[2].SlotBlockIndex = 12;
        EndSlotOperation(c.failed, 2);
        EXPECT_EQ(SlotState[2].SlotBusy, 0);
        EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
        EXPECT_EQ(SlotState[2].SlotTimeout, 0);
        EXPECT_EQ(Gauge(2)->ForeColor(), c.colour);
        EXPECT_EQ(Gauge(2)->Progress(), 64);
    }
}

// StartOperationSlot1 acts on slot 0 only. It clears pending received bytes and takes the block
// count and gauge maximum from its argument. It sets a time-out of 1000 and starts progress at 1
// rather than 2.
TEST_F(SlotOpsTest, OtpReadStartDropsPendingBytes) {
    ChipParams.ProgSizeKB = 256;
    TSlotState& s = SlotState[0];
    s.RxLen = 300;
    s.SlotPhase = 1;
    s.SlotBlockIndex = 8;
    // A zero maximum beforehand shows that the start sets the range to 256 and does not keep the
    // old one.
    Gauge(0)->SetMaxValue(0);  // as after an operation whose gauge had no range
    Gauge(0)->SetForeColor(kRed);

    StartOperationSlot1(256);

    EXPECT_EQ(s.RxLen, 0);
    EXPECT_EQ(s.SlotPhase, 0);
    EXPECT_EQ(s.SlotBlockIndex, 0);
    EXPECT_EQ(s.SlotBusy, 1);
    EXPECT_EQ(s.SlotBlockCount, 256);
    EXPECT_EQ(s.SlotTimeout, 1000);
    EXPECT_EQ(Gauge(0)->MaxValue(), 256);
    EXPECT_EQ(Gauge(0)->Progress(), 1);
    EXPECT_EQ(Gauge(0)->ForeColor(), kBlue);
    // The other slots are not touched.
    EXPECT_EQ(SlotState[1].SlotBusy, 0);
}

// Only busy slots 1 and 3 count down, from 5 to 2 over three ticks. None reaches zero, so no
// time-out line is logged.
TEST_F(SlotOpsTest, TickCountsOnlyBusySlots) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SlotState[slot].SlotOperation = opProgram;
        SlotState[slot].SlotTimeout = 5;
    }
    SlotState[1].SlotBusy = 1;
    SlotState[3].SlotBusy = 1;
    Tick(3);
    EXPECT_EQ(SlotState[0].SlotTimeout, 5);
    EXPECT_EQ(SlotState[1].SlotTimeout, 2);
    EXPECT_EQ(SlotState[2].SlotTimeout, 5);
    EXPECT_EQ(SlotState[3].SlotTimeout, 2);
    EXPECT_TRUE(Texts().filter(QStringLiteral("操作超时")).isEmpty());
}

// With ticks 500 and total 64 the gauge maximum is 500 and progress starts at 2. For erase, blank
// check, and writing or reading option bytes, each tick adds one, so 2 + 3 = 5. Every other
// operation, including the unknown code 200, stays at 2. The time-out counts from 500 to 497 for
// all of them.
TEST_F(SlotOpsTest, TickStepsTheGaugeOfTimeDrivenOperationsOnly) {
    struct Case {
        uint8_t operation;
        bool stepped;
    } cases[] = {
        {opErase, true},
        {opBlankCheck, true},
        {opWriteOptionBytes, true},
        {opReadOptionBytes, true},
        {opDownloadData, false},
        {opProgram, false},
        {opVerify, false},
        {opReadMemory, false},
        {opReadChipId, false},
        {opWriteOtp, false},
        {opReadOtp, false},
        {opDownload, false},
        {opReadAddress, false},
        {opIdle, false},
        {opUpgrade, false},
        {opIdentified, false},
        {200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.operation));
        // Set before the start, since StartSlotOperation leaves SlotOperation unchanged.
        SlotState[1].SlotOperation = c.operation;
        StartSlotOperation(500, 64, 1);
        Tick(3);
        EXPECT_EQ(Gauge(1)->Progress(), c.stepped ? 5 : 2);
        EXPECT_EQ(SlotState[1].SlotTimeout, 497);
    }
}

// The maximum is lowered to 6 after the start, so ten steps from 2 would reach 12 but stop at 6.
// With 490 ticks left, the slot is still busy.
TEST_F(SlotOpsTest, SteppedGaugeStopsAtItsMaximum) {
    SlotState[0].SlotOperation = opBlankCheck;
    StartSlotOperation(500, 64, 0);
    Gauge(0)->SetMaxValue(6);
    Tick(10);
    EXPECT_EQ(Gauge(0)->Progress(), 6);
    EXPECT_EQ(SlotState[0].SlotBusy, 1);
}

// A time-out of 4 expires on the fourth tick. Download-data operations log a line with a different
// first word from the others, and the number shown is the slot plus one. On expiry busy is
// cleared, the operation goes idle, and the gauge turns red and full, while the connection is
// kept.
TEST_F(SlotOpsTest, TimeOutEndsTheOperationWithItsLine) {
    struct Case {
        int slot;
        uint8_t operation;
        const char* text;
    } cases[] = {
        {0, opDownloadData, "编程器 1 ：操作超时！"}, {0, opBlankCheck, "芯片 1 ：操作超时！"},
        {1, opProgram, "芯片 2 ：操作超时！"},        {2, opDownloadData, "编程器 3 ：操作超时！"},
        {3, opReadOtp, "芯片 4 ：操作超时！"},        {3, opDownloadData, "编程器 4 ：操作超时！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->InfoMemo->ClearLines();
        TSlotState& s = SlotState[c.slot];
        s.SlotConnected = 1;
        s.SlotOperation = c.operation;
        StartSlotOperation(0, 64, c.slot);
        // Replaces the 500 set by the start, so expiry comes on the fourth tick.
        s.SlotTimeout = 4;
        // Progress below the maximum of 64 shows that expiry fills the gauge.
        Gauge(c.slot)->SetProgress(10);

        Tick(3);
        EXPECT_EQ(s.SlotBusy, 1);
        EXPECT_TRUE(Texts().isEmpty());

        Tick();
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.text)});
        // The raw logged line carries a "> " prefix that Texts does not include.
        EXPECT_TRUE(LogLines().at(0).startsWith(QStringLiteral("> ")));
        EXPECT_EQ(s.SlotBusy, 0);
        EXPECT_EQ(s.SlotOperation, opIdle);
        EXPECT_EQ(s.SlotTimeout, 0);
        EXPECT_EQ(s.SlotConnected, 1);
        EXPECT_EQ(Gauge(c.slot)->ForeColor(), kRed);
        EXPECT_EQ(Gauge(c.slot)->Progress(), 64);

        // Once stopped, the slot is counted no more.
        Tick(5);
        EXPECT_EQ(Texts().size(), 1);
        EXPECT_EQ(s.SlotTimeout, 0);
    }
}

// The slot ends on the very next tick and logs the chip line for slot number 3.
TEST_F(SlotOpsTest, BusySlotWithNoTicksLeftTimesOutAtOnce) {
    // Counting 0 down would leave the slot busy for another 65535 ticks.
    SlotState[2].SlotOperation = opVerify;
    SlotState[2].SlotBusy = 1;
    SlotState[2].SlotTimeout = 0;
    Tick();
    EXPECT_EQ(SlotState[2].SlotBusy, 0);
    EXPECT_EQ(SlotState[2].SlotOperation, opIdle);
    EXPECT_EQ(SlotState[2].SlotTimeout, 0);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("芯片 3 ：操作超时！")});
}

// StopOperationSlot ends like a time-out: the slot goes idle and the gauge is filled to 30 and
// coloured by failed. Unlike the tick's expiry, it leaves SlotTimeout at whatever value it holds.
TEST_F(SlotOpsTest, StopOperationSlotLeavesTheTimeOut) {
    for (bool failed : {true, false}) {
        SlotState[3].SlotOperation = opProgram;
        StartSlotOperation(0, 30, 3);
        SlotState[3].SlotTimeout = 77;
        StopOperationSlot(failed, 3);
        EXPECT_EQ(SlotState[3].SlotBusy, 0);
        EXPECT_EQ(SlotState[3].SlotOperation, opIdle);
        EXPECT_EQ(SlotState[3].SlotTimeout, 77);
        EXPECT_EQ(Gauge(3)->ForeColor(), failed ? kRed : kBlue);
        EXPECT_EQ(Gauge(3)->Progress(), 30);
    }
}

// Driven by the main window's own timer: five ticks of 10 ms expire well inside the 3000 ms wait.
TEST_F(SlotOpsTest, MainWindowTimerCountsTheTimeOut) {
    SlotState[1].SlotOperation = opErase;
    StartSlotOperation(5, 5, 1);
    // ASSERT, so that a slot that never stops ends the test before the log is checked.
    ASSERT_TRUE(WaitFor([] { return SlotState[1].SlotBusy == 0; }, 3000));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("芯片 2 ：操作超时！")});
    EXPECT_EQ(SlotState[1].SlotOperation, opIdle);
}
