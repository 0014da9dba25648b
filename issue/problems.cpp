// Collecting and printing an issue folder's problems.
#include "issue/problems.h"

#include <cstdarg>
#include <map>

// A message longer than 511 characters is cut to fit the buffer, so a long name or text cannot
// overflow it.
std::string problemText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

void addProblem(IssueProblems& problems, const std::string& file, int32_t line, int32_t column,
                const std::string& message) {
  problems.list.push_back(IssueProblem{file, line, column, message});
}

std::string formatProblem(const IssueProblem& problem, const std::string& folder) {
  // A problem of the folder itself has no file name.
  std::string text = folder.empty() ? problem.file : problem.file.empty() ? folder : folder + "/" + problem.file;
  // A column is written just when there is a line as well, since a column alone would read as a
  // line number.
  if (problem.line > 0) text += ":" + std::to_string(problem.line);
  if (problem.line > 0 && problem.column > 0) text += ":" + std::to_string(problem.column);
  return text + ": " + problem.message;
}

void printProblems(const IssueProblems& problems, const std::string& folder, FILE* out) {
  // Totals are counted first, because the "more problems" line comes while the list is still being
  // walked. With 25 problems in a file, the first 20 are printed, the 21st finds n at 20 and
  // prints "5 more", and the rest print nothing.
  std::map<std::string, int32_t> perFile;
  for (const IssueProblem& p : problems.list) ++perFile[p.file];
  std::map<std::string, int32_t> shown;
  for (const IssueProblem& p : problems.list) {
    int32_t& n = shown[p.file];
    if (n < problemsShownPerFile) std::fprintf(out, "%s\n", formatProblem(p, folder).c_str());
    if (n == problemsShownPerFile) {
      IssueProblem more{p.file, 0, 0, problemText("%d more problems in this file", perFile[p.file] - n)};
      std::fprintf(out, "%s\n", formatProblem(more, folder).c_str());
    }
    ++n;
  }
}
