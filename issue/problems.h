// The problems found in an issue folder, each tied to a file and, where one applies, a line
// and a column, and printed one a line as "file:line:column: message". Used by every reader
// of the folder; nothing here touches a file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct IssueProblem {
  std::string file;     // name inside the issue folder, e.g. "pages/page04.txt"
  int32_t line;         // 1-based; 0 when no line applies
  int32_t column;       // 1-based character of the line; 0 when none applies
  std::string message;
};

struct IssueProblems {
  std::vector<IssueProblem> list;
};

// A file that is wrong everywhere says so this many times, then how many more there are.
constexpr int32_t problemsShownPerFile = 20;

// printf-style message. MinGW's own printf is checked as such (%zu included).
#ifdef __MINGW_PRINTF_FORMAT
#define QUORVEL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define QUORVEL_PRINTF_FORMAT printf
#endif
std::string problemText(const char* format, ...) __attribute__((format(QUORVEL_PRINTF_FORMAT, 1, 2)));
void addProblem(IssueProblems& problems, const std::string& file, int32_t line, int32_t column,
                const std::string& message);
// "FOLDER/file:line:column: message", the line and column left out where they are 0; the
// folder is left out when empty.
std::string formatProblem(const IssueProblem& problem, const std::string& folder);
// Prints each problem on a line of its own, at most problemsShownPerFile a file.
void printProblems(const IssueProblems& problems, const std::string& folder, FILE* out);
