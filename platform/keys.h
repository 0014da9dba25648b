// Virtual-key codes: the names the backends give the keys in their key messages and the
// viewer polls through the display's keyState.
#pragma once
#include <cstdint>

// Virtual-key codes of the keys the viewer polls.
constexpr int32_t vkEscape = 27;
constexpr int32_t vkEnd = 35;
constexpr int32_t vkHome = 36;
constexpr int32_t vkUp = 38;
constexpr int32_t vkDown = 40;
constexpr int32_t vkF1 = 112;  // F1..F12 are 112..123
constexpr int32_t vkF10 = 121;
constexpr int32_t vkF11 = 122;
constexpr int32_t keyCodeCount = 256;

// Keys added to the viewer's own (Escape, Home, End, the arrows, F1..F11) because readers
// reach for them: Return and Space skip the cover, Space and Page Down page down, Page Up
// pages up, and the keypad's keys (codes of their own, whatever the Num Lock says) act as
// their main-key twins, so that a keyboard used from its keypad works the same.
constexpr int32_t vkReturn = 13;
constexpr int32_t vkSpace = 32;
constexpr int32_t vkPageUp = 33;
constexpr int32_t vkPageDown = 34;
constexpr int32_t vkKeypadEnd = 97;       // keypad 1
constexpr int32_t vkKeypadDown = 98;      // keypad 2
constexpr int32_t vkKeypadPageDown = 99;  // keypad 3
constexpr int32_t vkKeypadHome = 103;     // keypad 7
constexpr int32_t vkKeypadUp = 104;       // keypad 8
constexpr int32_t vkKeypadPageUp = 105;   // keypad 9

// The bits of a key state.
constexpr uint16_t keyDownNow = 0x8000;
constexpr uint16_t keyPressedSinceQuery = 0x0001;
