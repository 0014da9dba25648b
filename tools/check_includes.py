#!/usr/bin/env python3
"""Checks the include rule: every #include "..." of the program's own folders names a folder
that the rule lets that folder include.

    check_includes.py SOURCE_DIR

The rule is the table under "What may include what" in docs/architecture.md, its one
statement: a row names a folder in its first cell and, in backticks in its second, the
folders its files may include besides their own. A file belongs to the row of the longest
folder that holds it, an include to the row of the longest folder its path starts with,
so platform/sdl/ is a folder of its own beside platform/. Files in no row (tests/, bench/)
are not checked. Each include the rule forbids is one line, file:line: what; the exit
status is 1 when there is one, 2 when the table cannot be read.
"""
import os
import re
import sys

RULE_PAGE = "docs/architecture.md"
RULE_HEADING = "## What may include what"
SOURCE_ENDINGS = (".c", ".cpp", ".h", ".hpp", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROW = re.compile(r"^\|\s*`([A-Za-z0-9_./-]+/)`\s*\|(.*)\|\s*$")
FOLDER = re.compile(r"`([A-Za-z0-9_./-]+/)`")


def read_rule(root):
    """The table's rows: folder -> the folders it may include (its own among them)."""
    path = os.path.join(root, RULE_PAGE)
    try:
        with open(path, encoding="utf-8") as page:
            lines = page.read().split("\n")
    except OSError as error:
        sys.exit(f"{path}: {error.strerror}")
    rule = {}
    inside = False
    for line in lines:
        if line.startswith("## "):
            inside = line.strip() == RULE_HEADING
            continue
        match = ROW.match(line) if inside else None
        if match:
            folder = match.group(1)
            rule[folder] = {folder} | set(FOLDER.findall(match.group(2)))
    if not rule:
        print(f'{path}: no table of folders under "{RULE_HEADING}"', file=sys.stderr)
        sys.exit(2)
    return rule


def row_of(path, rule):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in rule:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root):
    rule = read_rule(root)
    # Folders at the top of the tree: an include naming one of them is the project's own.
    top = {name for name in os.listdir(root) if os.path.isdir(os.path.join(root, name))}
    faults = []
    for start in sorted({folder.split("/")[0] for folder in rule}):
        for directory, subfolders, files in os.walk(os.path.join(root, start)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                full = os.path.join(directory, name)
                source = os.path.relpath(full, root).replace(os.sep, "/")
                own = row_of(source, rule)
                if own is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = match.group(1)
                        if included.split("/")[0] not in top:
                            continue  # beside the file, or a system's header in quotes
                        target = row_of(included, rule)
                        if target not in rule[own]:
                            others = " ".join(sorted(rule[own] - {own}))
                            allowed = f"its own files and {others}" if others else "only its own files"
                            faults.append(f"{source}:{number}: includes {included}, but {own} may include "
                                          f"{allowed} ({RULE_PAGE})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_includes.py SOURCE_DIR")
    sys.exit(check(sys.argv[1]))
