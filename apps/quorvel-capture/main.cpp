// quorvel-capture [--issue DIR] SCRIPT: runs the real viewer on the headless backend, feeds
// it the script's input, and writes the frames the script asks for as PNG files. With
// --issue the viewer shows the issue folder DIR, or the issue file NAME.qvi, in place of the
// one built in; --version says the release, as every program of the project does.
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/convert.h"
#include "issue/manifest.h"
#include "issue/runtime.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/headless/control.h"
#include "platform/headless/audio_control.h"
#include "platform/keys.h"
#include "platform/version.h"
#include "apps/quorvel-capture/capture_script.h"
#include "apps/quorvel-capture/png_writer.h"
#include "viewer/viewer.h"

namespace {

Viewer viewer;
IssueData issue;  // --issue: the folder's issue, looked up for the whole run

struct CaptureRun {
  CaptureScript script;
  size_t nextEvent;  // first event not yet fed
  size_t shotsWritten;
  bool failed;
  uint64_t audioFrames;  // sound frames the scripted clock has reached
  int64_t lastShown = -1;  // the last frame the viewer presented
};

CaptureRun run;

// One channel of a pixel, widened to 8 bits by repeating its top bits.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  int bits = __builtin_popcount(mask);
  uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  uint32_t wide = v << (8 - bits);
  for (int have = bits; have < 8; have += bits) wide |= v << (8 - bits) >> have;
  return uint8_t(wide);
}

void writeShot(const HeadlessFrame& frame, const std::string& path) {
  std::vector<uint8_t> rgb(size_t(frame.width) * size_t(frame.height) * 3);
  int32_t bytes = frame.format.bitCount / 8;
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.firstByte + size_t(y) * size_t(frame.pitch);
    for (int32_t x = 0; x < frame.width; ++x) {
      uint32_t p = 0;
      for (int32_t b = 0; b < bytes; ++b) p |= uint32_t(row[x * bytes + b]) << (8 * b);
      uint8_t* out = &rgb[(size_t(y) * size_t(frame.width) + size_t(x)) * 3];
      out[0] = channel(p, frame.format.redMask);
      out[1] = channel(p, frame.format.greenMask);
      out[2] = channel(p, frame.format.blueMask);
    }
  }
  if (!writePng(path.c_str(), rgb.data(), frame.width, frame.height)) {
    std::fprintf(stderr, "quorvel-capture: cannot write %s: %s\n", path.c_str(), errorText(errno));
    run.failed = true;
    return;
  }
  ++run.shotsWritten;
}

// The sound device plays in step with the scripted clock: each pass moves it on by a
// pass's worth of frames, so a span of time records the same sound at every frame rate.
// It moves only through sound the player has written. Before each step the player is left
// to refill every block the device has finished: it refills all but the block being
// played, so that is done once 16 blocks stand written beyond the start of the played
// block, which the player's thread always reaches. A step then goes at most to the start
// of the newest written block: the device never plays the ring empty, which the player
// would take for a full ring. A pass longer than that (at low frame rates) is played in
// several steps.
void playSound(int64_t frame) {
  if (run.script.audioPath.empty()) return;
  constexpr uint64_t framesPerBlock = audioBlockBytes / audioBytesPerFrame;
  uint64_t due = uint64_t(frame) * audioFramesPerSecond / run.script.fps;
  // While the music is off or paused the device stands still and the clock moves on.
  while (run.audioFrames < due && headlessAudioIsQueued() && !headlessAudioIsPaused()) {
    uint64_t played = audioBytesPlayed() / audioBytesPerFrame;
    uint64_t caughtUp = played / framesPerBlock + audioLoopBlocks;
    uint64_t written;
    while ((written = headlessAudioBlocksWritten()) < caughtUp) sleepMs(1);
    uint64_t step = std::min(due - run.audioFrames, (written - 1) * framesPerBlock - played);
    headlessAudioAdvance(uint32_t(step * audioBytesPerFrame));
    run.audioFrames += step;
  }
  run.audioFrames = due;
}

void feedInput(int64_t frame, void*) {
  playSound(frame);
  std::vector<CaptureEvent>& events = run.script.events;
  while (run.nextEvent < events.size() && events[run.nextEvent].frame < frame) ++run.nextEvent;
  for (size_t i = run.nextEvent; i < events.size() && events[i].frame == frame; ++i) {
    const CaptureEvent& e = events[i];
    switch (e.kind) {
      case captureMove: headlessMouseMove(e.a, e.b); break;
      case captureButtonDown: headlessButton(true, true); break;
      case captureButtonUp: headlessButton(true, false); break;
      case captureKeyDown: headlessKey(e.a, true); break;
      case captureKeyUp: headlessKey(e.a, false); break;
      case captureWheel: headlessWheel(e.a); break;
      default: break;
    }
  }
  // Leaving the loop after the last pass: Escape goes down for the exit test of the next.
  if (frame == run.script.endFrame + 1) headlessKey(vkEscape, true);
}

