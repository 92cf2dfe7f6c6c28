// Reception of the slots: the frame cutter, chunks appended and cut into frames that go
// to the identification or the answer dispatch, line errors, hang-ups, receive handlers
// that wait in a modal dialog, and a bounded random-input run of the cutter.
#include <pty.h>
#include <unistd.h>

#include <QComboBox>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "link/FrameCodec.h"
#include "link/Reception.h"
#include "link/SlotOperations.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "platform/SerialPort.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- the cutter on its own --------------------------------------------------------------

struct Cut {
    bool found;
    uint16_t pos;
    Bytes frame;
};

Cut CutOnce(const Bytes& rx, uint16_t pos = 0, uint32_t capacity = kSlotBufSize) {
    Bytes frame(capacity, 0x5A);
    uint16_t len = 0xBEEF;
    const bool found =
        ExtractFrame(rx.data(), static_cast<uint16_t>(rx.size()), pos, frame.data(), capacity, len);
    frame.resize(found ? len : 0);
    return {found, pos, frame};
}

// ---- frames handed on, as the routes saw them -------------------------------------------

struct Handed {
    char route;  // 'I' identification, 'A' answer dispatch
    int slot;
    Bytes frame;
};

std::vector<Handed> handed;
// What the identification does with a frame: by default nothing.
bool identifyConnects = false;
// Run inside the answer route for the first frame handed on (a receive handler that
// waits in a modal dialog while further events run).
std::function<void()> duringFirstAnswer;

void Record(char route, uint16_t len, uint8_t slot) {
    const uint8_t* f = SlotBuffers[slot].FrameBuf.data();
    handed.push_back({route, slot, Bytes(f, f + len)});
}

void IdentifyRoute(uint16_t len, uint8_t slot) {
    Record('I', len, slot);
    if (identifyConnects) SlotState[slot].SlotConnected = 1;
}

void AnswerRoute(uint16_t len, uint8_t slot) {
    Record('A', len, slot);
    if (handed.size() == 1 && duringFirstAnswer) {
        auto nested = std::move(duringFirstAnswer);
        duringFirstAnswer = nullptr;
        nested();
    }
}

const TFrameRoutes kRoutes{IdentifyRoute, AnswerRoute};

void Feed(int slot, const Bytes& chunk) {
    ReceiveSlotChunk(slot, chunk.data(), static_cast<uint16_t>(chunk.size()), kRoutes);
}

Bytes Held(int slot) {
    const uint8_t* rx = SlotBuffers[slot].RxBuf.data();
    return Bytes(rx, rx + SlotState[slot].RxLen);
}

const Bytes kTrailer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kFrameA = {0xC0, 0x01, 0x02, 0xDB, 0xDC, 0x03, 0xC0};
const Bytes kFrameB = {0xC0, 0x11, 0x12, 0x13, 0xC0};
const Bytes kFrameC = {0xC0, 0x21, 0xDB, 0xDD, 0xC0};

class ReceptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedRecords(true);
        handed.clear();
        identifyConnects = false;
        duringFirstAnswer = nullptr;
    }
    void TearDown() override { ResetSharedRecords(true); }
};

}  // namespace

