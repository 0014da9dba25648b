// The description of a module: the header's fields, the mode it was read in, its length.
#include "apps/quorvel-xm/info.h"

#include <cstdint>
#include <cstdio>

#include "apps/quorvel-xm/module_names.h"
#include "apps/quorvel-xm/song_file.h"

namespace {

// One line a file: the same facts as the text form, the duration in seconds (null when no
// end is found), the names as a list of instruments each with its samples.
void printJson(const char* path, qxm_song* song, const qxm_info& info, double length) {
  // The object is built in pieces. Text that came from outside goes through printJsonString, so a
  // quote or backslash in a path or title cannot break the line.
  std::printf("{\"file\":");
  printJsonString(path, stdout);
  // The version word holds the major number in its high byte and the minor in its low one: 0x0104
  // prints as 1.04.
  std::printf(",\"version\":\"%d.%02d\",\"tracker\":", info.version >> 8, info.version & 0xFF);
  printJsonString(info.tracker, stdout);
  std::printf(",\"title\":");
  printJsonString(qxm_title(song), stdout);
  std::printf(",\"channels\":%d,\"patterns\":%d,\"instruments\":%d,\"samples\":%d,\"song_length\":%d,"
              "\"restart\":%d,\"tempo\":%d,\"bpm\":%d,\"frequencies\":\"%s\",\"mode\":\"%s\",",
              info.channels, info.patterns, info.instruments, info.samples, info.song_length, info.restart, info.tempo,
              info.bpm, info.linear ? "linear" : "Amiga", qxm_mode(song) == QXM_MODE_VIEWER ? "viewer" : "tracker");
  // A negative length is the mark for no end found; it must not reach the number format, or
  // scripts would read it as a duration.
  if (length >= 0)
    std::printf("\"duration\":%.3f", length);
  else
    std::printf("\"duration\":null");
  // The cast matches %llu on platforms where the 64-bit type is unsigned long.
  std::printf(",\"missing_bytes\":%llu", static_cast<unsigned long long>(qxm_missing_bytes(song)));
  // This writes its own leading comma, so it has to follow another member and come before the
  // closing brace.
  printModuleNamesJson(path, stdout);
  std::printf("}\n");
}

}  // namespace

// Each file is opened, queried, printed and closed before the next. A file that does not open sets
// the result and the loop goes on, while failed output ends the command at once.
int infoCommand(const Options& options) {
  int result = exitOk;
  for (int i = 0; i < options.fileCount; ++i) {
    const char* path = options.files[i];
    qxm_song* song = openSong(path, options);
    if (!song) {
      result = exitFailure;
      continue;
    }
    qxm_info info;
    qxm_info_of(song, &info);
    double length = qxm_length(song);
    if (options.json) {
      printJson(path, song, info, length);
      // Closed before the output check, so the early return leaves no song open.
      qxm_close(song);
      if (!standardOutputWritten()) return exitFailure;
      continue;
    }
    if (i > 0) std::printf("\n");
    char duration[32];
    // Called for a negative length too, but the buffer is printed only in the branches where
    // length is at least 0.
    formatTime(length, duration, sizeof duration);
    std::printf("file:          %s\n", path);
    std::printf("format:        XM %d.%02d (%s)\n", info.version >> 8, info.version & 0xFF,
                info.tracker[0] ? info.tracker : "no tracker named");
    std::printf("title:         %s\n", qxm_title(song));
    std::printf("channels:      %d\n", info.channels);
    std::printf("patterns:      %d\n", info.patterns);
    std::printf("instruments:   %d\n", info.instruments);
    std::printf("samples:       %d\n", info.samples);
    std::printf("song length:   %d\n", info.song_length);
    std::printf("restart:       %d\n", info.restart);
    std::printf("tempo:         %d ticks a row, %d BPM\n", info.tempo, info.bpm);
    std::printf("frequencies:   %s\n", info.linear ? "linear" : "Amiga");
    std::printf("mode:          %s\n", qxm_mode(song) == QXM_MODE_VIEWER ? "viewer" : "tracker");
    // The tempo is named only when it differs from 1, because the duration shown is then not the
    // song's own.
    if (length >= 0 && options.tempo != 1)
      std::printf("duration:      %s at --tempo %g\n", duration, options.tempo);
    else if (length >= 0)
      std::printf("duration:      %s\n", duration);
    else
      std::printf("duration:      unknown (no end within a million rows)\n");
    // The count is declared in the condition, so the line appears only when it is not zero.
    if (uint64_t missing = qxm_missing_bytes(song))
      std::printf("truncated:     at least %llu bytes missing\n", static_cast<unsigned long long>(missing));
    // The names are read from the file at path again, not from the open song.
    printModuleNames(path, stdout);
    qxm_close(song);
    // Nothing more can be said where this could not be.
    if (!standardOutputWritten()) return exitFailure;
  }
  return result;
}
