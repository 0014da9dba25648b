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

// The bits of a key state.
constexpr uint16_t keyDownNow = 0x8000;
constexpr uint16_t keyPressedSinceQuery = 0x0001;
