// The issue's manifest, issue.ini: lines of "key = value", every key optional. It names the
// magazine and the issue (the window's title), says how the text files are saved and by
// which rules the music plays. Read by the folder reader, the issue file's reader and the
// programs (for the title); nothing here touches a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "issue/problems.h"
#include "issue/text.h"
#include "music/song.h"

constexpr const char* manifestName = "issue.ini";
// No value is longer, in characters: a title of three of them still fits a window's caption.
constexpr int32_t manifestValueLimit = 60;

struct IssueManifest {
  std::string name;    // the magazine's name, UTF-8; empty when not given
  std::string number;  // the issue's number, as the editor writes it ("13", "XIII")
  std::string date;    // the issue's date, as the editor writes it ("January 2027")
  TextChoice encoding = textAuto;
  PlaybackMode music = playViewer;
};

// Reads the manifest's text (UTF-8, with or without a byte-order mark). Every unknown key,
// unknown value, key given twice or line that is no "key = value" is a problem at its line
// and column; true when there is none. Blank lines and lines starting with # or ; are left
// out.
bool parseIssueManifest(const std::string& file, const uint8_t* bytes, size_t size, IssueManifest& manifest,
                        IssueProblems& problems);

// The window's title: "QUORVEL" without name, number and date; otherwise the name (QUORVEL
// when none is given), ", issue NUMBER" and " (DATE)", each where given.
std::string issueTitle(const IssueManifest& manifest);

// The manifest of the issue the viewer shows now (the embedded table, or the one an issue
// folder or file put in its place); the defaults when it has none.
IssueManifest shownManifest();
