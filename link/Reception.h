#pragma once
// Reception of the four slots: received chunks, line errors, hang-ups, and the frame
// cutter that takes complete frames out of a slot's receive buffer.
#include <cstdint>

// Receive, line error and hang-up events of slot 0..3 (SPComm1..SPComm4).
void SlotReceiveData(int Slot, const uint8_t* Buffer, uint16_t BufferLength);
void SlotReceiveError(int Slot, uint32_t EventMask);
void SlotRequestHangup(int Slot);

// The frame cutter. From Pos in Rx[0..RxLen-1] it hunts for a start delimiter (of two
// delimiters in a row the second one starts) and copies up to and including the end
// delimiter into Frame. Gives true with FrameLen bytes in Frame and Pos just past the end
// delimiter; false when the held bytes run out first (or the frame would not fit
// FrameCapacity). Never reads past RxLen nor writes past FrameCapacity.
bool ExtractFrame(const uint8_t* Rx, uint16_t RxLen, uint16_t& Pos, uint8_t* Frame,
                  uint32_t FrameCapacity, uint16_t& FrameLen);

// Where the frames of a slot go: Identify while SlotConnected is 0, else Answer. Both
// take the frame from the slot's FrameBuf.
struct TFrameRoutes {
    void (*Identify)(uint16_t FrameLen, uint8_t Slot);
    void (*Answer)(uint16_t FrameLen, uint8_t Slot);
};

// The receive event with the routes given: re-arms the time-out, appends the chunk
// (dropping the oldest bytes when the buffer would overflow) and hands on every complete
// frame. SlotReceiveData is this with HandleIdentifyAnswer and HandleAnswer.
void ReceiveSlotChunk(int Slot, const uint8_t* Buffer, uint16_t BufferLength,
                      const TFrameRoutes& Routes);
