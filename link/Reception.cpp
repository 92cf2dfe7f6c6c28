#include "link/Reception.h"

#include <QComboBox>
#include <algorithm>
#include <cstring>

#include "link/AnswerDispatch.h"
#include "link/DeviceSearch.h"
#include "link/FrameCodec.h"
#include "link/ResultMessages.h"
#include "link/SlotOperations.h"
#include "platform/Gauge.h"
#include "platform/SerialPort.h"
#include "target/MainFormApi.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint16_t kReceiveTimeout = 1000;  // 10 s of 10 ms ticks
const TFrameRoutes kFrameRoutes{HandleIdentifyAnswer, HandleAnswer};

static_assert(kSlotBufSize <= UINT16_MAX, "RxLen counts the receive buffer in 16 bits");

// Set while a slot's frames are being handed on. A handler that waits in a modal dialog
// lets further chunks of its slot arrive: they are only appended, and the waiting
// receive event cuts them once the handler returns, so the frame and packet buffers the
// handler works on stay untouched.
bool Cutting[kSlotCount] = {};

class TCuttingGuard {
  public:
    explicit TCuttingGuard(int slot) : slot_(slot) { Cutting[slot_] = true; }
    ~TCuttingGuard() { Cutting[slot_] = false; }
    TCuttingGuard(const TCuttingGuard&) = delete;
    TCuttingGuard& operator=(const TCuttingGuard&) = delete;

  private:
    int slot_;
};

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSlotCount;
}

// Drops the first count held bytes, moving the rest to the front.
void DropFront(int slot, uint16_t count) {
    TSlotState& s = SlotState[slot];
    uint8_t* rx = SlotBuffers[slot].RxBuf.data();
    count = std::min(count, s.RxLen);
    std::memmove(rx, rx + count, s.RxLen - count);
    s.RxLen = static_cast<uint16_t>(s.RxLen - count);
}

// Appends a chunk; what would not fit pushes the oldest bytes out.
void AppendChunk(int slot, const uint8_t* buffer, uint16_t length) {
    TSlotState& s = SlotState[slot];
    s.RxLen = std::min<uint16_t>(s.RxLen, kSlotBufSize);
    if (length >= kSlotBufSize) {
        buffer += length - kSlotBufSize;
        length = kSlotBufSize;
        s.RxLen = 0;
    } else if (s.RxLen + length > kSlotBufSize) {
        DropFront(slot, static_cast<uint16_t>(s.RxLen + length - kSlotBufSize));
    }
    std::memcpy(SlotBuffers[slot].RxBuf.data() + s.RxLen, buffer, length);
    s.RxLen = static_cast<uint16_t>(s.RxLen + length);
}

// Cuts and hands on every complete frame held. Each frame's bytes (and the gap before
// it) leave the buffer before its handler runs, so whatever the handler or the events it
// lets run do to the buffer (appending, emptying) is seen by the next turn of the loop.
void CutFrames(int slot, const TFrameRoutes& routes) {
    TSlotState& s = SlotState[slot];
    TSlotBuffers& b = SlotBuffers[slot];
    for (;;) {
        uint16_t pos = 0;
        uint16_t frameLen = 0;
        if (!ExtractFrame(b.RxBuf.data(), s.RxLen, pos, b.FrameBuf.data(), b.FrameBuf.size(),
                          frameLen)) {
            return;
        }
        DropFront(slot, pos);
        const auto route = s.SlotConnected == 0 ? routes.Identify : routes.Answer;
        if (route) route(frameLen, static_cast<uint8_t>(slot));
    }
}

}  // namespace

bool ExtractFrame(const uint8_t* Rx, uint16_t RxLen, uint16_t& Pos, uint8_t* Frame,
                  uint32_t FrameCapacity, uint16_t& FrameLen) {
    FrameLen = 0;
    if (FrameCapacity == 0) return false;
    bool started = false;
    while (Pos < RxLen && !started) {
        if (Rx[Pos++] != kFrameDelimiter) continue;
        Frame[0] = kFrameDelimiter;
        FrameLen = 1;
        // Of two delimiters in a row the second starts the frame.
        started = Pos >= RxLen || Rx[Pos] != kFrameDelimiter;
        if (!started) FrameLen = 0;
    }
    while (Pos < RxLen) {
        if (FrameLen >= FrameCapacity) return false;
        const uint8_t b = Rx[Pos++];
        Frame[FrameLen++] = b;
        if (b == kFrameDelimiter) return true;
    }
    return false;
}

void ReceiveSlotChunk(int Slot, const uint8_t* Buffer, uint16_t BufferLength,
                      const TFrameRoutes& Routes) {
    if (!ValidSlot(Slot)) return;
    SlotState[Slot].SlotTimeout = kReceiveTimeout;
    AppendChunk(Slot, Buffer, BufferLength);
    if (Cutting[Slot]) return;
    TCuttingGuard guard(Slot);
    CutFrames(Slot, Routes);
}

void SlotReceiveData(int Slot, const uint8_t* Buffer, uint16_t BufferLength) {
    ReceiveSlotChunk(Slot, Buffer, BufferLength, kFrameRoutes);
}

// The bytes held may hold the broken answer that the operation waits for: the operation
// ends as failed, so that a late answer finds no operation to go on with.
void SlotReceiveError(int Slot, uint32_t) {
    if (!ValidSlot(Slot)) return;
    const auto slot = static_cast<uint8_t>(Slot);
    SlotState[Slot].RxLen = 0;
    AddSlotInfo(QStringLiteral("Line error! %1.").arg(ProgrammerAndPort(slot)), slot);
    if (SlotState[Slot].SlotBusy) ShowResult(ResCommError, slot);
}

// The programmer has gone with its port. Its line is the failure of an operation that ran
// on it: the operation ends now, so that no time-out reports it a second time, and the
// bytes held from the programmer are dropped, so that none reach the identification.
void SlotRequestHangup(int Slot) {
    if (!ValidSlot(Slot)) return;
    const auto slot = static_cast<uint8_t>(Slot);
    TSlotState& s = SlotState[Slot];
    if (s.SlotComm) s.SlotComm->ClosePort();
    s.RxLen = 0;
    ForgetProgrammer(QStringLiteral("Port hung up!"), slot);
    // The red gauge of an operation ended here stays in sight, as a failed upgrade
    // leaves it; an idle programmer's gauge is greyed.
    if (s.SlotBusy) {
        EndSlotOperation(1, slot);
    } else if (s.SlotGauge) {
        s.SlotGauge->setEnabled(false);
    }
    QComboBox* list = AppContext.TavrinKVQxFRM ? AppContext.TavrinKVQxFRM->PortList() : nullptr;
    if (!list) return;
    if (list->count() > Slot) list->removeItem(Slot);
    if (list->count() == 0) list->setEditText(QStringLiteral("请选择通讯口......"));
}