TEST(FrameCutter, Cases) {
    struct Case {
        const char* name;
        Bytes rx;
        uint16_t startPos;
        bool found;
        Bytes frame;
        uint16_t pos;  // after the call
    } cases[] = {
        {"plain frame", kFrameB, 0, true, kFrameB, 5},
        {"gap before", Concat({kTrailer, kFrameB}), 0, true, kFrameB, 10},
        {"from a position", Concat({kFrameA, kTrailer, kFrameB}), 7, true, kFrameB, 17},
        {"double start delimiter",
         {0xC0, 0xC0, 0x01, 0x02, 0xC0},
         0,
         true,
         {0xC0, 0x01, 0x02, 0xC0},
         5},
        {"triple start delimiter", {0xC0, 0xC0, 0xC0, 0x01, 0xC0}, 0, true, {0xC0, 0x01, 0xC0}, 5},
        {"escapes kept", kFrameA, 0, true, kFrameA, 7},
        {"ends after the start delimiter", Concat({kTrailer, {0xC0}}), 0, false, {}, 6},
        {"ends inside the frame", {0xC0, 0x01, 0x02}, 0, false, {}, 3},
        {"no delimiter", kTrailer, 0, false, {}, 5},
        {"nothing held", {}, 0, false, {}, 0},
        {"position at the end", kFrameB, 5, false, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cut cut = CutOnce(c.rx, c.startPos);
        EXPECT_EQ(cut.found, c.found);
        EXPECT_EQ(cut.frame, c.frame);
        EXPECT_EQ(cut.pos, c.pos);
    }
}

TEST(FrameCutter, NeverWritesPastTheFrameBuffer) {
    const Bytes rx = Concat({{0xC0}, Bytes(100, 0x33), {0xC0}});
    EXPECT_FALSE(CutOnce(rx, 0, 50).found);  // does not fit: not cut
    EXPECT_TRUE(CutOnce(rx, 0, 102).found);  // fits exactly
    EXPECT_FALSE(CutOnce(rx, 0, 0).found);
}

TEST_F(ReceptionTest, TwoFramesInOneChunkInTheirOrder) {
    Feed(0, Concat({kFrameA, kTrailer, kFrameB, kTrailer}));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].frame, kFrameA);
    EXPECT_EQ(handed[1].frame, kFrameB);
    EXPECT_EQ(handed[0].route, 'I');
    EXPECT_EQ(handed[1].slot, 0);
    // The trailer behind the last frame waits for the next chunk.
    EXPECT_EQ(Held(0), kTrailer);
}

TEST_F(ReceptionTest, FrameSplitOverChunks) {
    const Bytes frame = Concat({{0xC0}, Bytes(300, 0x44), {0xDB, 0xDD, 0xC0}});
    Feed(1, Bytes(frame.begin(), frame.begin() + 1));
    Feed(1, Bytes(frame.begin() + 1, frame.begin() + 200));
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(Held(1), Bytes(frame.begin(), frame.begin() + 200));
    Feed(1, Concat({Bytes(frame.begin() + 200, frame.end()), {0xC0, 0x01}}));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, frame);
    EXPECT_EQ(handed[0].slot, 1);
    EXPECT_EQ(Held(1), (Bytes{0xC0, 0x01}));
}

TEST_F(ReceptionTest, NoiseIsPassedOverAndHeldUntilAFrameCompletes) {
    const Bytes noise(20, 0x7E);
    SlotState[2].RxLen = 0;
    Feed(2, noise);
    EXPECT_EQ(SlotState[2].RxLen, 20);
    Feed(2, noise);
    EXPECT_EQ(SlotState[2].RxLen, 40);
    EXPECT_TRUE(handed.empty());
    Feed(2, Concat({kTrailer, kFrameB}));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, kFrameB);
    EXPECT_EQ(SlotState[2].RxLen, 0);
}

TEST_F(ReceptionTest, DoubleDelimiterAcrossChunks) {
    // The first chunk ends with a start delimiter; the next begins with another.
    Feed(0, Concat({kFrameA, {0xC0}}));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(Held(0), (Bytes{0xC0}));
    Feed(0, {0xC0, 0x31, 0x32, 0xC0});
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].frame, (Bytes{0xC0, 0x31, 0x32, 0xC0}));
}

TEST_F(ReceptionTest, EveryChunkRearmsTheTimeOut) {
    for (uint8_t busy : {0, 1}) {
        SlotState[3].SlotBusy = busy;
        SlotState[3].SlotTimeout = 3;
        Feed(3, {0x55});
        EXPECT_EQ(SlotState[3].SlotTimeout, 1000);
        SlotState[3].SlotTimeout = 3;
        Feed(3, kFrameB);
        EXPECT_EQ(SlotState[3].SlotTimeout, 1000);
    }
}

