// The capture tool's scripts: what the headless viewer is fed and which frames it keeps.
// The language, for those who write scripts, is docs/capture-script.md (installed beside
// the other docs, and in quorvel-capture(1)); a script that could not do what it says is
// refused before anything runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum CaptureEventKind : int32_t {
  captureButtonUp,  // ups sort before downs of the same frame
  captureKeyUp,
  captureMove,
  captureButtonDown,
  captureKeyDown,
  captureWheel,
  captureShot,
};

struct CaptureEvent {
  int64_t frame;
  int32_t kind;
  int32_t a;  // x, the virtual key, or the wheel's notches
  int32_t b;  // y
  std::string path;
  int32_t line = 0;  // the script line it comes from
};

struct CaptureScript {
  uint32_t fps = 60;
  int answer = 0;
  int32_t formatIndex = 0;  // into pixelFormats
  std::vector<CaptureEvent> events;  // sorted by frame, then kind
  int64_t endFrame = -1;   // the last pass; -1: the last frame the script names
  std::string audioPath;   // empty: no sound is written
  int32_t audioLine = 0;
};

// What is wrong with a line of a script.
struct ScriptProblem {
  int32_t line;
  std::string what;
};

// Reads the whole script; false when anything is wrong, with every problem in problems,
// in the order of their lines.
bool parseCaptureScript(const std::string& text, CaptureScript& script, std::vector<ScriptProblem>& problems);

// The number of the first pass the viewer does not present: the end's pass + 1, or the
// frame of the first Escape the script presses, which ends the viewer before it draws.
int64_t captureStopFrame(const CaptureScript& script);

// Sound frames the device is moved through by the time the run stops (the most that
// can be recorded: less while the music is switched off).
uint64_t captureAudioFrames(const CaptureScript& script);

// The virtual key of a key name (Escape, Home, End, Up, Down, Space, Return, PageUp,
// PageDown, the keypad's KP_Home, KP_End, KP_Up, KP_Down, KP_PageUp, KP_PageDown, F1..F11),
// or -1.
int32_t captureKeyCode(const std::string& name);
