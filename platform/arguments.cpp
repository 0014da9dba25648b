// The arguments on systems whose command line is already bytes: nothing to do. The SDL
// and headless backends share it.
#include "platform/arguments.h"

void programArguments(int*, char***) {}
