// The command line: the command word, getopt_long over the words after it, each option's
// range, and the checks of which options go with which command.
#include "apps/quorvel-xm/options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "music/portable_math.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/version.h"

// Turns the argument words into a filled Options, or into the exit status the program should end
// with. readCommandLine takes an optional command word, loops over getopt_long while the parse
// helpers check and store the values, and then judges the options against the command, which has
// to wait until the words are all read. A mistake goes through usageError, whose status is
// returned at once, so Options may be half filled then; -1 means carry on. For render the last
// step is chooseContainer, which needs the final output name and sample type.
const char* const program = "quorvel-xm";

namespace {

// The format holds one %s for the program's name in each of the five command forms; a form added
// here needs another argument at the end.
void usageLines(FILE* to) {
  std::fprintf(to,
               "usage: %s [play] [--loop N | --loop-forever] [--loop-list] [--shuffle[=SEED]] [--start S] [--seconds S]\n"
               "                  [--mode M] [--stereo P] [--gain DB] [--interp I] [--tempo F] [--pitch F|Nst]\n"
               "                  FILE|LIST.m3u|-...\n"
               "       %s render [--start S] [--seconds S] [--rate HZ] [--loop N] [--mode M] [--stereo P] [--gain DB]\n"
               "                  [--interp I] [--tempo F] [--pitch F|Nst] [--format F] [--mono] [--force]\n"
               "                  FILE -o OUT.wav|OUT.flac|OUT.raw\n"
               "       %s render FILE OUT.wav [--seconds S] [--force]\n"
               "       %s info [--mode M] [--tempo F] [--json] FILE...\n"
               "       %s trace [--mode M] [--ticks N | --seconds S] [--channel C] FILE\n",
               program, program, program, program, program);
}

// Prints without checking for errors; the caller asks standardOutputWritten afterwards. The text
// is a printf format, so a percent sign in it has to be doubled.
void help() {
  usageLines(stdout);
  std::printf(
      "\n"
      "play     plays each FILE once through, then the next; on a terminal a status line shows\n"
      "         the file, the title, the order, pattern and row, speed and BPM, the time and a\n"
      "         meter per channel (its peak level). A .m3u or .m3u8 LIST plays the files it names\n"
      "         (relative to the list's folder); - is a module on standard input.\n"
      "         Keys: space pause, left/right seek 10 s, down/up 60 s, , and . (or Page Up and\n"
      "         Page Down) the previous/next order, n/p next/previous file, +/- volume, 1..9 0 mute\n"
      "         channel 1..10, [ ] select a channel, m mute it, s solo it, u every channel heard,\n"
      "         l loop (off, song, list), z shuffle, h or ? the keys, q quit.\n"
      "render   writes FILE once through (or S seconds) as a sound file: WAV, FLAC or raw PCM by\n"
      "         OUT's extension (standard output: WAV), 16-bit stereo unless --format or --mono.\n"
      "info     prints the format, title, channels, patterns, instruments, samples and length,\n"
      "         then the instrument and sample names (where musicians leave their messages).\n"
      "trace    prints the player's state at each tick of FILE once through (or N ticks, or S\n"
      "         seconds): a line of the order, pattern, row, tick and tempo, then a line a\n"
      "         channel: the cell, note, instrument, period and frequency, volume, panning,\n"
      "         envelope positions, fadeout and sample position; for comparing two renders.\n"
      "\n"
      "  -                   as a FILE: a module read from standard input (play, render, info)\n"
      "  -o, --output OUT    render into OUT; - is standard output\n"
      "      --force         render: replace OUT when it exists (an input never)\n"
      "      --json          info: one JSON object a file, on one line, for scripts\n"
      "      --format F      render: s16 (the default), s24 or f32 (float; not in FLAC)\n"
      "      --mono          render: one channel, the two mixed\n"
      "      --interp I      none, linear (the default), cubic or sinc (8-tap windowed sinc)\n"
      "      --stereo P      stereo separation, 0 (both channels the same) to 200 %% (default 100)\n"
      "      --gain DB       gain in decibels, -96 to 24 (default 0)\n"
      "      --tempo F       the song F times as fast, 0.25 to 4 (default 1), its pitch kept;\n"
      "                      every time (--start, --seconds, the length, the status line) is\n"
      "                      the seconds heard at that tempo\n"
      "      --pitch F       every note F times its frequency, 0.25 to 4 (default 1), the tempo\n"
      "                      kept; or Nst, N semitones from -24st to +24st (12st = 2)\n"
      "      --start S       begin S seconds into the song\n"
      "      --seconds S     play or render S seconds (the song repeats as needed)\n"
      "      --rate HZ       render at HZ, 8000 to 192000 (default 44100, the player's own)\n"
      "      --loop N        play the song N times through (default 1)\n"
      "      --loop-forever  play it until stopped (render: with --seconds)\n"
      "      --loop-list     play: the files again from the first after the last, until stopped\n"
      "      --shuffle[=SEED] play: the files in a shuffled order, the same for the same SEED\n"
      "      --mode M        tracker (the tracker's rules) or viewer (the viewer's, bit for bit)\n"
      "      --ticks N       trace: N ticks from the start\n"
      "      --channel C     trace: channel C alone (1 is the first)\n"
      "  -h, --help          this text\n"
      "  -V, --version       the version\n"
      "\n"
      "Exit status: 0 every file played, 1 some file failed (the others still played),\n"
      "2 a wrong command line, 3 no sound device, 128 + N a render stopped by signal N.\n");
}

// Accepts text only when the whole of it is one number from low to high, both included. value is
// written on success alone, so a caller's default survives a refusal.
bool parseNumber(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  // errno catches overflow such as 1e999, end == text an empty word, and *end trailing text such
  // as 10x. The range tests are written as negations so that nan, which strtod accepts and which
  // fails any comparison, is refused too.
  if (errno != 0 || end == text || *end != 0 || !(v >= low) || !(v <= high)) return false;
  *value = v;
  return true;
}

// A whole number from low to high; value is left as it was when the text is none.
bool parseWhole(const char* text, int low, int high, int* value) {
  // Going through a double lets 1e3 pass as 1000, while 2.5 differs from its floor and is refused.
  // The limits are ints, so the value fits when it is cast back.
  double v = 0;
  if (!parseNumber(text, low, high, &v) || v != std::floor(v)) return false;
  *value = int(v);
  return true;
}

// The match is exact, case included. When the word is no command, command is left as it was, which
// lets readCommandLine keep the default.
bool isCommand(const char* word, Command* command) {
  if (std::strcmp(word, "play") == 0) *command = commandPlay;
  else if (std::strcmp(word, "render") == 0) *command = commandRender;
  else if (std::strcmp(word, "info") == 0) *command = commandInfo;
  else if (std::strcmp(word, "trace") == 0) *command = commandTrace;
  else return false;
  return true;
}

// The longest --start and --seconds: a day.
constexpr double mostSeconds = 24 * 3600;
// The most passes --loop asks for.
constexpr int mostLoops = 100000;
// The pattern channels the player follows (qxm_info's channels at most).
constexpr int mostChannels = 32;
// The most ticks a trace takes: at 50 ticks a second, some 55 hours.
constexpr int mostTicks = 10000000;

// Codes for options with no short letter. They start at 256, above any character value, so they
// cannot collide with 'o', 'h' and 'V' or with the ':' and '?' that getopt_long returns for
// errors.
enum OptionCode {
  optionStart = 256,
  optionSeconds,
  optionRate,
  optionLoop,
  optionLoopForever,
  optionMode,
  optionTicks,
  optionChannel,
  optionForce,
  optionJson,
  optionFormat,
  optionMono,
  optionStereo,
  optionGain,
  optionInterp,
  optionTempo,
  optionPitch,
  optionLoopList,
  optionShuffle
};

// Compares without regard to case. The casts matter because tolower is undefined for negative
// values, which a plain char above 0x7F can have.
bool sameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter word; the two are equal only if both ended there. For
  // wav and wave this compares the zero byte with 'e' and gives false.
  return *a == *b;
}

