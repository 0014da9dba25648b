// Parsing of capture scripts; everything is checked before anything runs. A new key is a
// row of keyNames; a new action of `at` is a row of actions with its parse function.
#include "apps/quorvel-capture/capture_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "display/convert.h"
#include "platform/audio.h"
#include "platform/headless/audio_control.h"
#include "platform/keys.h"

namespace {

// Turns a script's text into events sorted by frame, or into problems sorted by line.
// parseCaptureScript splits each line into words, handles the settings itself and hands an `at`
// line to the parse function of its action, which works through a LineContext. Once all lines are
// read it settles the end frame, sorts the events and only then checks the script as a whole,
// because those checks look for the first Escape, move or click in playing order. captureStopFrame
// and captureAudioFrames rely on the same state: endFrame set and events sorted.
constexpr int64_t maxFrame = 100000000;  // about 19 days at 60 frames per second

bool number(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  // strtoll would return 0 for an empty word and leave end on its terminator, which the test below
  // would take for a number.
  if (word.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 10);
  // The whole word has to be used up: 12x leaves end on the x and is refused. A number too big for
  // long long comes back as the type's limit, which lies outside the ranges asked for here.
  if (*end != 0 || v < low || v > high) return false;
  value = v;
  return true;
}

struct KeyName {
  const char* name;
  int32_t virtualKey;
};

// F1..F11 are read as a number after the F.
constexpr KeyName keyNames[] = {
    {"Escape", vkEscape},     {"Home", vkHome},         {"End", vkEnd},
    {"Up", vkUp},             {"Down", vkDown},         {"Space", vkSpace},
    {"Return", vkReturn},     {"PageUp", vkPageUp},     {"PageDown", vkPageDown},
    {"KP_Home", vkKeypadHome}, {"KP_End", vkKeypadEnd}, {"KP_Up", vkKeypadUp},
    {"KP_Down", vkKeypadDown}, {"KP_PageUp", vkKeypadPageUp}, {"KP_PageDown", vkKeypadPageDown},
};
// Both the range captureKeyCode accepts and the list keyList prints follow this value.
constexpr int64_t lastFunctionKey = 11;

std::string keyList() {
  std::string list;
  for (const KeyName& k : keyNames) list += std::string(k.name) + ", ";
  return list + "F1 to F" + std::to_string(lastFunctionKey);
}

// What the line being read is building.
struct LineContext {
  CaptureScript& script;
  const std::vector<std::string>& words;  // words[0] is "at", words[1] the frame
  int64_t frame;
  int32_t line;
  int64_t& lastFrame;  // the last frame an event of the script touches
  std::string& error;  // what is wrong, without the line number
};

void addEvent(LineContext& c, int64_t frame, int32_t kind, int32_t a = 0, int32_t b = 0, const std::string& path = {}) {
  c.script.events.push_back({frame, kind, a, b, path, c.line});
  // Follows the event's own frame, not the line's: a click of 5 frames at frame 10 raises it to
  // 15, so a script without an end still runs to the release.
  c.lastFrame = std::max(c.lastFrame, frame);
}

bool parseMove(LineContext& c) {
  int64_t x = 0, y = 0;
  if (c.words.size() != 5 || !number(c.words[3], 0, 65535, x) || !number(c.words[4], 0, 65535, y)) {
    c.error = "move takes x and y";
    return false;
  }
  addEvent(c, c.frame, captureMove, int32_t(x), int32_t(y));
  return true;
}

bool parseClick(LineContext& c) {
  int64_t length = 0;
  // At least one frame, so the release never shares a frame with its own press; it would sort
  // before it there.
  if (c.words.size() != 4 || !number(c.words[3], 1, maxFrame, length)) {
    c.error = "click takes a number of frames";
    return false;
  }
  addEvent(c, c.frame, captureButtonDown);
  addEvent(c, c.frame + length, captureButtonUp);
  return true;
}

bool parseKey(LineContext& c, bool hold) {
  // The count is checked first, so that words[3], and words[4] for a hold, can be read below.
  if (c.words.size() != (hold ? 5u : 4u)) {
    c.error = hold ? "hold takes a key and a number of frames" : "press takes a key";
    return false;
  }
  int32_t key = captureKeyCode(c.words[3]);
  if (key < 0) {
    c.error = "unknown key " + c.words[3] + " (" + keyList() + ")";
    return false;
  }
  // A press is a hold of one frame: pressed at frame 10, the key goes up at 11.
  int64_t length = 1;
  if (hold && !number(c.words[4], 1, maxFrame, length)) {
    c.error = "hold takes a number of frames";
    return false;
  }
  addEvent(c, c.frame, captureKeyDown, key);
  addEvent(c, c.frame + length, captureKeyUp, key);
  return true;
}

bool parsePress(LineContext& c) { return parseKey(c, false); }
bool parseHold(LineContext& c) { return parseKey(c, true); }

bool parseWheel(LineContext& c) {
  int64_t notches = 0;
  if (c.words.size() != 4 || !number(c.words[3], -1000, 1000, notches) || notches == 0) {
    c.error = "wheel takes a number of notches, -1000 to 1000 and not 0 (positive: down the page)";
    return false;
  }
  addEvent(c, c.frame, captureWheel, int32_t(notches));
  return true;
}

bool parseShot(LineContext& c) {
  if (c.words.size() != 4) {
    c.error = "shot takes a file name";
    return false;
  }
  addEvent(c, c.frame, captureShot, 0, 0, c.words[3]);
  return true;
}

bool parseEnd(LineContext& c) {
  if (c.words.size() != 3) {
    c.error = "end takes nothing more";
    return false;
  }
  // Adds no event. A later end line replaces an earlier one, here and in endLine.
  c.script.endFrame = c.frame;
  return true;
}

struct Action {
  const char* name;
  bool (*parse)(LineContext& c);
};

constexpr Action actions[] = {
    {"move", parseMove}, {"click", parseClick}, {"press", parsePress},
    {"hold", parseHold}, {"wheel", parseWheel}, {"shot", parseShot}, {"end", parseEnd},
};

// "h:mm:ss" of a number of sound frames, rounded up or down to the second.
std::string duration(uint64_t frames, bool up) {
  // The caller rounds the length asked for up and the limit down, so a length just over the limit
  // is not printed as equal to it. 3725 seconds come out as 1:02:05.
  uint64_t s = (frames + (up ? audioFramesPerSecond - 1 : 0)) / audioFramesPerSecond;
  char text[40];
  std::snprintf(text, sizeof text, "%llu:%02u:%02u", (unsigned long long)(s / 3600), unsigned(s / 60 % 60),
                unsigned(s % 60));
  return text;
}

const CaptureEvent* firstEscape(const CaptureScript& script) {
  // The first match is the earliest Escape only once the events are sorted. The pointer returned
  // leads into script.events and lasts until that vector changes.
  for (const CaptureEvent& e : script.events)
    if (e.kind == captureKeyDown && e.a == vkEscape) return &e;
  return nullptr;
}

}  // namespace

