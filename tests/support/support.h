// What the tests and the developer tools share: a command run through the shell, with what
// it wrote and its exit code, and whole files read and written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CommandOutcome {
  int status;          // the exit code, or -1 when the program did not exit normally
  std::string output;  // its standard output (and its errors, where the command says 2>&1)
};

// Runs the command through /bin/sh and waits for it to end.
CommandOutcome runCommand(const std::string& command);

// The whole file into bytes (replacing what they held); false when it cannot be opened or
// read.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
// The same, empty when the file cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);

// Writes the whole file, replacing what was there; false when it cannot.
bool writeFileBytes(const std::string& path, const void* bytes, size_t size);
bool writeFileText(const std::string& path, const std::string& text);