// The widest --pitch in semitones: two octaves, the factor's range.
constexpr int mostSemitones = 24;

// --pitch: a factor, or a number of semitones written with "st" after it (-3st, +12st,
// 0.5st), the factor 2^(N / 12).
bool parsePitch(const char* text, double* factor) {
  size_t length = std::strlen(text);
  // A bare "st" has length 2 and does not enter here; parseNumber below then refuses it, since it
  // is no number.
  if (length > 2 && sameWord(text + length - 2, "st")) {
    char number[32];
    // At most 31 characters fit beside the closing zero byte; longer text is refused, not cut, as
    // cutting could change the number.
    if (length - 2 >= sizeof number) return false;
    std::memcpy(number, text, length - 2);
    number[length - 2] = 0;
    double semitones = 0;
    // The range is checked in semitones, before the conversion: 12st becomes 2^(12/12) = 2, and
    // -24st becomes 2^-2 = 0.25.
    if (!parseNumber(number, -mostSemitones, mostSemitones, &semitones)) return false;
    *factor = portableExp2(semitones / 12);  // the same factor on every build
    if (*factor < QXM_PITCH_MIN) *factor = QXM_PITCH_MIN;  // -24st to the last bit
    if (*factor > QXM_PITCH_MAX) *factor = QXM_PITCH_MAX;
    return true;
  }
  // Without the suffix the text is the factor itself, held to the same limits.
  return parseNumber(text, QXM_PITCH_MIN, QXM_PITCH_MAX, factor);
}

