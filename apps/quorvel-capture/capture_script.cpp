// Parsing of capture scripts; everything is checked before anything runs.
#include "apps/quorvel-capture/capture_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "display/convert.h"
#include "platform/keys.h"

namespace {

bool number(const std::string& word, int64_t low, int64_t high, int64_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (*end != 0 || v < low || v > high) return false;
  value = v;
  return true;
}

constexpr int64_t maxFrame = 100000000;  // about 19 days at 60 frames per second

}  // namespace

int32_t captureKeyCode(const std::string& name) {
  if (name == "Escape") return vkEscape;
  if (name == "Home") return vkHome;
  if (name == "End") return vkEnd;
  if (name == "Up") return vkUp;
  if (name == "Down") return vkDown;
  if (name.size() >= 2 && name[0] == 'F') {
    int64_t n = 0;
    if (number(name.substr(1), 1, 11, n)) return vkF1 + int32_t(n) - 1;
  }
  return -1;
}

bool parseCaptureScript(const std::string& text, CaptureScript& script, std::string& message) {
  script = CaptureScript{};
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  int64_t lastFrame = 0;
  auto error = [&](const std::string& what) {
    message = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    int64_t v = 0;
    if (w[0] == "fps") {
      if (w.size() != 2 || !number(w[1], 1, 1000, v)) return error("fps takes a frame rate from 1 to 1000");
      script.fps = uint32_t(v);
    } else if (w[0] == "answer") {
      if (w.size() != 2 || (w[1] != "yes" && w[1] != "no")) return error("answer takes yes or no");
      script.answer = w[1] == "yes";
    } else if (w[0] == "format") {
      int32_t found = -1;
      for (int32_t i = 0; i < pixelFormatCount; ++i)
        if (w.size() == 2 && w[1] == pixelFormats[i].name) found = i;
      if (found < 0) return error("format takes one of xrgb8888 xbgr8888 bgr24 rgb24 rgb565 bgr565 rgb555 bgr555");
      script.formatIndex = found;
    } else if (w[0] == "audio") {
      if (w.size() != 2) return error("audio takes a file name");
      script.audioPath = w[1];
    } else if (w[0] == "at") {
      int64_t frame = 0;
      if (w.size() < 3 || !number(w[1], 0, maxFrame, frame)) return error("at takes a frame number and an action");
      lastFrame = std::max(lastFrame, frame);
      const std::string& action = w[2];
      if (action == "move") {
        int64_t x = 0, y = 0;
        if (w.size() != 5 || !number(w[3], 0, 65535, x) || !number(w[4], 0, 65535, y))
          return error("move takes x and y");
        script.events.push_back({frame, captureMove, int32_t(x), int32_t(y), {}});
      } else if (action == "click") {
        if (w.size() != 4 || !number(w[3], 1, maxFrame, v)) return error("click takes a number of frames");
        script.events.push_back({frame, captureButtonDown, 0, 0, {}});
        script.events.push_back({frame + v, captureButtonUp, 0, 0, {}});
        lastFrame = std::max(lastFrame, frame + v);
      } else if (action == "press" || action == "hold") {
        size_t want = action == "press" ? 4 : 5;
        if (w.size() != want) return error(action + (action == "press" ? " takes a key" : " takes a key and a number of frames"));
        int32_t key = captureKeyCode(w[3]);
        if (key < 0) return error("unknown key " + w[3] + " (Escape, Home, End, Up, Down, F1 to F11)");
        int64_t length = 1;
        if (action == "hold" && !number(w[4], 1, maxFrame, length)) return error("hold takes a number of frames");
        script.events.push_back({frame, captureKeyDown, key, 0, {}});
        script.events.push_back({frame + length, captureKeyUp, key, 0, {}});
        lastFrame = std::max(lastFrame, frame + length);
      } else if (action == "shot") {
        if (w.size() != 4) return error("shot takes a file name");
        script.events.push_back({frame, captureShot, 0, 0, w[3]});
      } else if (action == "end") {
        if (w.size() != 3) return error("end takes nothing more");
        script.endFrame = frame;
      } else {
        return error("unknown action " + action);
      }
    } else {
      return error("unknown instruction " + w[0]);
    }
  }
  if (script.endFrame < 0) script.endFrame = lastFrame;
  std::stable_sort(script.events.begin(), script.events.end(), [](const CaptureEvent& a, const CaptureEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.kind < b.kind;
  });
  return true;
}
