// quorvel-xm: the command-line player over the player library (library/quorvel_xm.h).
// Plays XM modules through the sound device one after another, renders one into a WAV
// file, describes them, or traces one tick by tick.
//
//   quorvel-xm [play] [options] FILE...
//   quorvel-xm render [options] FILE -o OUT.wav     (or FILE OUT.wav; -o - for stdout)
//   quorvel-xm info [options] FILE...
//   quorvel-xm trace [options] FILE
#include "apps/quorvel-xm/info.h"
#include "apps/quorvel-xm/options.h"
#include "apps/quorvel-xm/play.h"
#include "apps/quorvel-xm/render.h"
#include "apps/quorvel-xm/trace.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
  programArguments(&argc, &argv);
  Options options;
  int ended = readCommandLine(argc, argv, &options);
  if (ended >= 0) return ended;
  switch (options.command) {
    case commandInfo:
      return infoCommand(options);
    case commandRender:
      return renderCommand(options);
    case commandTrace:
      return traceCommand(options);
    case commandPlay:
      break;
  }
  return playCommand(options);
}