// The extension of a file's name (after its last dot), or null when it has none.
const char* extensionOf(const char* path) {
  // Finds where the last path component starts, taking either slash as a separator, so a dot in a
  // folder's name, as in mix.v2/out, is not taken for an extension.
  const char* name = path;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  const char* dot = std::strrchr(name, '.');
  // A dot that begins the name, as in .wav, does not count as an extension. A name ending in a dot
  // gives an empty string, not null, and chooseContainer refuses that as an unknown format.
  return dot && dot != name ? dot + 1 : nullptr;
}

// The container from the output's name (standard output: WAV): -1 when it can be written,
// else the usage error's exit code, the reason said.
int chooseContainer(Options& o) {
  // Standard output has no name to judge by, so the container set in Options stays as it is.
  if (std::strcmp(o.output, "-") == 0) return -1;
  const char* extension = extensionOf(o.output);
  // A name without an extension is written as WAV as well; only an extension that is present and
  // unknown is an error.
  if (!extension || sameWord(extension, "wav")) {
    o.format.container = containerWav;
  } else if (sameWord(extension, "flac")) {
    // Asked before the sample type, so a build without FLAC gives that reason first, whatever
    // --format says.
    if (!soundFlacBuiltIn()) return usageError("cannot write %s: FLAC is not built into this program", o.output);
    if (o.format.type == sampleF32) return usageError("FLAC holds whole samples: --format s16 or s24, not f32");
    o.format.container = containerFlac;
  } else if (sameWord(extension, "raw")) {
    o.format.container = containerRaw;
  } else {
    return usageError("cannot write .%s: the formats are .wav, .flac and .raw", extension);
  }
  return -1;
}

}  // namespace

