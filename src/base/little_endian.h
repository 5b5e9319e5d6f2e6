#pragma once

#include <cstdint>

namespace ch {

// Every file layout of the game is little-endian; these read and write its fields from byte buffers.
inline uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t getS16(const uint8_t* p) {
    return static_cast<int16_t>(getU16(p));
}
inline uint32_t getU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline int32_t getS32(const uint8_t* p) {
    return static_cast<int32_t>(getU32(p));
}
inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putS16(uint8_t* p, int16_t v) {
    putU16(p, static_cast<uint16_t>(v));
}
inline void putU32(uint8_t* p, uint32_t v) {
    putU16(p, static_cast<uint16_t>(v));
    putU16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void putS32(uint8_t* p, int32_t v) {
    putU32(p, static_cast<uint32_t>(v));
}

}  // namespace ch