int32_t captureKeyCode(const std::string& name) {
  for (const KeyName& k : keyNames)
    if (name == k.name) return k.virtualKey;
  int64_t n = 0;
  // Counts on from vkF1, so F5 is vkF1 + 4; the function keys' codes must be consecutive.
  if (name.size() >= 2 && name[0] == 'F' && number(name.substr(1), 1, lastFunctionKey, n)) return vkF1 + int32_t(n) - 1;
  return -1;
}

int64_t captureStopFrame(const CaptureScript& script) {
  int64_t stop = script.endFrame + 1;
  const CaptureEvent* escape = firstEscape(script);
  // With endFrame 100 the stop is 101; an Escape at 40 makes it 40, and one at 101 or later
  // changes nothing.
  return escape && escape->frame < stop ? escape->frame : stop;
}

uint64_t captureAudioFrames(const CaptureScript& script) {
  // Multiplying before dividing keeps parts of a second: a stop at 90 with 60 frames per second
  // gives one and a half seconds of sound. The parser keeps fps at 1 or more, so the divisor is
  // not 0.
  return uint64_t(captureStopFrame(script)) * audioFramesPerSecond / script.fps;
}

bool parseCaptureScript(const std::string& text, CaptureScript& script, std::vector<ScriptProblem>& problems) {
  script = CaptureScript{};
  problems.clear();
  std::istringstream lines(text);
  std::string line;
  int32_t lineNumber = 0;
  int64_t lastFrame = 0;
  int32_t endLine = 0;
  auto problem = [&](int32_t at, const std::string& what) { problems.push_back({at, what}); };
  // A line that is wrong is told and left out; the lines after it are read all the same.
  while (std::getline(lines, line)) {
    ++lineNumber;
    size_t hash = line.find('#');
    // Cut before the words are split, so a # starts a comment even inside a word, and a file name
    // cannot hold one.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    // Splitting at white space also drops the carriage return of a CRLF line end. There is no
    // quoting, so a file name cannot hold a space.
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    int64_t v = 0;
    if (w[0] == "fps") {
      if (w.size() != 2 || !number(w[1], 1, 1000, v))
        problem(lineNumber, "fps takes a frame rate from 1 to 1000");
      else
        script.fps = uint32_t(v);
    } else if (w[0] == "answer") {
      if (w.size() != 2 || (w[1] != "yes" && w[1] != "no"))
        problem(lineNumber, "answer takes yes or no");
      else
        script.answer = w[1] == "yes";
    } else if (w[0] == "format") {
      int32_t found = -1;
      // A wrong number of words leaves found at -1 as well, so both mistakes get the same message.
      for (int32_t i = 0; i < pixelFormatCount; ++i)
        if (w.size() == 2 && w[1] == pixelFormats[i].name) found = i;
      if (found < 0)
        problem(lineNumber, "format takes one of xrgb8888 xbgr8888 bgr24 rgb24 rgb565 bgr565 rgb555 bgr555");
      else
        script.formatIndex = found;
    } else if (w[0] == "audio") {
      if (w.size() != 2) {
        problem(lineNumber, "audio takes a file name");
      } else {
        script.audioPath = w[1];
        script.audioLine = lineNumber;
      }
    } else if (w[0] == "at") {
      int64_t frame = 0;
      if (w.size() < 3 || !number(w[1], 0, maxFrame, frame)) {
        problem(lineNumber, "at takes a frame number and an action");
        continue;
      }
      const Action* action = nullptr;
      for (const Action& a : actions)
        if (w[2] == a.name) action = &a;
      if (!action) {
        problem(lineNumber, "unknown action " + w[2]);
        continue;
      }
      std::string what;
      // The action raises this copy, and lastFrame takes it over only if the line parses; a
      // refused line does not move the end of the script.
      int64_t touched = std::max(lastFrame, frame);
      LineContext context{script, w, frame, lineNumber, touched, what};
      if (!action->parse(context)) {
        problem(lineNumber, what);
        continue;
      }
      lastFrame = touched;
      if (w[2] == "end") endLine = lineNumber;
    } else {
      problem(lineNumber, "unknown instruction " + w[0]);
    }
  }
  // No end line was read. A script without any `at` line ends at frame 0.
  if (script.endFrame < 0) script.endFrame = lastFrame;
  // Within a frame the order of the enum decides: input comes before shots, and a click ending at
  // 15 is released before another starting at 15 goes down. Being stable, the sort leaves events
  // equal in both in the order of their lines.
  std::stable_sort(script.events.begin(), script.events.end(), [](const CaptureEvent& a, const CaptureEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.kind < b.kind;
  });

  // What the script asks for but the run could not give.
  const CaptureEvent* escape = firstEscape(script);
  for (const CaptureEvent& e : script.events) {
    bool afterEnd = e.frame > script.endFrame;
    // Escape's own frame counts too, since the viewer ends before drawing it.
    bool afterEscape = escape && e.frame >= escape->frame;
    if (e.kind != captureShot || !(afterEnd || afterEscape)) continue;
    std::string shot = "shot at frame " + std::to_string(e.frame) + " is never shown: ";
    // An Escape past the end is not what stops the run, so the end is named instead. That branch
    // needs a shot beyond endFrame, which only an end line can bring about, so endLine is set
    // there.
    if (escape && escape->frame <= script.endFrame)
      problem(e.line, shot + "Escape at frame " + std::to_string(escape->frame) + " (line " +
                          std::to_string(escape->line) + ") ends the viewer first");
    else
      problem(e.line, shot + "the script ends at frame " + std::to_string(script.endFrame) + " (line " +
                          std::to_string(endLine) + ")");
  }
  // The pointer starts at (0, 0), on the close box: a click there ends the viewer.
  for (const CaptureEvent& e : script.events) {
    // Moves sort before button downs, so a move in the click's own frame is enough.
    if (e.kind == captureMove) break;
    if (e.kind == captureButtonDown) {
      problem(e.line, "click at frame " + std::to_string(e.frame) +
                          " comes before any move: the pointer is still at (0, 0), on the close box, which "
                          "ends the viewer; move it first");
      // Only the first such click is told, as the viewer would not get to the others.
      break;
    }
  }
  if (!script.audioPath.empty()) {
    uint64_t frames = captureAudioFrames(script);
    uint64_t most = headlessWavMaxDataBytes / audioBytesPerFrame;
    if (frames > most)
      problem(script.audioLine, "audio would record " + duration(frames, true) +
                                    " of sound, more than a WAV file holds (" + duration(most, false) + " at most)");
  }
  // The checks of the whole script add their problems after those of the reading, so the list is
  // put back in line order; problems of one line stay in the order found.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ScriptProblem& a, const ScriptProblem& b) { return a.line < b.line; });
  return problems.empty();
}
