// The programs' old name for the release's version header (platform/version.h).
#pragma once
#include "platform/version.h"