TEST_F(ReceptionTest, RouteFollowsConnectedFrameByFrame) {
    // An identify answer that identifies the slot: the next frame of the same chunk goes
    // to the answer dispatch.
    identifyConnects = true;
    Feed(1, Concat({kFrameA, kFrameB, kTrailer, kFrameC}));
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0].route, 'I');
    EXPECT_EQ(handed[1].route, 'A');
    EXPECT_EQ(handed[2].route, 'A');
    EXPECT_EQ(handed[2].frame, kFrameC);

    // An identify answer that does not identify: everything stays with identification.
    handed.clear();
    identifyConnects = false;
    SlotState[2].SlotConnected = 0;
    Feed(2, Concat({kFrameA, kFrameB}));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].route, 'I');
}

TEST_F(ReceptionTest, SlotsAreKeptApart) {
    SlotState[0].SlotConnected = 1;
    Feed(0, Bytes(kFrameA.begin(), kFrameA.begin() + 3));
    Feed(3, kFrameB);
    Feed(0, Bytes(kFrameA.begin() + 3, kFrameA.end()));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].slot, 3);
    EXPECT_EQ(handed[0].route, 'I');
    EXPECT_EQ(handed[1].slot, 0);
    EXPECT_EQ(handed[1].route, 'A');
    EXPECT_EQ(handed[1].frame, kFrameA);
    EXPECT_EQ(SlotState[1].RxLen, 0);
    EXPECT_EQ(SlotState[1].SlotTimeout, 0);
}

TEST_F(ReceptionTest, LineErrorInMidFrame) {
    TSlotState& s = SlotState[1];
    s.SlotConnected = 1;
    s.SlotBusy = 1;
    s.SlotOperation = opProgram;
    s.SlotTimeout = 1000;
    Feed(1, {0xC0, 0x01, 0x02, 0x03});
    SlotReceiveError(1, 0x0008);
    // The operation ends as failed: a late answer finds none running.
    EXPECT_EQ(s.RxLen, 0);
    EXPECT_EQ(s.SlotBusy, 0);
    EXPECT_EQ(s.SlotOperation, opIdentified);
    EXPECT_EQ(s.SlotTimeout, 0);
    EXPECT_EQ(s.SlotConnected, 1);
    // The rest of the broken frame: bytes before its end delimiter are passed over and
    // that delimiter starts the next frame.
    Feed(1, {0x04, 0x05, 0xC0, 0x31, 0x32, 0xC0});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, (Bytes{0xC0, 0x31, 0x32, 0xC0}));
}

TEST_F(ReceptionTest, LargestAnswerAllEscapedArrivesWhole) {
    Bytes packet(4106, 0xC0);
    Bytes frame(2 * packet.size() + 7);
    frame.resize(EncodeFrame(packet.data(), frame.data(), static_cast<uint16_t>(packet.size())));
    ASSERT_EQ(frame.size(), 8219u);  // 8214 and the trailer
    SlotState[0].SlotConnected = 1;
    for (size_t at = 0; at < frame.size(); at += TComm::kMaxChunk) {
        const size_t n = std::min<size_t>(TComm::kMaxChunk, frame.size() - at);
        Feed(0, Bytes(frame.begin() + at, frame.begin() + at + n));
    }
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, Bytes(frame.begin(), frame.end() - 5));
    Bytes decoded(frame.size());
    uint16_t len = 0;
    ASSERT_EQ(DecodeFrame(handed[0].frame.data(), static_cast<uint16_t>(handed[0].frame.size()),
                          decoded.data(), len),
              ResOk);
    EXPECT_EQ(len, packet.size());
}

TEST_F(ReceptionTest, OverflowDropsTheOldestBytes) {
    // Nine chunks of 2048 bytes without a delimiter: 18432 bytes for a 16 KiB buffer.
    for (int i = 0; i < 9; ++i) Feed(2, Bytes(TComm::kMaxChunk, static_cast<uint8_t>(i + 1)));
    ASSERT_EQ(SlotState[2].RxLen, kSlotBufSize);
    const Bytes held = Held(2);
    EXPECT_EQ(held.front(), 2);  // the first chunk is gone
    EXPECT_EQ(held.back(), 9);
    // A frame after the overflow is still cut and the buffer empties behind it.
    Feed(2, kFrameB);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, kFrameB);
    EXPECT_EQ(SlotState[2].RxLen, 0);
}