// Flushes standard output and reports whether the text printed so far was accepted. The flush is
// needed because printf may only fill the buffer, so a full disk can first show here. Call it
// after printing and before choosing the exit status.
bool standardOutputWritten() {
  // A text longer than the stream's buffer is written in parts as it is printed: a part that
  // failed left the stream's error and its errno.
  int earlier = std::ferror(stdout) ? errno : 0;
  // Cleared so that a value found after the flush belongs to the flush and not to some older call.
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  // The flush's own error is preferred; the one saved above serves when an earlier part failed and
  // this flush had nothing to add.
  int error = errno ? errno : earlier;
  // Both tests are needed: the last part can flush well after an earlier one was lost, and then
  // only the stream's error flag tells.
  if (flushed && !std::ferror(stdout)) return true;
  if (error)
    std::fprintf(stderr, "%s: write error: %s\n", program, errorText(error));
  else
    std::fprintf(stderr, "%s: write error\n", program);
  return false;
}

// Prints the reason and a short usage line on standard error and returns exitUsage, so that
// callers can write return usageError(...). The arguments must match the printf format, and the
// message needs no newline of its own.
int usageError(const char* format, ...) {
  std::fprintf(stderr, "%s: ", program);
  va_list what;
  va_start(what, format);
  std::vfprintf(stderr, format, what);
  va_end(what);
  std::fprintf(stderr, "\nusage: %s [play|render|info|trace] [options] FILE... (%s --help tells more)\n", program, program);
  return exitUsage;
}

