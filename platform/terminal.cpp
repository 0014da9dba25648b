// The terminal over POSIX termios, poll, ioctl and signals. The SDL and headless backends
// share it.
#include "platform/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

struct Terminal {
  termios saved;
  volatile std::sig_atomic_t raw;  // read by the signal handlers
  volatile std::sig_atomic_t suspendAsked;  // set by the Ctrl-Z handler, read by the main loop
  volatile std::sig_atomic_t continued;     // set by the SIGCONT handler, read by the main loop
  bool exitHookSet;
  StopHandler stopHandler;
};

Terminal terminal;

void setRaw() {
  termios raw = terminal.saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminal.raw = 1;
}

void onStopSignal(int signal) {
  if (terminal.stopHandler) terminal.stopHandler(signal);
}

// A fault or an abort: the terminal back as it was, then the signal's own way out.
void onFatalSignal(int signal) {
  if (terminal.raw) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Ctrl-Z: only noted; the main loop stops the program in terminalSuspend.
void onSuspend(int) { terminal.suspendAsked = 1; }

// Continued after any stop: the keys raw again (a stop the program did not ask for may
// have left the terminal to a shell that set it back).
void onContinue(int) {
  if (terminal.raw) setRaw();
  terminal.continued = 1;
}

// A flag a handler set, read once and cleared.
bool takeFlag(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

bool streamIsTerminal(int stream) { return isatty(stream) == 1; }

bool terminalKeysBegin() {
  if (terminal.raw) return true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return false;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) std::signal(signal, onFatalSignal);
  terminal.suspendAsked = 0;
  terminal.continued = 0;
  handle(SIGTSTP, onSuspend);
  handle(SIGCONT, onContinue);
  if (!terminal.exitHookSet) std::atexit(terminalKeysEnd);
  terminal.exitHookSet = true;
  setRaw();
  return terminal.raw;
}

int terminalReadByte(int waitMs) {
  if (!terminal.raw) return -1;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, waitMs) <= 0 || !(fd.revents & POLLIN)) return -1;
  unsigned char c = 0;
  if (read(STDIN_FILENO, &c, 1) != 1) return -1;
  return c;
}

void terminalKeysEnd() {
  if (terminal.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    handle(SIGTSTP, SIG_DFL);
    handle(SIGCONT, SIG_DFL);
  }
  terminal.raw = 0;
}

bool terminalSuspendAsked() { return takeFlag(terminal.suspendAsked); }

void terminalSuspend() {
  bool wasRaw = terminal.raw;
  if (wasRaw) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
  terminal.raw = 0;
  // Stopped as Ctrl-Z stops a program that does not catch it. Where job control stops
  // nothing (a process group with no shell to continue it), this returns at once.
  handle(SIGTSTP, SIG_DFL);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  std::raise(SIGTSTP);
  // Continued here.
  handle(SIGTSTP, onSuspend);
  if (wasRaw) setRaw();
  terminal.continued = 0;
}

bool terminalContinued() { return takeFlag(terminal.continued); }

int terminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void onStopRequest(StopHandler handler) {
  terminal.stopHandler = handler;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}
