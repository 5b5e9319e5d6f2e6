#pragma once

#include <cstdint>

namespace ch {

// Virtual key numbers as the game's input code knows them: the classic Windows key numbering, so that
// the keyboard state stays a table of 256 bytes and demo-era code reads naturally.
namespace Key {
constexpr uint8_t LeftButton = 0x01;
constexpr uint8_t RightButton = 0x02;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Enter = 0x0D;
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Alt = 0x12;
constexpr uint8_t CapsLock = 0x14;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Space = 0x20;
constexpr uint8_t PageUp = 0x21;
constexpr uint8_t PageDown = 0x22;
constexpr uint8_t End = 0x23;
constexpr uint8_t Home = 0x24;
constexpr uint8_t Left = 0x25;
constexpr uint8_t Up = 0x26;
constexpr uint8_t Right = 0x27;
constexpr uint8_t Down = 0x28;
constexpr uint8_t PrintScreen = 0x2C;
constexpr uint8_t Digit0 = 0x30;   // '0'..'9' follow in order
constexpr uint8_t LetterA = 0x41;  // 'A'..'Z' follow in order
constexpr uint8_t NumpadAdd = 0x6B;
constexpr uint8_t NumpadSubtract = 0x6D;
constexpr uint8_t F1 = 0x70;
constexpr uint8_t F11 = 0x7A;
constexpr uint8_t F12 = 0x7B;
constexpr uint8_t EqualsPlus = 0xBB;
constexpr uint8_t Comma = 0xBC;
constexpr uint8_t Minus = 0xBD;
constexpr uint8_t Period = 0xBE;

constexpr uint8_t digit(int n) {
    return static_cast<uint8_t>(Digit0 + n);
}
constexpr uint8_t letter(char c) {
    return static_cast<uint8_t>(LetterA + (c - 'A'));
}
}  // namespace Key

}  // namespace ch