TEST_F(ReceptionTest, OverflowKeepsTheNewestPartOfAFrame) {
    Feed(0, Bytes(kSlotBufSize - 3, 0x66));
    Feed(0, kFrameB);  // two bytes of noise go, the frame stays whole
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].frame, kFrameB);
}

TEST_F(ReceptionTest, ChunksDuringAWaitingHandlerAreCutAfterIt) {
    SlotState[0].SlotConnected = 1;
    Bytes frameSeenAfterWait;
    duringFirstAnswer = [&] {
        // A modal dialog's event loop delivers two more chunks of the same slot and one
        // of another slot.
        Feed(0, Concat({kTrailer, {0xC0, 0x41}}));
        Feed(0, {0x42, 0xC0});
        Feed(1, kFrameC);
        EXPECT_EQ(handed.size(), 2u);  // only slot 1's frame went on meanwhile
        const uint8_t* f = SlotBuffers[0].FrameBuf.data();
        frameSeenAfterWait.assign(f, f + kFrameA.size());
    };
    Feed(0, Concat({kFrameA, kFrameB}));
    EXPECT_EQ(frameSeenAfterWait, kFrameA);  // the waiting handler's frame stayed intact
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[1].slot, 1);
    EXPECT_EQ(handed[2].frame, kFrameB);
    EXPECT_EQ(handed[3].frame, (Bytes{0xC0, 0x41, 0x42, 0xC0}));
    EXPECT_EQ(handed[3].slot, 0);
    EXPECT_EQ(SlotState[0].RxLen, 0);
}

