// Pages and the ticker as an editor writes them: UTF-8 (with or without a byte-order mark)
// or CP437 bytes, turned into the CP437 lines the viewer carries, with every line that the
// viewer would show wrongly reported. Used by the build step and by --issue at run time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/problems.h"

// One UTF-8 sequence at bytes[at..] (at < size): the code point and the sequence's length,
// or a length of 0 when the bytes there are not UTF-8 (overlong forms and surrogates
// included).
uint32_t decodeUtf8(const uint8_t* bytes, size_t size, size_t at, int32_t& length);

// How a text file was read.
enum TextEncoding : int32_t { textCp437, textUtf8, textUtf8WithMark };

// How the issue's manifest says its text files are saved (encoding = auto, utf-8, cp437).
enum TextChoice : int32_t { textAuto, textChooseUtf8, textChooseCp437 };

// The file's lines in CP437, split at '\n' (a "\r\n" ending counts as '\n'; a final newline
// ends the last line rather than starting an empty one), and the carried form: the same
// text as CP437 bytes, without the byte-order mark and the '\r' of "\r\n". A file is UTF-8
// when it starts with the byte-order mark, or when it holds bytes above 0x7F and all of it
// is valid UTF-8; otherwise its bytes are CP437 codes. A character that CP437 lacks, or a
// byte that is not UTF-8 in a marked file, is a problem at its line and column. A file that
// holds UTF-8 sequences and also bytes that are not UTF-8 (text saved in Latin-1 beside
// text saved in UTF-8) is a problem at the first such byte. Declared utf-8, every file is
// read as UTF-8; declared cp437, every byte is a code (and a byte-order mark a problem).
struct IssueText {
  std::vector<std::string> lines;
  std::string carried;
  TextEncoding encoding;
};
bool decodeIssueText(const std::string& file, const uint8_t* bytes, size_t size, IssueText& text,
                     IssueProblems& problems, TextChoice choice = textAuto);


// decodeIssueText and the check of its kind together; carried is set on success.
bool readPageFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                  IssueProblems& problems, TextChoice choice = textAuto);
bool readTickerFile(const std::string& file, const uint8_t* bytes, size_t size, std::string& carried,
                    IssueProblems& problems, TextChoice choice = textAuto);
