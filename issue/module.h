// The issue's module, checked by loading it the way the player does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "issue/problems.h"

// True when the player loads the module and it has a song to play.
bool checkIssueModule(const std::string& file, const uint8_t* bytes, size_t size, IssueProblems& problems);