// What the slot still held from before the fault goes nowhere: neither on to the
// operation's handler nor, after a hang-up, to the identification.
TEST_F(ReceptionTest, LineErrorOrHangupWhileAHandlerWaitsDropsTheRest) {
    const struct {
        const char* what;
        void (*fault)();
    } cases[] = {{"line error", [] { SlotReceiveError(3, 0); }},
                 {"hang-up", [] { SlotRequestHangup(3); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handed.clear();
        SlotState[3].SlotConnected = 1;
        duringFirstAnswer = c.fault;
        Feed(3, Concat({kFrameA, kFrameB, {0xC0, 0x01}}));
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(SlotState[3].RxLen, 0);
    }
}

TEST_F(ReceptionTest, AFailingHandlerDoesNotBlockTheSlot) {
    SlotState[1].SlotConnected = 1;
    duringFirstAnswer = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(Feed(1, Concat({kFrameA, kFrameB})), std::runtime_error);
    // The failed frame is consumed; the next chunk cuts what was left and what is new.
    Feed(1, kFrameC);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[1].frame, kFrameB);
    EXPECT_EQ(handed[2].frame, kFrameC);
}

TEST_F(ReceptionTest, SlotOutsideTheFourIsIgnored) {
    for (int slot : {-1, 4, 5}) {
        Feed(slot, kFrameB);
        SlotReceiveError(slot, 0);
        SlotRequestHangup(slot);
    }
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(SlotState[4].RxLen, 0);
}

// A stream cut into frames gives the same frames however it is split into chunks, as
// long as it fits the buffer; each frame runs from one delimiter to the next with none
// inside. Every cut runs on exactly sized buffers so that a stray access shows.
TEST(FrameCutterRandom, ChunkingDoesNotChangeTheFrames) {
    std::mt19937 rng(7331);
    auto randomByte = [&] {
        const unsigned r = rng() % 8;
        return r == 0 ? uint8_t{0xC0} : r == 1 ? uint8_t{0xDB} : static_cast<uint8_t>(rng());
    };
    int framesSeen = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        Bytes stream(rng() % 400);
        for (auto& b : stream) b = randomByte();

        // Whole stream in one go, with the cutter on an exactly sized buffer.
        std::vector<Bytes> whole;
        {
            Bytes rx = stream;
            uint16_t pos = 0;
            for (;;) {
                const uint32_t capacity = static_cast<uint32_t>(rx.size()) + 1;
                std::unique_ptr<uint8_t[]> frame(new uint8_t[capacity]);
                uint16_t len = 0;
                if (!ExtractFrame(rx.data(), static_cast<uint16_t>(rx.size()), pos, frame.get(),
                                  capacity, len)) {
                    break;
                }
                ASSERT_GE(len, 3);
                ASSERT_EQ(frame[0], 0xC0);
                ASSERT_EQ(frame[len - 1], 0xC0);
                ASSERT_EQ(std::count(frame.get() + 1, frame.get() + len - 1, 0xC0), 0);
                whole.emplace_back(frame.get(), frame.get() + len);
            }
        }

        // The same stream in random chunks through a slot.
        ResetSharedRecords(true);
        handed.clear();
        for (size_t at = 0; at < stream.size();) {
            const size_t n = std::min<size_t>(1 + rng() % 40, stream.size() - at);
            Feed(iter % kSlotCount, Bytes(stream.begin() + at, stream.begin() + at + n));
            at += n;
        }
        ASSERT_EQ(handed.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(handed[i].frame, whole[i]);
        framesSeen += static_cast<int>(whole.size());
    }
    EXPECT_GT(framesSeen, 1000);
    ResetSharedRecords(true);
    handed.clear();
}

TEST(FrameCutterRandom, RandomInputsStayWithinTheBuffers) {
    std::mt19937 rng(99);
    for (int iter = 0; iter < 300000; ++iter) {
        const size_t rxLen = rng() % 64;
        std::unique_ptr<uint8_t[]> rx(new uint8_t[std::max<size_t>(rxLen, 1)]);
        for (size_t i = 0; i < rxLen; ++i)
            rx[i] = (rng() % 4 == 0) ? 0xC0 : static_cast<uint8_t>(rng());
        const uint32_t capacity = rng() % 70;
        std::unique_ptr<uint8_t[]> frame(new uint8_t[std::max<uint32_t>(capacity, 1)]);
        uint16_t pos = static_cast<uint16_t>(rng() % (rxLen + 2));
        const uint16_t start = pos;
        uint16_t len = 0;
        const bool found =
            ExtractFrame(rx.get(), static_cast<uint16_t>(rxLen), pos, frame.get(), capacity, len);
        ASSERT_LE(len, capacity);
        if (found) {
            ASSERT_LE(pos, rxLen);
            ASSERT_GT(pos, start);
            ASSERT_EQ(frame[len - 1], 0xC0);
        }
    }
}

// ---- hang-up, with the main window's port list ---------------------------------------------

class HangupTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        for (int s = 0; s < kSlotCount; ++s) {
            SlotState[s].SlotComm = form->SPComms[s];
            SlotState[s].SlotGauge = form->Gauges[s];
        }
    }

    void SetList(const QStringList& entries) {
        form->ComboBoxCOM->clear();
        form->ComboBoxCOM->addItems(entries);
    }
    QStringList List() const {
        QStringList out;
        for (int i = 0; i < form->ComboBoxCOM->count(); ++i) out << form->ComboBoxCOM->itemText(i);
        return out;
    }
};

