// Checking the module with the player's own loading, so that a module it would refuse is
// found before the program shows the issue.
#include "issue/module.h"

#include "music/loader.h"
#include "music/song.h"

// Opens the module with the player's own loader, keeps only the verdict and releases what was
// loaded. The loader's result becomes one fault text, or none when the module can play; missing
// bytes give a warning and do not change the result.
bool checkIssueModule(const std::string& file, const uint8_t* bytes, size_t size, IssueProblems& problems,
                      PlaybackMode mode, IssueProblems* warnings) {
  if (size < size_t(moduleHeaderBytes)) {
    addProblem(problems, file, 0, 0,
               problemText("truncated module: an XM header is %d bytes, the file has %zu", moduleHeaderBytes, size));
    return false;
  }
  // Being static, it is shared by all calls, so two checks must not run at once.
  static Song song;  // large: not on the stack
  char title[titleCapacity] = {};
  Arena* arena = nullptr;
  ModuleBytes whole{};
  // The size is tested before it is narrowed: 4294967396 bytes would otherwise pass as 100.
  ModuleLoad result =
      size > UINT32_MAX ? moduleRefused : openModule(song, title, &arena, bytes, uint32_t(size), sourceMemory, mode, &whole);
  // Means something only after moduleLoaded, the one case that looks at it; without a load, song
  // still holds an earlier call's values.
  bool playable = song.songLength != 0 && song.channelCount != 0;
  if (arena) arenaDestroy(arena);
  const char* fault = nullptr;
  switch (result) {
    case moduleLoaded:
      if (!playable) fault = "the module has no song to play";
      break;
    case moduleNoData: fault = "the module is empty"; break;
    case moduleNotXm: fault = "not an XM module (it must start with \"Extended Module: \")"; break;
    case moduleRefused: fault = "the player cannot load this module (it is damaged, or needs too much memory)"; break;
    case moduleNoMemory: fault = "out of memory to load the module"; break;
  }
  if (fault) addProblem(problems, file, 0, 0, fault);
  if (!fault && warnings && whole.missingBytes)
    addProblem(*warnings, file, 0, 0,
               problemText("truncated: at least %llu bytes are missing; they play as silence",
                           static_cast<unsigned long long>(whole.missingBytes)));
  return fault == nullptr;
}
