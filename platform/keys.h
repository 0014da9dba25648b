// The asynchronous key state: per key a down flag and a pressed-since-last-query flag,
// fed by the backend's key events and read by the viewer. Main thread only.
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

constexpr uint16_t keyDownNow = 0x8000;
constexpr uint16_t keyPressedSinceQuery = 0x0001;

// Bit 15: the key is down now; bit 0: it went down since the previous query of that key.
// The query clears bit 0. Codes outside 0..255 give 0.
uint16_t keyState(int32_t virtualKey);

// Called by the backends as key events arrive (inside the message pump).
void keyEvent(int32_t virtualKey, bool down);
// Forgets every key (a backend that loses the keyboard, or a test between cases).
void resetKeys();
