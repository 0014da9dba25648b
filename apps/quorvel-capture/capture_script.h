// The capture tool's scripts: what the headless viewer is fed and which frames it keeps.
//
//   fps 60                # the clock advances 1/60 s per frame (the default)
//   answer no             # the answer to the question box (default no)
//   format rgb565         # the display's pixel format (default xrgb8888)
//   at 30 move 600 25     # the pointer moves to (600, 25)
//   at 40 click 3         # the left button is down for frames 40, 41 and 42
//   at 100 press F3       # the key is down at frame 100 and up at 101
//   at 100 hold Down 200  # the key is down from frame 100 for 200 frames
//   at 120 wheel 2        # the mouse wheel turns two notches down the page (-2: up)
//   at 700 shot page3.png # write the frame presented in pass 700
//   at 900 end            # leave the loop after pass 900
//   audio music.wav       # write what the sound device played
//
// A script that could not do what it says is refused before anything runs: a shot of a
// frame that is never shown (after the end, or after Escape has ended the viewer), a
// click before any move (the pointer starts on the close box), or a recording longer than
// a WAV file can hold.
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
