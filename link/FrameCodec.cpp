/*
 * Frames packets for the serial link and unpacks received ones. EncodeFrame wraps a packet in 0xC0
 * delimiters, writes 0xC0 and 0xDB as two-byte escape pairs and appends the 0xFF trailer.
 * DecodeFrame reverses this from the first delimiter it finds. CheckAnswerPacket then tests a
 * decoded answer's check word and picks out its result code.
 */
#include "link/FrameCodec.h"

#include "target/ObjectFiles.h"

uint16_t EncodeFrame(const uint8_t* Packet, uint8_t* Frame, uint16_t Count) {
    if (Count > kMaxFramedPacket) return 0;
    uint32_t n = 0;
    Frame[n++] = kFrameDelimiter;
    for (uint16_t i = 0; i < Count; ++i) {
        const uint8_t b = Packet[i];
        if (b == kFrameDelimiter) {
            Frame[n++] = kFrameEscape;
            Frame[n++] = kEscapedDelimiter;
        } else if (b == kFrameEscape) {
            Frame[n++] = kFrameEscape;
            Frame[n++] = kEscapedEscape;
        } else {
            Frame[n++] = b;
        }
    }
    Frame[n++] = kFrameDelimiter;
    for (int i = 0; i < kFrameTrailerLength; ++i) Frame[n++] = 0xFF;
    return static_cast<uint16_t>(n);
}

uint8_t DecodeFrame(const uint8_t* Raw, uint16_t RawCount, uint8_t* Packet, uint16_t& PacketLen) {
    uint32_t i = 0;
    while (i < RawCount && Raw[i] != kFrameDelimiter) ++i;
    if (i >= RawCount) return ResFrameIncomplete;
    ++i;
    // A second delimiter right after the first is skipped, so one frame's closing 0xC0 followed by
    // the next frame's opening 0xC0 does not end an empty packet.
    if (i < RawCount && Raw[i] == kFrameDelimiter) ++i;

    uint32_t n = 0;
    bool escape = false;
    for (; i < RawCount; ++i) {
        const uint8_t b = Raw[i];
        if (b == kFrameDelimiter) {
            PacketLen = static_cast<uint16_t>(n);
            // Packets under 8 bytes cannot hold the header whose bytes 6 and 7 CheckAnswerPacket
            // reads, so they count as bad frames.
            return n < 8 ? ResBadFrame : ResOk;
        }
        if (escape) {
            if (b == kEscapedDelimiter) {
                Packet[n++] = kFrameDelimiter;
            } else if (b == kEscapedEscape) {
                Packet[n++] = kFrameEscape;
            } else {
                // Only 0xDC and 0xDD may follow an escape byte; any other byte spoils the whole
                // frame.
                PacketLen = 0;
                return ResBadFrame;
            }
            escape = false;
        } else if (b == kFrameEscape) {
            escape = true;
        } else {
            Packet[n++] = b;
        }
    }
    return ResFrameIncomplete;
}

bool AnswerCheckWordOk(const uint8_t* Packet, uint16_t Count) {
    const uint16_t c = CalcCrc16(Packet, 0, static_cast<uint32_t>(Count) - 3);
    // The check word is stored low byte first in the packet's last two bytes.
    const uint16_t w = static_cast<uint16_t>(Packet[Count - 2] | (Packet[Count - 1] << 8));
    return w == c;
}

uint8_t CheckAnswerPacket(const uint8_t* Packet, uint16_t Count) {
    if (Count < 8) return ResBadFrame;
    if (!AnswerCheckWordOk(Packet, Count)) return ResBadCheck;
    const uint16_t payloadLength = static_cast<uint16_t>(Packet[6] | (Packet[7] << 8));
    // A payload length over 2 means the answer carries data and gives ResOk. A shorter payload is
    // a status whose code sits at byte 8.
    if (payloadLength > 2) return ResOk;
    // The result code is byte 8; an 8-byte answer ends before it.
    if (Count <= 8) return ResBadFrame;
    return Packet[8];
}