// Returns -1 when the command should run, else the exit status to end with, which is also how
// --help and --version finish. options must arrive with its defaults: a null output, a negative
// mode and zero seconds, ticks and channel are read below as not given.
int readCommandLine(int argc, char** argv, Options* options) {
  Options& o = *options;
  int first = 1;
  // When the first word is no command, first stays 1 and that word is parsed as an option or a
  // file.
  if (argc > 1 && isCommand(argv[1], &o.command)) first = 2;
  static const option longOptions[] = {
      {"output", required_argument, nullptr, 'o'},        {"start", required_argument, nullptr, optionStart},
      {"seconds", required_argument, nullptr, optionSeconds}, {"rate", required_argument, nullptr, optionRate},
      {"loop", required_argument, nullptr, optionLoop},   {"loop-forever", no_argument, nullptr, optionLoopForever},
      {"mode", required_argument, nullptr, optionMode},   {"help", no_argument, nullptr, 'h'},
      {"ticks", required_argument, nullptr, optionTicks}, {"channel", required_argument, nullptr, optionChannel},
      {"force", no_argument, nullptr, optionForce},
      {"json", no_argument, nullptr, optionJson},
      {"format", required_argument, nullptr, optionFormat}, {"mono", no_argument, nullptr, optionMono},
      {"stereo", required_argument, nullptr, optionStereo}, {"gain", required_argument, nullptr, optionGain},
      {"interp", required_argument, nullptr, optionInterp},
      {"tempo", required_argument, nullptr, optionTempo}, {"pitch", required_argument, nullptr, optionPitch},
      {"loop-list", no_argument, nullptr, optionLoopList}, {"shuffle", optional_argument, nullptr, optionShuffle},
      {"version", no_argument, nullptr, 'V'},             {nullptr, 0, nullptr, 0}};
  // getopt_long sees the words after the command, the command standing in for the name.
  char** args = argv + first - 1;
  // For "quorvel-xm render a.xm -o b.wav" argc is 5 and first is 2, so args begins at "render" and
  // count is 4. With no command word, args is argv and count is argc.
  int count = argc - first + 1;
  // Silences getopt_long's own messages, so that errors are reported through usageError alone.
  opterr = 0;
  optind = 1;
  // These options have defaults that are also valid values, so the value cannot tell whether the
  // option was given: --start 0 is an example. The flags catch repeats here and options out of
  // place after the loop.
  bool startGiven = false, loopGiven = false, formatGiven = false, stereoGiven = false, gainGiven = false,
       interpGiven = false, tempoGiven = false, pitchGiven = false;
  for (;;) {
    // The leading colon makes a missing value return ':' instead of '?', which gives it a message
    // of its own. getopt_long normally moves file names behind the options, so the two may be
    // mixed on the line.
    int code = getopt_long(count, args, ":o:hV", longOptions, nullptr);
    if (code == -1) break;
    double value = 0;
    switch (code) {
      case 'h':
        help();
        // Options are handled in order, so a mistake before --help is reported instead of the
        // help, and one after it is not looked at.
        return standardOutputWritten() ? exitOk : exitFailure;
      case 'V':
        std::printf("%s %s\n", program, quorvelVersion);
        return standardOutputWritten() ? exitOk : exitFailure;
      case 'o':
        if (o.output) return usageError("-o given more than once");
        o.output = optarg;
        break;
      case optionStart:
        if (startGiven) return usageError("--start given more than once");
        if (!parseNumber(optarg, 0, mostSeconds, &value))
          return usageError("--start wants seconds from 0 to %.0f, not \"%s\"", mostSeconds, optarg);
        o.start = value;
        startGiven = true;
        break;
      case optionSeconds:
        // Two lengths cannot both be meant: refused rather than one silently dropped.
        if (o.seconds > 0) return usageError("--seconds given more than once");
        // Zero is refused because it stands for no limit given in the later checks, which test
        // o.seconds > 0.
        if (!parseNumber(optarg, 0, mostSeconds, &value) || !(value > 0))
          return usageError("--seconds wants a number of seconds above 0, at most %.0f, not \"%s\"", mostSeconds,
                            optarg);
        o.seconds = value;
        break;
      case optionRate:
        if (o.rateGiven) return usageError("--rate given more than once");
        if (!parseWhole(optarg, QXM_RATE_MIN, QXM_RATE_MAX, &o.rate))
          return usageError("--rate wants a whole number of Hz from %d to %d, not \"%s\"", QXM_RATE_MIN, QXM_RATE_MAX,
                            optarg);
        o.rateGiven = true;
        break;
      case optionLoop:
        // The two options share one test because they set the same thing: --loop 3 with
        // --loop-forever is refused in either order.
        if (loopGiven || o.forever) return usageError("--loop or --loop-forever given more than once");
        if (!parseWhole(optarg, 1, mostLoops, &o.loops))
          return usageError("--loop wants a whole number of times from 1 to %d, not \"%s\"", mostLoops, optarg);
        loopGiven = true;
        break;
      case optionLoopForever:
        if (loopGiven || o.forever) return usageError("--loop or --loop-forever given more than once");
        o.forever = true;
        break;
      case optionMode:
        // A negative mode means none chosen yet; the default is filled in after the loop so that
        // this test can see a repeat.
        if (o.mode >= 0) return usageError("--mode given more than once");
        if (std::strcmp(optarg, "viewer") == 0)
          o.mode = QXM_MODE_VIEWER;
        else if (std::strcmp(optarg, "tracker") == 0)
          o.mode = QXM_MODE_TRACKER;
        else
          return usageError("--mode wants viewer or tracker, not \"%s\"", optarg);
        break;
      case optionTicks:
        if (o.ticks > 0) return usageError("--ticks given more than once");
        // The range starts at 1, which leaves 0 free to mean not given; --channel below works the
        // same way.
        if (!parseWhole(optarg, 1, mostTicks, &o.ticks))
          return usageError("--ticks wants a whole number of ticks from 1 to %d, not \"%s\"", mostTicks, optarg);
        break;
      case optionChannel:
        if (o.channel > 0) return usageError("--channel given more than once");
        if (!parseWhole(optarg, 1, mostChannels, &o.channel))
          return usageError("--channel wants a channel from 1 to %d, not \"%s\"", mostChannels, optarg);
        break;
      case optionForce:
        // A bare switch may be repeated without harm, so this one and the other plain flags have
        // no test for it.
        o.force = true;
        break;
      case optionLoopList:
        o.loopList = true;
        break;
      case optionShuffle:
        if (o.shuffle) return usageError("--shuffle given more than once");
        o.shuffle = true;
        // The value is optional, so getopt_long takes it only when joined by an equals sign. In
        // "--shuffle 5" the 5 is a file name and optarg is null.
        if (optarg) {
          char* end = nullptr;
          errno = 0;
          o.seed = std::strtoull(optarg, &end, 10);
          // strtoull accepts a minus sign and wraps the result, turning -1 into the largest seed,
          // so text that begins with one is refused here.
          if (errno != 0 || end == optarg || *end != 0 || optarg[0] == '-')
            return usageError("--shuffle wants a seed, a whole number from 0 to %llu, not \"%s\"", ~0ULL, optarg);
          o.seedGiven = true;
        }
        break;
      case optionJson:
        o.json = true;
        break;
      case optionFormat:
        if (formatGiven) return usageError("--format given more than once");
        if (std::strcmp(optarg, "s16") == 0)
          o.format.type = sampleS16;
        else if (std::strcmp(optarg, "s24") == 0)
          o.format.type = sampleS24;
        else if (std::strcmp(optarg, "f32") == 0)
          o.format.type = sampleF32;
        else
          return usageError("--format wants s16, s24 or f32, not \"%s\"", optarg);
        formatGiven = true;
        break;
      case optionMono:
        // Also serves as the mark that --mono was given: the check after the loop looks for one
        // channel.
        o.format.channels = 1;
        break;
      case optionStereo:
        if (stereoGiven) return usageError("--stereo given more than once");
        if (!parseNumber(optarg, QXM_STEREO_MIN, QXM_STEREO_MAX, &o.stereo))
          return usageError("--stereo wants a percentage from %d to %d, not \"%s\"", QXM_STEREO_MIN, QXM_STEREO_MAX,
                            optarg);
        stereoGiven = true;
        break;
      case optionInterp:
        if (interpGiven) return usageError("--interp given more than once");
        if (std::strcmp(optarg, "none") == 0)
          o.interpolation = QXM_INTERP_NONE;
        else if (std::strcmp(optarg, "linear") == 0)
          o.interpolation = QXM_INTERP_LINEAR;
        else if (std::strcmp(optarg, "cubic") == 0)
          o.interpolation = QXM_INTERP_CUBIC;
        else if (std::strcmp(optarg, "sinc") == 0)
          o.interpolation = QXM_INTERP_SINC;
        else
          return usageError("--interp wants none, linear, cubic or sinc, not \"%s\"", optarg);
        interpGiven = true;
        break;
      case optionGain:
        if (gainGiven) return usageError("--gain given more than once");
        if (!parseNumber(optarg, QXM_GAIN_MIN, QXM_GAIN_MAX, &o.gain))
          return usageError("--gain wants decibels from %d to %d, not \"%s\"", QXM_GAIN_MIN, QXM_GAIN_MAX, optarg);
        gainGiven = true;
        break;
      case optionTempo:
        if (tempoGiven) return usageError("--tempo given more than once");
        if (!parseNumber(optarg, QXM_TEMPO_MIN, QXM_TEMPO_MAX, &o.tempo))
          return usageError("--tempo wants a factor from %g to %g, not \"%s\"", QXM_TEMPO_MIN, QXM_TEMPO_MAX, optarg);
        tempoGiven = true;
        break;
      case optionPitch:
        if (pitchGiven) return usageError("--pitch given more than once");
        // Takes either form, a factor or semitones; both end up as a factor in o.pitch.
        if (!parsePitch(optarg, &o.pitch))
          return usageError("--pitch wants a factor from %g to %g or semitones from -%dst to +%dst, not \"%s\"",
                            QXM_PITCH_MIN, QXM_PITCH_MAX, mostSemitones, mostSemitones, optarg);
        pitchGiven = true;
        break;
      case ':':
        // The value is missing because the words ran out, so the option is the last word read,
        // just before optind.
        return usageError("%s wants a value", args[optind - 1]);
      default:
        return usageError("unknown option %s", args[optind - 1]);
    }
  }
  // Without --mode the tracker's rules.
  if (o.mode < 0) o.mode = QXM_MODE_TRACKER;
  // Points into the caller's argument array and copies nothing, so that array must outlive
  // Options. The file names now stand together from optind on.
  o.files = args + optind;
  o.fileCount = count - optind;
  if (o.fileCount == 0) return usageError("no file given");

  // The checks from here to the loop over the files hold for all commands and come before the
  // branches, which can then leave these options out of their own lists.
  if (o.command != commandRender && (formatGiven || o.format.channels == 1))
    return usageError("--format and --mono are for render");
  if (o.command != commandInfo && o.json) return usageError("--json is for info");
  if (o.command != commandTrace && (o.ticks > 0 || o.channel > 0))
    return usageError("--ticks and --channel are for trace");
  if (o.command != commandPlay && (o.loopList || o.shuffle)) return usageError("--loop-list and --shuffle are for play");
  // A file that repeats forever would never let the list move on.
  if (o.loopList && o.forever) return usageError("--loop-list plays each file through to the next: not with --loop-forever");
  // The three commands that can read standard input are let through, which leaves trace, hence the
  // wording of the message.
  for (int i = 0; i < o.fileCount; ++i)
    if (std::strcmp(o.files[i], "-") == 0 && o.command != commandPlay && o.command != commandRender &&
        o.command != commandInfo)
      return usageError("trace reads a file, not standard input");
  if (o.command == commandRender) {
    // The older form: render FILE OUT.wav.
    if (o.fileCount == 2 && !o.output) {
      // The second name becomes the output and the count drops to 1, so the next check passes.
      // With -o given as well, the count stays 2 and the line is refused.
      o.output = o.files[1];
      o.fileCount = 1;
    }
    if (o.fileCount != 1) return usageError("render takes one FILE");
    if (!o.output) return usageError("render wants -o OUT.wav (or - for standard output)");
    // Such a render would have no end, and so neither would the file it writes.
    if (o.forever && o.seconds <= 0) return usageError("render --loop-forever needs --seconds");
    // Done last so that -o and --format may come in either order: the FLAC check needs the final
    // sample type.
    return chooseContainer(o);
  }
  if (o.command == commandTrace) {
    if (o.fileCount != 1) return usageError("trace takes one FILE");
    // Options that trace would not use are refused rather than ignored; --json, --format, --mono
    // and the list options were already turned away above.
    if (o.output || o.force || o.rateGiven || startGiven || loopGiven || o.forever || stereoGiven || gainGiven ||
        interpGiven || tempoGiven || pitchGiven)
      return usageError("trace takes only --mode, --ticks, --seconds and --channel");
    if (o.ticks > 0 && o.seconds > 0) return usageError("trace takes --ticks or --seconds, not both");
    return -1;
  }
  // Only info and play get this far, so the render options can be refused for both at once.
  if (o.output) return usageError("-o is for render");
  if (o.force) return usageError("--force is for render");
  if (o.rateGiven) return usageError("--rate is for render (the sound device plays 44100 Hz)");
  if (o.command == commandInfo) {
    // --tempo is missing from this list on purpose: info gives the duration as heard at that
    // tempo.
    if (startGiven || o.seconds > 0 || loopGiven || o.forever || stereoGiven || gainGiven || interpGiven || pitchGiven)
      return usageError("info takes only --mode, --tempo and --json");
    return -1;
  }
  // play, named or not: a first word that is neither a command nor a file is a mistyped command.
  if (first == 1) {
    uint64_t size = 0;
    const char* word = o.files[0];
    // With no command word, "rendr" is reported here when no such file exists. A word with a dot
    // or a slash, such as song.xm or ./song, is taken as a file name and passed on even when
    // missing. Only the first name is tested.
    if (std::strcmp(word, "-") != 0 && fileKindAt(word, &size) == fileMissing && !std::strchr(word, '.') &&
        !std::strchr(word, '/'))
      return usageError("no such command or file: %s", word);
  }
  return -1;
}
