// The ticker text composed from pieces handed in directly (composeTicker reads the issue's
// pieces from the embedded data). Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "viewer/viewer.h"

// The ticker's limits and colour codes: issue/limits.h.

// Joins the leading spaces and the pieces, in order, into the TickerLine; text past its
// capacity is dropped. Also puts the ticker state at its start: position 0, x 0, white.
void composeTickerFrom(Viewer& viewer, const std::string_view* pieces, int32_t pieceCount);
