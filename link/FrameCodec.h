#pragma once
// Frame codec and answer check of the serial link.
#include <cstdint>

#include "target/SharedRecords.h"

// ---- frames ---------------------------------------------------------------------------
constexpr uint8_t kFrameDelimiter = 0xC0;
constexpr uint8_t kFrameEscape = 0xDB;
constexpr uint8_t kEscapedDelimiter = 0xDC;
constexpr uint8_t kEscapedEscape = 0xDD;
constexpr int kFrameTrailerLength = 5;  // five 0xFF after every frame sent

// The three bytes of the identify request that the programmers echo in their answer.
constexpr uint8_t IdentifyMarker[3] = {0x4B, 0x56, 0x51};

// Result codes made by the codec and the answer check.
constexpr uint8_t ResOk = 0x00;
constexpr uint8_t ResFrameIncomplete = 0x20;
constexpr uint8_t ResBadCheck = 0x23;
constexpr uint8_t ResBadFrame = 0x2A;

// The longest packet whose frame fits a slot's TxEncBuf even when every byte is escaped.
constexpr uint16_t kMaxFramedPacket = (kSlotBufSize - 2 - kFrameTrailerLength) / 2;

// Writes the frame of Packet[0..Count-1] (delimiters, escapes, trailer) into Frame and
// returns its length. Frame must hold 2 * Count + 7 bytes. A packet longer than
// kMaxFramedPacket is refused: nothing is written and the length is 0.
uint16_t EncodeFrame(const uint8_t* Packet, uint8_t* Frame, uint16_t Count);

// Decodes the first frame found in Raw[0..RawCount-1] into Packet, which must hold
// RawCount bytes. Returns ResOk, ResFrameIncomplete (PacketLen untouched) or ResBadFrame.
uint8_t DecodeFrame(const uint8_t* Raw, uint16_t RawCount, uint8_t* Packet, uint16_t& PacketLen);

// Tests an answer's check word; the result code of the answer (Count >= 8). A status
// answer too short to hold its result code gives ResBadFrame.
uint8_t CheckAnswerPacket(const uint8_t* Packet, uint16_t Count);
// Whether the last two bytes of Packet[0..Count-1] (Count >= 8) are its check word. A
// wrong one gives ResBadCheck above, which a programmer's own status can also be.
bool AnswerCheckWordOk(const uint8_t* Packet, uint16_t Count);
