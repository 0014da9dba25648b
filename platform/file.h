// Reading existing files. Called by the thread that loads (the player's caller thread).
#pragma once
#include <cstdint>

struct FileHandle {
  int32_t descriptor;  // -1 when no file is open
};

// Opens an existing file for reading; others may read it too. False when it cannot.
bool fileOpenRead(FileHandle* file, const char* path);
// Reads at most count bytes at the current position; returns the number read (0 at the end
// or on an error).
uint32_t fileRead(FileHandle* file, void* destination, uint32_t count);
// Sets the position to offset (relative false) or position + offset (relative true), kept
// within 0 .. the file's size, and returns the new position.
uint64_t fileSeek(FileHandle* file, int64_t offset, bool relative);
// Harmless on a closed handle.
void fileClose(FileHandle* file);
