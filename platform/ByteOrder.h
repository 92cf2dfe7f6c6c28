#pragma once
// Little-endian words in byte buffers: the byte order of the serial link, the project file
// and the firmware file.
#include <cstdint>

inline void Put16(uint8_t* p, uint32_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(uint8_t* p, uint32_t at, uint32_t v) {
    Put16(p, at, static_cast<uint16_t>(v));
    Put16(p, at + 2, static_cast<uint16_t>(v >> 16));
}

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Get32(const uint8_t* p) {
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}
