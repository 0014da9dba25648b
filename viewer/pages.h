// The page table's filling from page texts handed in directly (the issue's own texts are
// read from the embedded data by fillPageTable). Main thread only.
#pragma once
#include <string_view>

#include "viewer/viewer.h"

// texts[p - 1] is page p: CP437 bytes, each line ended by '\n' (a last line without one
// counts too). Cells share the bytes of the texts, which must outlive the table. A page of
// more than 5000 lines keeps its first 5000, so that its end marker still has a slot.
void fillPageTableFrom(Viewer& viewer, const std::string_view texts[pageCount]);
