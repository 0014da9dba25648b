// quorvel-xm's command line: the commands and their options, read and checked with their
// usage errors, the --help text, and the exit codes every command ends with. Main thread.
#pragma once
#include <cstdio>

#include "apps/quorvel-xm/sound_file.h"
#include "library/quorvel_xm.h"

constexpr int exitOk = 0;
constexpr int exitFailure = 1;   // some file could not be used (the others were)
constexpr int exitUsage = 2;     // the command line is wrong
constexpr int exitNoDevice = 3;  // play: no sound device
constexpr int exitSignalBase = 128;

// The first word of every message.
extern const char* const program;

enum Command { commandPlay, commandRender, commandInfo, commandTrace };

struct Options {
  Command command = commandPlay;
  const char* output = nullptr;  // -o
  bool force = false;            // --force: an existing file may be replaced
  bool json = false;             // --json: info as one JSON object a file
  SoundFormat format;            // the output's extension, --format and --mono
  int interpolation = QXM_INTERP_LINEAR;  // --interp
  double stereo = 100;           // --stereo PERCENT
  double gain = 0;               // --gain DB
  double tempo = 1;              // --tempo FACTOR
  double pitch = 1;              // --pitch FACTOR, or N semitones given as Nst
  double start = 0;              // --start
  double seconds = 0;            // --seconds; 0 = not given
  int rate = QXM_RATE_NATIVE;
  bool rateGiven = false;
  int loops = 1;                 // --loop N
  bool forever = false;          // --loop-forever
  bool loopList = false;         // play --loop-list: the files again from the first after the last
  bool shuffle = false;          // play --shuffle[=SEED]: the files in a shuffled order
  bool seedGiven = false;
  unsigned long long seed = 0;   // the shuffle's seed, when given
  int mode = -1;                 // -1: the default
  int ticks = 0;                 // trace --ticks N; 0 = not given
  int channel = 0;               // trace --channel C, 1-based; 0 = every channel
  char** files = nullptr;
  int fileCount = 0;
};

// Reads the command line (after programArguments) into options, checked for the command it
// names. -1: run the command; otherwise the exit code to end with, --help and --version
// printed or the usage error said.
int readCommandLine(int argc, char** argv, Options* options);

// Flushes what a command printed on standard output; false, the reason said on stderr
// (a full disk, a closed stream), when some of it could not be written. A command that
// prints fails then: what it meant to say was lost.
bool standardOutputWritten();

// One line on stderr naming what is wrong (printf's format), then a short usage; returns
// exitUsage.
[[gnu::format(printf, 1, 2)]] int usageError(const char* format, ...);
