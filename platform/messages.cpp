// Standard output and error already reach the terminal, the log or the pipe the user gave.
#include "platform/messages.h"

void programMessages(const char*) {}
