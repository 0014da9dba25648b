// The issue's module, checked by loading it the way the player does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "issue/problems.h"
#include "music/song.h"

// True when the player loads the module (by the rules of mode) and it has a song to play. A
// module whose sizes reach past its end plays, the missing bytes as silence, as the player
// and quorvel-xm take it; warnings, when given, then says how many bytes are missing.
bool checkIssueModule(const std::string& file, const uint8_t* bytes, size_t size, IssueProblems& problems,
                      PlaybackMode mode = playViewer, IssueProblems* warnings = nullptr);
