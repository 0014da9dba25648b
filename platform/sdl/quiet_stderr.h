// Keeps what the libraries under SDL print by themselves (ALSA's complaints when there is
// no sound card, Wayland's when there is no session) off the terminal while SDL looks for a
// device; the programs say in their own words what they could not do. Main thread, while
// no other thread writes to standard error.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietStderr {
  int saved = -1;
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved < 0) return;
    dup2(saved, 2);
    close(saved);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
};