TEST_F(HangupTest, RemovesTheSlotsEntryFromThePortList) {
    struct Case {
        QStringList before;
        int slot;
        QStringList after;
    } cases[] = {
        {{"COM3", "COM4", "COM5"}, 1, {"COM3", "COM5"}},
        {{"COM3", "COM4", "COM5"}, 0, {"COM4", "COM5"}},
        {{"COM3", "COM4", "COM5"}, 3, {"COM3", "COM4", "COM5"}},
        {{"COM3"}, 1, {"COM3"}},
        {{"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"}, 3, {"ttyUSB0", "ttyUSB1", "ttyUSB2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.join(',').toStdString() + " slot " + std::to_string(c.slot));
        SetList(c.before);
        SlotRequestHangup(c.slot);
        EXPECT_EQ(List(), c.after);
        EXPECT_NE(form->ComboBoxCOM->currentText(), QStringLiteral("请选择通讯口......"));
    }
}

TEST_F(HangupTest, EmptiedListAsksForAPort) {
    SetList({QStringLiteral("ttyUSB0")});
    SlotRequestHangup(0);
    EXPECT_EQ(form->ComboBoxCOM->count(), 0);
    EXPECT_EQ(form->ComboBoxCOM->currentText(), QStringLiteral("请选择通讯口......"));
}

// A hang-up ends the operation of a programmer at work at once, as failed, with the
// hang-up's line as its one report and its gauge red and enabled, not drawn pale; an idle
// programmer is only forgotten, its gauge greyed. Either way a later tick reports nothing.
TEST_F(HangupTest, EndsTheOperationOfAProgrammerAtWork) {
    const struct {
        const char* what;
        uint8_t busy;
        uint8_t operationAfter;
        QColor colourAfter;
        bool gaugeEnabledAfter;
    } cases[] = {{"at work", 1, opIdentified, QColor(Qt::red), true},
                 {"idle", 0, opVerify, QColor(Qt::blue), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int master = -1, slave = -1;
        char name[128] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        form->SPComms[2]->CommName = QString::fromLatin1(name);
        form->SPComms[2]->OpenPort();
        ASSERT_NE(form->SPComms[2]->PortHandle(), 0u);
        form->InfoMemo->ClearLines();

        TSlotState& s = SlotState[2];
        s.SlotConnected = 1;
        s.SlotBusy = c.busy;
        s.SlotOperation = opVerify;
        s.SlotTimeout = 300;
        s.RxLen = 3;
        TGauge* gauge = form->Gauges[2];
        gauge->setEnabled(true);
        gauge->Restart(64, 10);
        SetList({"A", "B", "C", "D"});

        SlotRequestHangup(2);

        EXPECT_EQ(form->SPComms[2]->PortHandle(), 0u);
        EXPECT_EQ(s.SlotConnected, 0);
        EXPECT_EQ(s.SlotBusy, 0);
        EXPECT_EQ(s.SlotOperation, c.operationAfter);
        EXPECT_EQ(s.RxLen, 0);
        EXPECT_EQ(gauge->isEnabled(), c.gaugeEnabledAfter);
        EXPECT_EQ(gauge->ForeColor(), c.colourAfter);
        EXPECT_EQ(gauge->Progress(), c.busy ? 64 : 10);
        EXPECT_EQ(List(), (QStringList{"A", "B", "D"}));
        for (int i = 0; i < 1000; ++i) TickSlotTimeouts();
        EXPECT_EQ(LogTexts(),
                  QStringList{QStringLiteral("C3: Port hung up! Programmer 3 (%1) dropped.")
                                  .arg(QString::fromLatin1(name))});
        ::close(master);
        ::close(slave);
    }
}

// The main window's ports feed the slots: bytes of a pseudo-terminal reach slot 2's
// buffer, and closing its far end hangs the slot up.
TEST_F(HangupTest, PortEventsReachTheSlot) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    TComm* comm = form->SPComms[2];
    comm->CommName = QString::fromLatin1(name);
    comm->OpenPort();
    SlotState[2].SlotConnected = 1;
    form->Gauges[2]->setEnabled(true);
    SetList({"A", "B", "C"});

    const Bytes partial = {0xFF, 0xC0, 0x01, 0x02};
    ASSERT_EQ(::write(master, partial.data(), partial.size()), 4);
    ASSERT_TRUE(WaitFor([] { return SlotState[2].RxLen == 4; }));
    EXPECT_EQ(SlotState[2].SlotTimeout, 1000);
    const Bytes rest = {0x03, 0xC0};
    ASSERT_EQ(::write(master, rest.data(), rest.size()), 2);
    ASSERT_TRUE(WaitFor([] { return SlotState[2].RxLen == 0; }));  // the frame was cut

    ::close(master);
    ASSERT_TRUE(WaitFor([] { return SlotState[2].SlotConnected == 0; }));
    EXPECT_EQ(comm->PortHandle(), 0u);
    EXPECT_FALSE(form->Gauges[2]->isEnabled());
    EXPECT_EQ(List(), (QStringList{"A", "B"}));
    ProcessEvents(100);  // one hang-up only
    EXPECT_EQ(List(), (QStringList{"A", "B"}));
}