void keepFrame(const HeadlessFrame& frame, void*) {
  run.lastShown = frame.frame;
  for (const CaptureEvent& e : run.script.events)
    if (e.kind == captureShot && e.frame == frame.frame) writeShot(frame, e.path);
}

// The viewer ended before the script's end, and not by Escape: in the headless window only
// the close box does that, clicked with the pointer where the viewer last saw it. Tells
// which click it was and what was left out.
void tellEarlyEnd() {
  const CaptureScript& script = run.script;
  const CaptureEvent* click = nullptr;
  const CaptureEvent* firstLost = nullptr;
  size_t shotsLost = 0;
  for (const CaptureEvent& e : script.events) {
    if (e.frame <= run.lastShown && e.kind == captureButtonDown) click = &e;
    if (e.frame > run.lastShown && e.kind == captureShot) {
      ++shotsLost;
      if (!firstLost || e.line < firstLost->line) firstLost = &e;
    }
  }
  std::string what;
  if (click)
    what = "the click at frame " + std::to_string(click->frame) + " (line " + std::to_string(click->line) +
           ") hit the close box at (" + std::to_string(viewer.state.frameMouseX) + ", " +
           std::to_string(viewer.state.frameMouseY) + "), and ";
  what += "the viewer ended after frame " + std::to_string(run.lastShown) + ", before the script's end at frame " +
          std::to_string(script.endFrame);
  if (shotsLost > 0)
    what += "; " + std::to_string(shotsLost) + (shotsLost == 1 ? " shot" : " shots") + " (the first at line " +
            std::to_string(firstLost->line) + ") " + (shotsLost == 1 ? "was" : "were") + " not taken";
  std::fprintf(stderr, "quorvel-capture: %s\n", what.c_str());
}

bool readText(const char* path, std::string& text) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static const char* usage =
      "usage: quorvel-capture [--issue DIR|NAME.qvi] SCRIPT\n"
      "       quorvel-capture --help | --version\n";
  static const option options[] = {
      {"issue", required_argument, nullptr, 'i'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  std::string folder;
  for (int c; (c = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    if (c == 'i') {
      // An empty name would quietly show the issue built in.
      if (!optarg[0]) {
        std::fputs("quorvel-capture: --issue takes a folder, not an empty name\n", stderr);
        std::fputs(usage, stderr);
        return 2;
      }
      folder = optarg;
    } else if (c == 'h') {
      std::fputs(usage, stdout);
      return 0;
    } else if (c == 'v') {
      std::printf("quorvel-capture %s\n", quorvelVersion);
      return 0;
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  if (argc - optind != 1) {
    std::fputs(usage, stderr);
    return 2;
  }
  const char* scriptPath = argv[optind];
  std::string text;
  if (!readText(scriptPath, text)) {
    std::fprintf(stderr, "quorvel-capture: cannot read %s\n", scriptPath);
    return 2;
  }
  std::vector<ScriptProblem> problems;
  if (!parseCaptureScript(text, run.script, problems)) {
    for (const ScriptProblem& p : problems) std::fprintf(stderr, "%s:%d: %s\n", scriptPath, int(p.line), p.what.c_str());
    return 2;
  }
  if (!folder.empty() && !showIssue(folder, issue)) return 2;
  viewer.start.musicMode = shownManifest().music;  // the issue's rules, as the viewer plays it
  headlessReset();
  headlessSetFramesPerSecond(run.script.fps);
  headlessSetAnswer(run.script.answer);
  const PixelFormatEntry& f = pixelFormats[run.script.formatIndex];
  headlessSetFormat(PixelFormat{f.bitCount, f.redMask, f.greenMask, f.blueMask});
  headlessSetInputHook(feedInput, nullptr);
  headlessSetFrameHook(keepFrame, nullptr);

  const char* audioPath = run.script.audioPath.empty() ? nullptr : run.script.audioPath.c_str();
  if (audioPath) {
    headlessAudioReset();
    headlessAudioSetMode(headlessAudioManual);
    if (!headlessAudioRecordToWav(audioPath)) {
      std::fprintf(stderr, "quorvel-capture: cannot write %s: %s\n", audioPath, errorText(errno));
      return 1;
    }
  }

  int code = runViewer(viewer);

  if (audioPath && !headlessAudioFinishWav()) {
    std::fprintf(stderr, "quorvel-capture: cannot write %s: %s\n", audioPath, errorText(errno));
    // What was written is not the whole recording; a device or pipe is left alone.
    struct stat info;
    if (stat(audioPath, &info) == 0 && S_ISREG(info.st_mode)) std::remove(audioPath);
    run.failed = true;
  }

  // A shot that could not be written has been told already; a run cut short says so here.
  if (code == 0 && run.lastShown + 1 < captureStopFrame(run.script)) {
    tellEarlyEnd();
    run.failed = true;
  }
  return run.failed ? 1 : code;
}
