#!/usr/bin/env python3
"""Writes the text of issue 12 (December 2026): the ten pages and the ticker.

    python3 content/generators/gen_issue_text.py [--check] [ASSETS_DIR]   (default: content/issue/)

With --check nothing is written: the exit code says whether the files in ASSETS_DIR are
what the generator writes.

Every figure on every page comes from one data set of releases made here with a seeded
generator of our own, so the monthly, yearly and all-time tables, the per-group statistics
and the groups of the month and of the year agree with one another. The output is the
same on every run: content/issue/pages/page01.txt .. page10.txt (code page 437 bytes, one text
line per line, each ended by a newline) and content/issue/ticker.txt (nine pieces, one a line).
"""

import os
import sys
import textwrap

from prng import Prng

ISSUE = 12
ISSUE_YEAR = 2026
ISSUE_MONTH = 12
FIRST_YEAR = 1994
WIDTH = 80

# Text lines of each page (the viewer adds the end marker after the last one), and how
# many of them are empty in the whole issue.
PAGE_LINES = [455, 1374, 41, 26, 47, 20, 161, 40, 36, 20]
TOTAL_EMPTY = 430

# The text window fades its top 49 and bottom 24 pixel rows in and out. A page comes up
# with its first four lines (0 to 3) in the top fade, and at End its last three in the
# bottom fade: so every page starts with four empty lines and ends with three, and its
# first text (a heading, a banner) and its last sit in full colour. PAGE_LINES are the
# pages as composed; SHOWN_LINES, once known, the pages as the reader gets them.
TOP_CLEAR = 4
BOTTOM_CLEAR = 3
SHOWN_LINES = None


def shown_lines(page):
    """Lines of a page (1..10) as the reader gets it; before the first pass, as composed."""
    return (SHOWN_LINES or PAGE_LINES)[page - 1]


def clear_of_fades(lines):
    """The page with exactly TOP_CLEAR empty lines before its text and BOTTOM_CLEAR after."""
    first = 0
    while first < len(lines) and lines[first] == "":
        first += 1
    last = len(lines)
    while last > first and lines[last - 1] == "":
        last -= 1
    return [""] * TOP_CLEAR + lines[first:last] + [""] * BOTTOM_CLEAR
TICKER_LENGTHS = [112, 227, 97, 99, 93, 101, 87, 72, 308]
TICKER_CODES = 23

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
MONTH_ABBR = [m[:3] for m in MONTHS]
TYPES = ["music disk", "pack", "single track"]     # index 0, 1, 2 in every count triple
TYPE_PLURAL = ["Music disks", "Packs", "Single tracks"]

FULL, LOWER, LEFT, RIGHT, UPPER = "\u2588", "\u2584", "\u258c", "\u2590", "\u2580"
SHADE = ["\u2591", "\u2592", "\u2593"]              # 0xB0 light, 0xB1 medium, 0xB2 dark
DOT = "\u00b7"                                     # 0xFA middle dot


# ---------------------------------------------------------------------------------------
# A small generator of our own (SplitMix64), so the issue does not depend on any library.

# ---------------------------------------------------------------------------------------
# The scene: 150 groups with invented names, and every release they made since 1994.

GROUP_NAMES = """
Aldervox Ambrelith Arkquin Auvrenne Azmirel Avoquel Brommeldt Brixenhal Belqora Bundraxe
Byrrmo Bluvane Corvalith Cindrebox Caldrune Clyvex Cravennor Cuthmere Drossnik Duvrelle
Dahlquint Drumvess Dweomark Dyxel Elmqirra Embrevane Eskaloom Evrinox Ezrathel Fennock
Floxmire Fyrdelle Fuzwen Felqorn Grunmalt Glimmerdax Gorvenna Gyllwick Gazmori Halvex
Hexmorrow Hollinquay Hurdavel Hyvrinth Ilvarest Inkspurr Izomelle Ibbenrax Jaskuvel Jovrimm
Juxtalon Jelqua Kelbrix Kavorrin Klyster Korrawend Kwimble Lumvrey Lorquell Lyxmoth
Laddrivane Luzenbeck Mornquell Mavrissa Murkelund Myxolane Meldrack Mozzquin Nebbolune
Nivroth Nuxhallow Norrqast Nyvelle Orbelqua Ozmandrel Oddfrenne Olvetrix Oxquarrel Phaxor
Plinthora Pravoole Pezzmark Purrvane Pyrrolux Quillfen Quorbis Qwendral Quibbeln Rimvelle
Roskadur Ruxmoore Ryllbrand Rhombique Skarlume Sylvrex Snorvald Spindlequay Stravoss
Sulvenor Scrimlet Tessaloo Trivorne Tumblewax Thrennic Torqueval Tyxmalin Ubrivel Ulmorra
Umbravex Urrisande Uvolk Velmora Vantrisk Vorrleen Vexabolt Vyndrame Volquarre Wimbrelle
Wuxmarrow Wendelqua Wyvrosk Wobblemere Xandrelle Xyrrevane Xentrobo Yantrope Yorrimax
Yzelmund Zorvane Zimmerquel Zeltravo Zyphonne Zanquorra Gravelune Tindermox Hobbequin
Marrowdyne Pellqorvin Crumbrelle Sorrowick Dazzlefen Ombrevane Krellwaith Fizzmorra
Quaventh Rostelmire Vorbalune Jibberlode Merrowquill Aubelfrax
""".split()

# A few groups carry a word after their name, as groups like to.
NAME_SUFFIXES = {"Halvex": "Unit", "Kelbrix": "Audio", "Drumvess": "Tone", "Phaxor": "Sound",
                 "Ubrivel": "Works", "Lumvrey": "Sonic", "Quorbis": "Labs", "Thrennic": "Tone",
                 "Gazmori": "Crew", "Zeltravo": "Sound", "Nivroth": "Audio", "Clyvex": "Unit",
                 "Wyvrosk": "Labs", "Myxolane": "Works", "Snorvald": "Sonic"}

TITLE_ADJECTIVES = """Amber Copper Hollow Quiet Pewter Velvet Broken Paper Distant Frozen
Electric Golden Drowsy Lonely Crooked Rusty Sleepy Tidal Violet Brass Midnight Gentle
Restless Woven Glass Hidden Static Neon Dusty Northern Carmine Sunken Tangled Bright
Salted Patient Faded Lunar Gilded Crystal""".split()
TITLE_NOUNS = """Lanterns Orbit Tides Harbour Engines Circuits Gardens Echoes Meadow Signal
Clockwork Rivers Voltage Ember Horizon Lullaby Machines Mirrors Wires Thunder Comets
Pulses Islands Sparrows Arcade Corridor Avalanche Fountain Cathedral Parade Ribbons
Satellites Tunnels Weather Windows Blossom Ladder Furnace Carousel Junction""".split()


def make_groups(rng):
    names = []
    for base in GROUP_NAMES:
        names.append(base + " " + NAME_SUFFIXES[base] if base in NAME_SUFFIXES else base)
    assert len(names) == 150 and len(set(names)) == 150, len(names)
    groups = []
    for name in names:
        roll = rng.unit()
        if roll < 0.40:
            founded = FIRST_YEAR + rng.below(9)            # the first wave, 1994..2002
        elif roll < 0.70:
            founded = 2003 + rng.below(12)                 # 2003..2014
        elif roll < 0.95:
            founded = 2015 + rng.below(11)                 # 2015..2025
        else:
            founded = ISSUE_YEAR
        start_month = 1 + rng.below(12 if founded < ISSUE_YEAR else ISSUE_MONTH)
        if founded >= 2016 or rng.unit() < 0.45:
            last = ISSUE_YEAR
        else:
            last = min(ISSUE_YEAR - 1, founded + 2 + rng.below(14))
        rate = 0.2 + 2.0 * rng.unit() ** 2.0              # releases a month at full pace
        disk = 0.04 + 0.14 * rng.unit()
        pack = 0.12 + 0.26 * rng.unit()
        groups.append({"name": name, "founded": founded, "start_month": start_month,
                       "last": last, "rate": rate, "mix": (disk, pack, 1.0 - disk - pack),
                       "form": {}})
    return groups


# How lively the whole scene was each year, 1994..2026: the first wave, the long quiet
# after it and the return of the last few years.
SCENE_PACE = [0.35, 0.55, 0.75, 0.9, 1.0, 1.0, 0.95, 0.85, 0.75, 0.65, 0.55, 0.5, 0.45,
              0.42, 0.4, 0.38, 0.36, 0.35, 0.35, 0.36, 0.38, 0.4, 0.43, 0.46, 0.5, 0.56,
              0.62, 0.68, 0.74, 0.8, 0.86, 0.92, 1.0]


def days_in_month(year, month):
    if month == 2:
        return 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return 30 if month in (4, 6, 9, 11) else 31


def make_title(rng):
    form = rng.below(4)
    a, n, m = rng.pick(TITLE_ADJECTIVES), rng.pick(TITLE_NOUNS), rng.pick(TITLE_NOUNS)
    if form == 0:
        return a + " " + n
    if form == 1:
        return n + " of " + m
    if form == 2:
        return "The " + a + " " + n
    return a + " " + m


def make_releases(rng, groups):
    releases = []     # (year, month, day, group index, type, title), in date order
    for year in range(FIRST_YEAR, ISSUE_YEAR + 1):
        for gi, g in enumerate(groups):
            # A group has good and bad years of its own.
            g["form"][year] = rng.between(0.45, 1.6)
        for month in range(1, 13):
            if year == ISSUE_YEAR and month > ISSUE_MONTH:
                break
            month_releases = []
            for gi, g in enumerate(groups):
                if (year, month) < (g["founded"], g["start_month"]) or year > g["last"]:
                    continue
                months_in = (year - g["founded"]) * 12 + month - g["start_month"]
                warmup = 0.5 if months_in < 6 else 1.0
                mean = g["rate"] * SCENE_PACE[year - FIRST_YEAR] * g["form"][year] * warmup
                count = rng.poisson(mean)
                if months_in == 0:
                    count = max(count, 1)            # a group is founded by its first release
                for _ in range(count):
                    roll, kind = rng.unit(), 2
                    if roll < g["mix"][0]:
                        kind = 0
                    elif roll < g["mix"][0] + g["mix"][1]:
                        kind = 1
                    day = 1 + rng.below(days_in_month(year, month))
                    month_releases.append((year, month, day, gi, kind, make_title(rng)))
            month_releases.sort(key=lambda r: (r[2], r[3]))
            releases.extend(month_releases)
    return releases


# ---------------------------------------------------------------------------------------
# Counting: everything the pages show is a count over the one list of releases.

class Scene:
    def __init__(self, groups, releases):
        self.groups = groups
        self.releases = releases
        self.names = [g["name"] for g in groups]

    def select(self, year=None, month=None, group=None):
        return [r for r in self.releases
                if (year is None or r[0] == year) and (month is None or r[1] == month)
                and (group is None or r[3] == group)]

    def counts_by_group(self, year=None, month=None):
        counts = {}
        for r in self.select(year, month):
            c = counts.setdefault(r[3], [0, 0, 0])
            c[r[4]] += 1
        return counts

    def ranking(self, year=None, month=None):
        """Groups with a release in the period, best first: (rank, group, counts).
        The order is releases in all, then music disks, then packs; equal on all three
        share a rank, and are listed by name."""
        counts = self.counts_by_group(year, month)
        order = sorted(counts, key=lambda gi: (-sum(counts[gi]), -counts[gi][0],
                                               -counts[gi][1], self.names[gi]))
        rows, rank, previous = [], 0, None
        for position, gi in enumerate(order, 1):
            key = (sum(counts[gi]), counts[gi][0], counts[gi][1])
            if key != previous:
                rank, previous = position, key
            rows.append((rank, gi, counts[gi]))
        return rows

    def rank_of(self, ranking, gi):
        for rank, g, _ in ranking:
            if g == gi:
                return rank
        return None


def triple(releases):
    c = [0, 0, 0]
    for r in releases:
        c[r[4]] += 1
    return c


def date_text(r):
    return "%d %s %d" % (r[2], MONTHS[r[1] - 1], r[0])


def ordinal(n):
    if 10 <= n % 100 <= 20:
        return "%dth" % n
    return "%d%s" % (n, {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th"))


def with_article(word):
    return ("an " if word[0] in "aeiou8" or word.startswith(("11", "18")) else "a ") + word


def kinds_short(c):
    """A count triple in few words: "6 (1 disk, 2 packs, 3 tracks)"."""
    parts = [plural(n, word) for n, word in zip(c, ("disk", "pack", "track")) if n]
    return "%d (%s)" % (sum(c), ", ".join(parts))


def number_word(n):
    words = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
             "ten", "eleven", "twelve"]
    return words[n] if n < len(words) else str(n)


def plural(n, one, many=None):
    return "%d %s" % (n, one if n == 1 else (many or one + "s"))


# ---------------------------------------------------------------------------------------
# Block art: a big-letter alphabet five pixels high.

GLYPHS = {
    "A": [".##.", "#..#", "####", "#..#", "#..#"],
    "B": ["###.", "#..#", "###.", "#..#", "###."],
    "C": [".###", "#...", "#...", "#...", ".###"],
    "D": ["###.", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "###.", "#...", "####"],
    "F": ["####", "#...", "###.", "#...", "#..."],
    "G": [".###", "#...", "#.##", "#..#", ".###"],
    "H": ["#..#", "#..#", "####", "#..#", "#..#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "J": ["..##", "...#", "...#", "#..#", ".##."],
    "K": ["#..#", "#.#.", "##..", "#.#.", "#..#"],
    "L": ["#...", "#...", "#...", "#...", "####"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "###.", "#...", "#..."],
    "Q": [".##.", "#..#", "#..#", "#.#.", ".#.#"],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#..#", "#..#", "#..#", "#..#", ".##."],
    "V": ["#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "X": ["#..#", "#..#", ".##.", "#..#", "#..#"],
    "Y": ["#...#", ".#.#.", "..#..", "..#..", "..#.."],
    "Z": ["####", "...#", ".##.", "#...", "####"],
    "0": [".##.", "#..#", "#..#", "#..#", ".##."],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###.", "...#", ".##.", "#...", "####"],
    "3": ["###.", "...#", ".##.", "...#", "###."],
    "4": ["#..#", "#..#", "####", "...#", "...#"],
    "5": ["####", "#...", "###.", "...#", "###."],
    "6": [".##.", "#...", "###.", "#..#", ".##."],
    "7": ["####", "...#", "..#.", ".#..", ".#.."],
    "8": [".##.", "#..#", ".##.", "#..#", ".##."],
    "9": [".##.", "#..#", ".###", "...#", ".##."],
    "-": ["...", "...", "###", "...", "..."],
    ".": [".", ".", ".", ".", "#"],
    "'": ["#", "#", ".", ".", "."],
    "!": ["#", "#", "#", ".", "#"],
    " ": ["..", "..", "..", "..", ".."],
}


def pixel_rows(text):
    """The five pixel rows of a text in the big alphabet, one pixel gap between letters."""
    rows = [""] * 5
    for i, ch in enumerate(text.upper()):
        glyph = GLYPHS[ch]
        for y in range(5):
            rows[y] += ("." if i else "") + glyph[y]
    return rows


def big_text(text, indent=None):
    """Three text lines: each cell shows two pixel rows with the half blocks."""
    rows = pixel_rows(text) + ["." * len(pixel_rows(text)[0])]
    lines = []
    for pair in range(3):
        top, bottom = rows[2 * pair], rows[2 * pair + 1]
        cells = []
        for t, b in zip(top, bottom):
            cells.append({(False, False): " ", (True, False): UPPER, (False, True): LOWER,
                          (True, True): FULL}[(t == "#", b == "#")])
        lines.append("".join(cells))
    width = len(lines[0])
    assert width <= WIDTH, text
    pad = (WIDTH - width) // 2 if indent is None else indent
    return [(" " * pad + line).rstrip() for line in lines]


def logo(text):
    """The banner: the big alphabet with each pixel two full blocks wide and a line high,
    and a light shadow one cell below and to the right."""
    rows = pixel_rows(text)
    height, width = len(rows), len(rows[0]) * 2 + 1
    grid = [[" "] * width for _ in range(height + 1)]
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if p == "#":
                grid[y][2 * x] = grid[y][2 * x + 1] = FULL
    for y in range(height):
        for c in range(width - 1):
            if grid[y][c] == FULL and grid[y + 1][c + 1] == " ":
                grid[y + 1][c + 1] = SHADE[0]
    lines = ["".join(r).rstrip() for r in grid]
    assert max(len(s) for s in lines) <= WIDTH, text
    pad = (WIDTH - max(len(s) for s in lines)) // 2
    return [(" " * pad + s).rstrip() for s in lines]


def bar(value, scale, width, shade):
    """A bar of shade characters, at least one character for any nonzero value."""
    n = 0 if value == 0 else max(1, int(round(value * width / scale)))
    return shade * min(n, width)


def center(s):
    return (" " * ((WIDTH - len(s)) // 2) + s).rstrip()


def wrap(text, indent=2, width=76):
    return textwrap.wrap(" ".join(text.split()), width=width, initial_indent=" " * indent,
                         subsequent_indent=" " * indent, break_on_hyphens=False)


def paragraphs(*texts, indent=2, width=76):
    """Paragraphs of running text, a blank line after each."""
    out = []
    for t in texts:
        out += wrap(t, indent, width) + [""]
    return out


def leader(left, width):
    """Text followed by a dot leader, exactly width characters."""
    if len(left) + 2 > width:
        raise ValueError(left)
    return left + " " + "." * (width - len(left) - 2) + " "


def rule(width=WIDTH):
    return "-" * width


def heading(title, captions, fields):
    """One heading line: the title at the left, each caption right-aligned over its field
    (the fields are the right-hand columns of the table, widths from left to right)."""
    start = WIDTH - sum(fields)
    assert len(title) < start, title
    line = title.ljust(start)
    for caption, f in zip(captions, fields):
        line += caption.rjust(f)
    return line.rstrip()


def table_row(rank, name, values, fields):
    """A ranked row: place, name and dot leader, then the values in their fields."""
    left = ("%d." % rank).rjust(4) + " " + name if rank is not None else "     " + name
    line = leader(left, WIDTH - sum(fields))
    for v, f in zip(values, fields):
        line += str(v).rjust(f)
    assert len(line) <= WIDTH
    return line.rstrip()


# ---------------------------------------------------------------------------------------
# Fitting a page to its exact number of lines.

SLACK = object()        # a place where a page may take extra blank lines
EXTRAS = object()       # the place where a page's spare text lines go, if it needs them


def fit(lines, total, empty, extras=()):
    """Pads a composed page to exactly `total` lines of which `empty` are empty: blank
    lines go to the page's slack points in turn, from the first; as many of the `extras`
    (non-empty lines of the page's own, in order) as the page needs go at its EXTRAS
    point. A page that is already too long stops the generator."""
    lines = [s if s is SLACK or s is EXTRAS else s.rstrip() for s in lines]
    extras = [s.rstrip() for s in extras]
    content = [s for s in lines if s is not SLACK and s is not EXTRAS]
    have_empty = sum(1 for s in content if s == "")
    have_text = len(content) - have_empty
    want_text = total - empty
    if have_text > want_text or have_empty > empty:
        raise SystemExit("page too long: %d text lines (room for %d), %d empty (room for %d)"
                         % (have_text, want_text, have_empty, empty))
    extra_text = list(extras)[:want_text - have_text]
    if len(extra_text) < want_text - have_text:
        raise SystemExit("page short of %d text lines" % (want_text - have_text - len(extra_text)))
    assert all(s != "" for s in extra_text)
    slack_points = [i for i, s in enumerate(lines) if s is SLACK]
    blanks = [0] * len(slack_points)
    for k in range(empty - have_empty):
        if not slack_points:
            raise SystemExit("page needs %d more blank lines but has no slack"
                             % (empty - have_empty))
        blanks[k % len(slack_points)] += 1
    out, point = [], 0
    for s in lines:
        if s is SLACK:
            out += [""] * blanks[point]
            point += 1
        elif s is EXTRAS:
            out += extra_text
            extra_text = []
        else:
            out.append(s)
    out += extra_text
    assert len(out) == total and sum(1 for s in out if s == "") == empty
    return out


# ---------------------------------------------------------------------------------------
# Pages 3 to 8: the ranked tables.

GROUP_FIELDS = [6, 7, 8, 7, 6]


def group_rows(scene, ranking, count, previous=None):
    rows = []
    for rank, gi, c in ranking[:count]:
        before = "-"
        if previous is not None:
            r = scene.rank_of(previous, gi)
            before = str(r) if r is not None else "-"
        rows.append(table_row(rank, scene.names[gi], c + [sum(c), before], GROUP_FIELDS))
    return rows


def total_row(label, c, extra=""):
    return table_row(None, label, c + [sum(c), extra], GROUP_FIELDS)


def page_monthly_chart(scene, facts):
    month = scene.ranking(ISSUE_YEAR, ISSUE_MONTH)
    november = scene.ranking(ISSUE_YEAR, ISSUE_MONTH - 1)
    c = triple(scene.select(ISSUE_YEAR, ISSUE_MONTH))
    shown = 30
    lines = ["", heading("THE DECEMBER 2026 CHART", ["DISKS", "PACKS", "TRACKS", "TOTAL", "NOV"],
                     GROUP_FIELDS), rule()]
    lines += group_rows(scene, month, shown, november)
    lines += [rule(), total_row("All %d groups of the month" % len(month), c), SLACK]
    lines += wrap("The chart counts every release dated in December 2026: %s from %d "
                  "groups, of which the %d busiest are shown. NOV is a group's place in the "
                  "November chart, a dash if it released nothing in November. Groups level "
                  "on releases are split by music disks, then by packs; groups level on all "
                  "three share a place." % (plural(sum(c), "release"), len(month), shown), 1, 78)
    return lines


def week_rows(scene, year, month):
    weeks = []
    last = days_in_month(year, month)
    for first in range(1, last + 1, 7):
        end = min(first + 6, last)
        rel = [r for r in scene.select(year, month) if first <= r[2] <= end]
        weeks.append(("%s %d to %d" % (MONTH_ABBR[month - 1], first, end), triple(rel)))
    return weeks


def ranked_labels(items):
    """(label, counts) pairs ranked like groups: total, disks, packs; ties share a place."""
    order = sorted(range(len(items)), key=lambda i: (-sum(items[i][1]), -items[i][1][0],
                                                     -items[i][1][1], i))
    out, rank, previous = [], 0, None
    for position, i in enumerate(order, 1):
        key = (sum(items[i][1]), items[i][1][0], items[i][1][1])
        if key != previous:
            rank, previous = position, key
        out.append((rank, items[i]))
    return out


def page_monthly_overview(scene, facts):
    fields = [10, 10, 10]
    dec, nov = scene.select(ISSUE_YEAR, 12), scene.select(ISSUE_YEAR, 11)
    last_dec = scene.select(ISSUE_YEAR - 1, 12)
    periods = [dec, nov, last_dec]
    lines = [SLACK, "", heading("DECEMBER 2026 IN FIGURES", ["DEC 2026", "NOV 2026", "DEC 2025"], fields),
             rule()]
    kinds = ranked_labels([(TYPE_PLURAL[k], [triple(dec)[k], 0, 0]) for k in range(3)])
    for rank, (label, _) in kinds:
        k = TYPE_PLURAL.index(label)
        lines.append(table_row(rank, label, [triple(p)[k] for p in periods], fields))
    lines.append(table_row(None, "All releases", [len(p) for p in periods], fields))
    lines.append(table_row(None, "Groups with a release",
                           [len(set(r[3] for r in p)) for p in periods], fields))
    lines.append(table_row(None, "Groups with their first release",
                           [len(facts["debuts"](p)) for p in periods], fields))
    lines.append("")
    wfields = [6, 7, 8, 7]
    lines += [heading("THE WEEKS OF DECEMBER 2026 RANKED", ["DISKS", "PACKS", "TRACKS",
                                                            "TOTAL"], wfields), rule()]
    for rank, (label, c) in ranked_labels(week_rows(scene, ISSUE_YEAR, ISSUE_MONTH)):
        lines.append(table_row(rank, label, c + [sum(c)], wfields))
    lines.append("")
    days = [("%s %d %s" % (weekday(ISSUE_YEAR, 12, d), d, MONTHS[11]),
             triple([r for r in dec if r[2] == d])) for d in range(1, 32)]
    lines += [heading("THE BUSIEST DAYS OF DECEMBER 2026", ["DISKS", "PACKS", "TRACKS",
                                                            "TOTAL"], wfields), rule()]
    for rank, (label, c) in ranked_labels(days)[:5]:
        lines.append(table_row(rank, label, c + [sum(c)], wfields))
    return lines


def weekday(year, month, day):
    # Zeller's congruence, giving the English day name.
    m, y = (month + 12, year - 1) if month < 3 else (month, year)
    h = (day + (13 * (m + 1)) // 5 + y % 100 + (y % 100) // 4 + (y // 100) // 4
         + 5 * (y // 100)) % 7
    return ["Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"][h]


def page_yearly_statistics(scene, facts):
    year = scene.ranking(ISSUE_YEAR)
    before = scene.ranking(ISSUE_YEAR - 1)
    c = triple(scene.select(ISSUE_YEAR))
    shown = 40
    lines = ["", heading("THE YEAR 2026: GROUPS BY RELEASES", ["DISKS", "PACKS", "TRACKS", "TOTAL",
                                                           "2025"], GROUP_FIELDS), rule()]
    lines += group_rows(scene, year, shown, before)
    lines += [rule(), total_row("All %d groups of the year" % len(year), c), SLACK]
    lines += wrap("The %d busiest of %d groups; the last column is a group's place in 2025."
                  % (shown, len(year)), 1, 78)
    return lines


def page_yearly_overview(scene, facts):
    fields = [6, 7, 8, 7, 7]
    items = []
    for m in range(1, 13):
        rel = scene.select(ISSUE_YEAR, m)
        items.append((MONTHS[m - 1] + " 2026", triple(rel), len(set(r[3] for r in rel))))
    lines = ["", heading("2026 MONTH BY MONTH, RANKED", ["DISKS", "PACKS", "TRACKS", "TOTAL",
                                                     "GROUPS"], fields), rule()]
    for rank, (label, c) in ranked_labels([(i[0], i[1]) for i in items]):
        groups = [i[2] for i in items if i[0] == label][0]
        lines.append(table_row(rank, label, c + [sum(c), groups], fields))
    rel = scene.select(ISSUE_YEAR)
    lines += [rule(), table_row(None, "The whole year", triple(rel) + [len(rel),
                                len(set(r[3] for r in rel))], fields), SLACK]
    lines += wrap("GROUPS counts the groups with at least one release in the month; %d "
                  "different groups released something in 2026." % len(set(r[3] for r in rel)),
                  1, 78)
    return lines


def page_alltime_statistics(scene, facts):
    fields = [11, 6, 6, 7, 7]
    ranking = scene.ranking()
    lines = ["", heading("ALL TIME: EVERY GROUP BY RELEASES", ["ACTIVE", "DISKS", "PACKS", "TRACKS",
                                                           "TOTAL"], fields), rule()]
    for rank, gi, c in ranking:
        first, last = facts["span"][gi]
        years = "%d-%d" % (first, last) if first != last else str(first)
        lines.append(table_row(rank, scene.names[gi], [years] + c + [sum(c)], fields))
    c = triple(scene.releases)
    lines += [rule(), table_row(None, "All %d groups since %d" % (len(ranking), FIRST_YEAR),
                                ["%d-%d" % (FIRST_YEAR, ISSUE_YEAR)] + c + [sum(c)], fields),
              SLACK]
    lines += wrap("Every release in the archive from its first entry in %s %d to the end of "
                  "December 2026. ACTIVE gives the years of a group's first and latest "
                  "release. Groups level on releases, music disks and packs share a place and "
                  "are listed by name." % (MONTHS[scene.releases[0][1] - 1], FIRST_YEAR), 1, 78)
    return lines


def page_alltime_overview(scene, facts):
    fields = [6, 7, 8, 7, 7]
    items = []
    for y in range(FIRST_YEAR, ISSUE_YEAR + 1):
        rel = scene.select(y)
        items.append(("The year %d" % y, triple(rel), len(set(r[3] for r in rel))))
    lines = ["", heading("ALL TIME: THE YEARS RANKED", ["DISKS", "PACKS", "TRACKS", "TOTAL", "GROUPS"],
                     fields), rule()]
    for rank, (label, c) in ranked_labels([(i[0], i[1]) for i in items]):
        groups = [i[2] for i in items if i[0] == label][0]
        lines.append(table_row(rank, label, c + [sum(c), groups], fields))
    c = triple(scene.releases)
    lines += [rule(), table_row(None, "All %d years" % len(items), c + [sum(c), len(scene.groups)],
                                fields), SLACK]
    lines += wrap("GROUPS counts the groups with at least one release in the year.", 1, 78)
    return lines


# ---------------------------------------------------------------------------------------
# Facts about the data that several pages quote.

def make_facts(scene):
    facts = {}
    firsts, lasts, span = {}, {}, {}
    for r in scene.releases:
        firsts.setdefault(r[3], r)
        lasts[r[3]] = r
    for gi in firsts:
        span[gi] = (firsts[gi][0], lasts[gi][0])
    facts["first"], facts["last"], facts["span"] = firsts, lasts, span
    first_ids = set(id(r) for r in firsts.values())
    facts["debuts"] = lambda period: [r for r in period if id(r) in first_ids]
    facts["month"] = scene.ranking(ISSUE_YEAR, ISSUE_MONTH)
    facts["year"] = scene.ranking(ISSUE_YEAR)
    facts["alltime"] = scene.ranking()
    facts["month_leader"] = facts["month"][0][1]
    facts["year_leader"] = facts["year"][0][1]
    # The leaders must be real leaders: ahead on the ranking's order, not level with the next.
    for table in (facts["month"], facts["year"]):
        assert table[0][0] == 1 and table[1][0] == 2
    return facts


# ---------------------------------------------------------------------------------------
# Page 2: statistics for every group, in alphabetical order.

def group_block(scene, facts, gi, scale):
    name = scene.names[gi]
    rel = scene.select(group=gi)
    c = triple(rel)
    alltime = scene.rank_of(facts["alltime"], gi)
    this_year = scene.rank_of(facts["year"], gi)
    first, last = facts["first"][gi], facts["last"][gi]
    right = "all-time %s %s 2026: %s" % (ordinal(alltime), DOT,
                                         ordinal(this_year) if this_year else "no release")
    lines = [" " + name.upper() + right.rjust(WIDTH - 1 - len(name))]
    for k in range(3):
        lines.append("   %-15s%-49s%5d" % (TYPE_PLURAL[k], bar(c[k], scale[k], 48, SHADE[2 - k]),
                                            c[k]))
    per_year = {}
    for r in rel:
        per_year[r[0]] = per_year.get(r[0], 0) + 1
    best = max(sorted(per_year), key=lambda y: per_year[y])
    years = last[0] - first[0] + 1
    if len(rel) == 1:
        summary = "One release in all, in %d." % first[0]
    else:
        summary = "%d releases, %d-%d; busiest year %d, with %d." % (
            len(rel), first[0], last[0], best, per_year[best])
        if years == 1:
            summary = "%d releases, all in %d." % (len(rel), first[0])
    if last[0] < ISSUE_YEAR:
        summary += " Silent since %s %d." % (MONTH_ABBR[last[1] - 1], last[0])
    lines.append("   " + summary)
    if len(rel) == 1:
        lines.append('   Only release: "%s", %s, %s.' % (first[5], TYPES[first[4]],
                                                        date_text(first)))
        lines.append("   The group has not been heard from since.")
    else:
        lines.append('   First: "%s", %s, %s.' % (first[5], TYPES[first[4]], date_text(first)))
        lines.append('   Latest: "%s", %s, %s.' % (last[5], TYPES[last[4]], date_text(last)))
    for s in lines:
        assert len(s) <= WIDTH, s
    return lines


def page_group_statistics(scene, facts):
    scale = [max(triple(scene.select(group=gi))[k] for gi in range(len(scene.groups)))
             for k in range(3)]
    lines = [""] + big_text("GROUP STATISTICS") + [SLACK, ""]
    lines += paragraphs(
        "All %d groups of the archive from A to Z, with their places in the all-time table "
        "(F7) and in the 2026 table (F5), their busiest year and their first and latest "
        "releases. Each bar is measured against the scene's record for its kind, %s music "
        "disks, %s packs and %s single tracks:"
        % (len(scene.groups), scale[0], scale[1], scale[2]))
    lines += ["   %s music disks   %s packs   %s single tracks" % (SHADE[2] * 3, SHADE[1] * 3,
                                                              SHADE[0] * 3), SLACK, "", ""]
    order = sorted(range(len(scene.groups)), key=lambda gi: scene.names[gi].upper())
    # Three sections of whole initials, each of about a third of the groups.
    sections, current = [], []
    for gi in order:
        if current and len(sections) < 2 and len(current) >= len(order) // 3 and \
                scene.names[gi][0].upper() != scene.names[current[-1]][0].upper():
            sections.append(current)
            current = []
        current.append(gi)
    sections.append(current)
    for section in sections:
        first, last = scene.names[section[0]][0].upper(), scene.names[section[-1]][0].upper()
        lines += big_text(first + " TO " + last, 1) + ["", SLACK]
        for gi in section:
            lines += group_block(scene, facts, gi, scale) + ["", ""]
    lines = lines[:-2]
    return lines


# ---------------------------------------------------------------------------------------
# Pages 9 and 10: the group of the month and the group of the year.

def spaced(text):
    return " ".join(text.upper())


def month_chart(scene, gi, height):
    """A column chart of a group's releases in each month of the year: the columns are
    stacked from the bottom, music disks in the darkest shade, then packs, then single
    tracks in the lightest; each row stands for `unit` releases."""
    months = [triple(scene.select(ISSUE_YEAR, m, gi)) for m in range(1, 13)]
    top = max(sum(c) for c in months)
    unit = max(1, -(-top // height))
    height = -(-top // unit)                    # no empty rows above the highest column
    lines = []
    for row in range(height, 0, -1):
        line = "    "
        for c in months:
            first = (row - 1) * unit + 1           # the release this cell stands for
            cell = " "
            if sum(c) >= first:
                kind = 0 if first <= c[0] else (1 if first <= c[0] + c[1] else 2)
                cell = SHADE[2 - kind]
            line += "  " + cell * 3 + " "
        lines.append(line.rstrip())
    lines.append("    " + "".join("  %s " % MONTH_ABBR[m] for m in range(12)))
    lines.append("    " + "".join("%5d " % sum(c) for c in months).rstrip())
    return lines, unit


def chart_legend(unit):
    return ("    %s music disks   %s packs   %s single tracks   %s   a row is %s"
            % (SHADE[2] * 2, SHADE[1] * 2, SHADE[0] * 2, DOT, plural(unit, "release")))


def page_group_of_month(scene, facts):
    month = facts["month"]
    gi = facts["month_leader"]
    name = scene.names[gi]
    c = month[0][2]
    runner_gi, rc = month[1][1], month[1][2]
    rel = scene.select(ISSUE_YEAR, ISSUE_MONTH, gi)
    year_rel = scene.select(ISSUE_YEAR, group=gi)
    all_rel = scene.select(group=gi)
    november = scene.rank_of(scene.ranking(ISSUE_YEAR, 11), gi)
    margin = sum(c) - sum(rc)
    lines = ["", center("%s   %s   %s" % (spaced("Group of the month"), DOT,
                                         spaced("December 2026"))),
             SLACK, ""] + big_text(name) + ["", SLACK]
    lines += paragraphs(
        "%s releases in December put %s at the top of the chart (F3), %s ahead of %s with "
        "%d. The month brought %s, %s and %s from them%s. It crowns a year of %s, %s in "
        "the 2026 table (F5); in all, the group has put out %s since %s %d and stands "
        "%s in the all-time table (F7)."
        % (number_word(sum(c)).capitalize(), name, number_word(margin), scene.names[runner_gi],
           sum(rc), plural(c[0], "music disk"), plural(c[1], "pack"),
           plural(c[2], "single track"),
           ", after %s place in November" % with_article(ordinal(november)) if november else
           ", after a silent November",
           plural(len(year_rel), "release"), ordinal(scene.rank_of(facts["year"], gi)),
           plural(len(all_rel), "release"), MONTHS[facts["first"][gi][1] - 1],
           facts["first"][gi][0], ordinal(scene.rank_of(facts["alltime"], gi))))
    lines += ["  %s'S DECEMBER" % name.upper(), SLACK]
    for r in rel:
        lines.append("    %-14s%-16s\"%s\"" % ("%d December" % r[2], TYPES[r[4]], r[5]))
    lines += ["", SLACK, "  %s IN 2026, MONTH BY MONTH" % name.upper()]
    chart, unit = month_chart(scene, gi, 8)
    lines += chart + [chart_legend(unit)]
    return lines


def page_group_of_year(scene, facts):
    year = facts["year"]
    gi = facts["year_leader"]
    name = scene.names[gi]
    c = year[0][2]
    runner_gi, rc = year[1][1], year[1][2]
    months = [len(scene.select(ISSUE_YEAR, m, gi)) for m in range(1, 13)]
    best = max(range(12), key=lambda m: (months[m], -m))
    last_year = scene.rank_of(scene.ranking(ISSUE_YEAR - 1), gi)
    lines = ["", center("%s   %s   %s" % (spaced("Group of the year"), DOT, spaced("2026"))),
             SLACK, ""] + big_text(name) + ["", SLACK]
    lines += paragraphs(
        "%s releases make %s the group of 2026, %d ahead of %s: %s, %s and %s, with "
        "something new in %s months of twelve and %d in %s alone. A year ago they were %s."
        % (len(scene.select(ISSUE_YEAR, group=gi)), name, sum(c) - sum(rc),
           scene.names[runner_gi], plural(c[0], "music disk"), plural(c[1], "pack"),
           plural(c[2], "single track"), number_word(sum(1 for m in months if m)),
           months[best], MONTHS[best],
           ordinal(last_year) + " in the 2025 table" if last_year else "silent"))
    chart, unit = month_chart(scene, gi, 5)
    lines += chart + [chart_legend(unit)]
    return lines


# ---------------------------------------------------------------------------------------
# Page 1: how to read the issue, the editorial, what is in it, and the package.

CREDITS = [("Editor", "Mirrun"), ("Charts and figures", "Orrimay"), ("Code", "Hexling"),
           ("Music", "Tolvane"), ("Graphics", "Paskwe"), ("Font and pointer", "Quessa")]


def key_entry(key, text, key_width=16):
    body = wrap(text, 2 + key_width, 76)
    body[0] = ("  " + key).ljust(2 + key_width) + body[0][2 + key_width:]
    return body + [""]


def stacked_bar(c, scale, width):
    """A bar of the three kinds side by side, darkest first, its length to scale."""
    total = sum(c)
    n = 0 if total == 0 else max(1, int(round(total * width / scale)))
    cells, done = "", 0
    for k in range(3):
        done += c[k]
        cells += SHADE[2 - k] * (int(round(done * n / total)) - len(cells)) if total else ""
    return cells


def records(scene, facts):
    """The year's records, each found in the data."""
    year = scene.select(ISSUE_YEAR)
    out = []

    def add(label, value):
        line = "  " + leader(label, 36) + value
        assert len(line) <= WIDTH, line
        out.append(line)

    days = {}
    for r in year:
        days.setdefault((r[1], r[2]), []).append(r)
    (m, d), rel = min(days.items(), key=lambda kv: (-len(kv[1]), kv[0]))
    level = sum(1 for v in days.values() if len(v) == len(rel))
    add("Busiest day", "%s %d %s, %s" % (weekday(ISSUE_YEAR, m, d), d, MONTHS[m - 1],
                                       plural(len(rel), "release"))
        if level == 1 else "%d %s and %d more days, %d each" % (d, MONTHS[m - 1], level - 1,
                                                               len(rel)))
    def joined(names):
        return ", ".join(names[:-1]) + " and " + names[-1] if len(names) > 1 else names[0]

    best = []
    for month in range(1, 13):
        for gi, c in scene.counts_by_group(ISSUE_YEAR, month).items():
            best.append((sum(c), month, scene.names[gi]))
    top = max(n for n, _, _ in best)
    level = sorted((m, name) for n, m, name in best if n == top)
    add("Most releases in a month", "%s, %d each" % (
        joined(["%s (%s)" % (name, MONTH_ABBR[m - 1]) for m, name in level]), top)
        if len(level) > 1 else "%s, %d in %s" % (level[0][1], top, MONTHS[level[0][0] - 1]))
    counts = scene.counts_by_group(ISSUE_YEAR)
    for k, what in enumerate(["Most music disks", "Most packs", "Most single tracks"]):
        top = max(c[k] for c in counts.values())
        level = sorted(scene.names[g] for g, c in counts.items() if c[k] == top)
        add(what, "%s, %d%s" % (joined(level), top, " each" if len(level) > 1 else ""))
    active = [gi for gi in counts]
    oldest = min(active, key=lambda g: (facts["first"][g][:3], scene.names[g]))
    add("Longest in the charts", "%s, releasing since %s %d" % (
        scene.names[oldest], MONTHS[facts["first"][oldest][1] - 1], facts["first"][oldest][0]))
    runs = []
    for gi in counts:
        active_months = set(r[1] for r in scene.select(ISSUE_YEAR, group=gi))
        run = best_run = 0
        for month in range(1, 13):
            run = run + 1 if month in active_months else 0
            best_run = max(best_run, run)
        runs.append((best_run, gi))
    run = max(r for r, _ in runs)
    level = sorted(scene.names[gi] for r, gi in runs if r == run)
    if run == 12:
        value = ", ".join(level[:-1]) + " and " + level[-1] if len(level) > 1 else level[0]
        add("A release in every month", value if len(value) <= 40 else
            "%d groups" % len(level))
    else:
        add("Longest unbroken run", "%s, %d months in a row" % (level[0], run))
    months = [(y, m, len(scene.select(y, m))) for y in range(FIRST_YEAR, ISSUE_YEAR + 1)
              for m in range(1, 13)]
    y, m, n = max(months, key=lambda t: (t[2], -t[0], -t[1]))
    add("Busiest month of the archive", "%s %d, %s" % (MONTHS[m - 1], y, plural(n, "release")))
    return out


def page_front(scene, facts):
    years = [(y, triple(scene.select(y))) for y in range(FIRST_YEAR, ISSUE_YEAR + 1)]
    by_total = sorted(years, key=lambda t: (-sum(t[1]), t[0]))
    this_year = triple(scene.select(ISSUE_YEAR))
    last_year = triple(scene.select(ISSUE_YEAR - 1))
    ten_years = triple(scene.select(ISSUE_YEAR - 10))
    assert this_year[1] > 2 * ten_years[1], "the editorial says packs have multiplied"
    old_best = max((t for t in years if t[0] < 2010), key=lambda t: (sum(t[1]), -t[0]))
    months = [(m, triple(scene.select(ISSUE_YEAR, m))) for m in range(1, 13)]
    best_month = sorted(months, key=lambda t: (-sum(t[1]), -t[1][0], -t[1][1], t[0]))[0]
    dec = scene.select(ISSUE_YEAR, ISSUE_MONTH)
    dec_c = triple(dec)
    dec_groups = len(set(r[3] for r in dec))
    month_leader = scene.names[facts["month_leader"]]
    year_leader = scene.names[facts["year_leader"]]
    debut_groups = [r[3] for r in facts["debuts"](scene.select(ISSUE_YEAR))]
    silent = [gi for gi in range(len(scene.groups)) if facts["span"][gi][1] < ISSUE_YEAR - 1]
    year_groups = len(set(r[3] for r in scene.select(ISSUE_YEAR)))
    all_c = triple(scene.releases)
    leader_all = facts["alltime"][0]
    assert by_total[0][0] == ISSUE_YEAR, "the editorial calls 2026 the record year"
    assert best_month[0] == ISSUE_MONTH, "the editorial calls December the busiest month"
    assert sorted(y for y, _ in by_total[:5]) == list(range(ISSUE_YEAR - 4, ISSUE_YEAR + 1))

    def names_list(gis):
        names = [scene.names[g] for g in gis]
        return ", ".join(names[:-1]) + " and " + names[-1] if len(names) > 1 else names[0]

    lines = [SLACK] + logo("QUORVEL") + [""]
    lines += [center("THE RELEASE CHARTS OF THE TRACKER SCENE"),
              center("ISSUE %d   %s   DECEMBER %d" % (ISSUE, DOT, ISSUE_YEAR)), "", SLACK]
    lines += paragraphs(
        "Welcome to the twelfth issue of QUORVEL, the monthly that counts what the tracker "
        "scene releases: every music disk, every pack and every single track, month by "
        "month, year by year and since the archive began in %d. This page tells you how to "
        "read the magazine, what the editor thinks of the year, and what the issue holds. "
        "Press F2 to F10 for the charts, or read on." % FIRST_YEAR)

    lines += [SLACK] + big_text("HOW TO READ", 2) + ["", SLACK]
    lines += paragraphs(
        "The magazine opens with a title picture. Click the mouse while it is on screen to "
        "skip it and go straight to the reader; otherwise it dissolves away by itself after "
        "about twenty seconds. At the very start you are asked \"GO FULL SCREEN?\": "
        "answer Yes to fill the screen at 800 x 600 pixels, No to read in a window of that size.")
    lines += ["  THE KEYBOARD", ""]
    lines += key_entry("F1 to F10", "Show page 1 to 10: F1 this page, F2 the group "
                       "statistics, F3 the December chart, and so on (see IN THIS ISSUE "
                       "below). Every page opens at its top, also the one you are reading.")
    lines += key_entry("F11", "Switch the music off, and on again; it restarts from the "
                       "beginning. Held down, the key switches once every forty frames, so "
                       "a short press is all it takes.")
    lines += key_entry("Down arrow", "Scroll on through the page. Hold the key and the text "
                       "speeds up by one pixel a frame until it moves seven pixels a frame; "
                       "let go and it stops at once. Press again quickly and it picks up the "
                       "speed it had left.")
    lines += key_entry("Up arrow", "Scroll back towards the top, with the same build-up of "
                       "speed. Both arrows together creep on through the page a pixel at a time.")
    lines += key_entry("Home", "Jump to the top of the page.")
    lines += key_entry("End", "Jump to the bottom of the page: the last line sits at the "
                       "foot of the text window.")
    lines += key_entry("PgDn, Space", "Move on by a window's height; Page Up moves back. "
                       "The keypad's arrows, Home, End and page keys work as these do.")
    lines += key_entry("Escape", "Close the magazine.")
    lines += ["  THE MOUSE", ""]
    lines += key_entry("The menu", "At the top right of the screen, eleven entries. The "
                       "first ten are the pages, in the order of the keys F1 to F10; the "
                       "last one switches the music off and on, like F11. The entry under "
                       "the pointer lights up in blue; click it to choose it.")
    lines += key_entry("Arrow buttons", "The two buttons just above the right end of the "
                       "text window scroll like the arrow keys: the left one, arrow down, "
                       "moves on through the page, the right one, arrow up, moves back. Hold "
                       "the button down and the text gathers speed.")
    lines += key_entry("Close box", "The small box in the top left corner of the screen "
                       "closes the magazine, as Escape does.")
    lines += key_entry("The wheel", "Each notch moves the page three lines, wherever the "
                       "pointer is.")
    lines += key_entry("Title picture", "A click, Space or Return while it is shown skips it.")
    lines += paragraphs(
        "The text window shows a little over thirty lines at a time, and some pages are "
        "long: the group statistics run to %d lines. Hold Down, or the left arrow button, "
        "to travel through them at full speed, and use Home and End to jump to either end. "
        "Holding a function key keeps its page at the top." % shown_lines(2))
    lines += paragraphs(
        "Along the bottom of the screen the ticker runs all the time with news and greetings; "
        "it starts again when it reaches its end. Text fades in and out at the top and the "
        "bottom of the text window, so the line you read is always the clearest.")

    lines += [SLACK] + big_text("EDITORIAL", 2) + ["", SLACK]
    lines += paragraphs(
        "Twelve issues ago we set out to count everything the scene puts out, and to count "
        "it the same way every month. This is the twelfth issue, the last of our first "
        "year, and the year ends with a record.",
        "December brought %s from %d groups: %s, %s and %s. No month of 2026 was busier; "
        "November had %d releases, and December a year ago only %d."
        % (plural(len(dec), "release"), dec_groups, plural(dec_c[0], "music disk"),
           plural(dec_c[1], "pack"), plural(dec_c[2], "single track"),
           len(scene.select(ISSUE_YEAR, 11)), len(scene.select(ISSUE_YEAR - 1, 12))),
        "At the top of the December chart is %s with %s, our group of the month (F9). "
        "Over the whole year nobody matched %s, with %s in 2026: the group of the year "
        "(F10), and a worthy one."
        % (month_leader, plural(sum(facts["month"][0][2]), "release"), year_leader,
           plural(sum(facts["year"][0][2]), "release")),
        "The year as a whole counted %s from %d groups, %d more than in %d and the most in "
        "any year of the archive. The first wave of the scene peaked in %d with %s; for a "
        "long time it looked as if nothing would come near that again. %d has beaten it by "
        "%d, and the last five years are the five busiest the archive has ever seen."
        % (plural(sum(this_year), "release"), year_groups, sum(this_year) - sum(last_year),
           ISSUE_YEAR - 1, old_best[0], plural(sum(old_best[1]), "release"), ISSUE_YEAR,
           sum(this_year) - sum(old_best[1])),
        "The music disk is back, too. Ten years ago the scene made %s in a whole year; "
        "in 2026 it made %s, next to %s and %s. Packs have %s since %d, "
        "and single tracks are still the backbone of every chart."
        % (plural(ten_years[0], "music disk"), plural(this_year[0], "music disk"),
           plural(this_year[1], "pack"), plural(this_year[2], "single track"),
           "more than " + ["doubled", "tripled", "quadrupled"][
               min(2, this_year[1] // ten_years[1] - 2)], ISSUE_YEAR - 10),
        "New names keep arriving. %s released for the first time in 2026, and you will find "
        "all of them on the group pages (F2). Not everyone is still with us: %d of the %d "
        "groups in the archive released nothing in %d or %d. Their work "
        "stays in the tables, and we would love to count them again."
        % (names_list(debut_groups), len(silent), len(scene.groups), ISSUE_YEAR - 1,
           ISSUE_YEAR),
        "Since %d the archive has counted %s by %d groups: %s, %s and %s. %s leads the "
        "all-time table (F7) with %s and shows no sign of slowing down. Thank you for "
        "reading us this year, for every release and for every correction you sent in. "
        "See you in January."
        % (FIRST_YEAR, plural(len(scene.releases), "release"), len(scene.groups),
           plural(all_c[0], "music disk"), plural(all_c[1], "pack"),
           plural(all_c[2], "single track"), scene.names[leader_all[1]],
           plural(sum(leader_all[2]), "release")))
    lines += ["                                                          %s, editor" %
              CREDITS[0][1], "", SLACK]

    scale = max(sum(c) for _, c in years)
    lines += ["  THE SCENE SINCE %d: RELEASES A YEAR" % FIRST_YEAR, ""]
    for y, c in years:
        lines.append("  %d  %-60s%5d" % (y, stacked_bar(c, scale, 60), sum(c)))
    lines += ["", chart_legend(1).split("   %s" % DOT)[0].replace("    ", "        ", 1), "",
              SLACK]
    scale = max(sum(c) for _, c in months)
    lines += ["  2026: RELEASES A MONTH", ""]
    for m, c in months:
        lines.append("  %s  %-60s%5d" % (MONTH_ABBR[m - 1], stacked_bar(c, scale, 60),
                                         sum(c)))
    lines += ["", SLACK]

    lines += [SLACK] + big_text("RECORDS OF 2026", 2) + ["", SLACK]
    lines += records(scene, facts) + [""]

    debuts = [facts["first"][gi] for gi in debut_groups]
    lines += [SLACK] + big_text("NEW IN 2026", 2) + ["", SLACK]
    for r in debuts:
        rel = scene.select(group=r[3])
        text = ("%s arrived on %s with \"%s\", %s, and has %s since: %s in all."
                % (scene.names[r[3]], date_text(r), r[5], with_article(TYPES[r[4]]),
                   "released nothing more" if len(rel) == 1 else "kept going",
                   plural(len(rel), "release")))
        lines += wrap(text, 2, 76) + [""]

    lines += [SLACK] + big_text("GROUPS OF 2026", 2) + ["", SLACK]
    lines += wrap("The group of the month of every issue this year, each the leader of its "
                  "month's chart:", 2, 76) + [""]
    for month in range(1, 13):
        rank, gi, c = scene.ranking(ISSUE_YEAR, month)[0]
        lines.append("  " + leader("Issue %2d, %s" % (month, MONTHS[month - 1]), 28)
                     + "%-15s %s" % (scene.names[gi], kinds_short(c)))
    lines += [""]

    lines += [SLACK] + big_text("DECEMBERS PAST", 2) + ["", SLACK]
    for years_ago in (10, 20):
        year = ISSUE_YEAR - years_ago
        rel = scene.select(year, 12)
        lines += ["  %s YEARS AGO: DECEMBER %d, %d RELEASES FROM %d GROUPS" % (
            {10: "TEN", 20: "TWENTY"}[years_ago], year, len(rel),
            len(set(r[3] for r in rel))), ""]
        for rank, gi, c in scene.ranking(year, 12)[:5]:
            lines.append("  %2d. " % rank + leader(scene.names[gi], 26) + kinds_short(c))
        lines += [""]

    lines += [SLACK] + big_text("ANNIVERSARIES", 2) + ["", SLACK]
    lines += wrap("Groups that made their first release five, ten, twenty or thirty years "
                  "ago and released again in 2026:", 2, 76) + [""]
    for years_ago in (30, 20, 10, 5):
        gis = sorted((gi for gi in range(len(scene.groups))
                      if facts["first"][gi][0] == ISSUE_YEAR - years_ago
                      and facts["span"][gi][1] == ISSUE_YEAR), key=lambda g: scene.names[g])
        if gis:
            entry = wrap(names_list(gis) + ".", 14, 76)
            entry[0] = ("  %d years" % years_ago).ljust(14) + entry[0][14:]
            lines += entry
    lines += [""]

    top = facts["alltime"][:10]
    scale = sum(top[0][2])
    lines += [SLACK] + big_text("ALL-TIME TOP TEN", 2) + ["", SLACK]
    for rank, gi, c in top:
        lines.append("  %2d. %-15s %-48s%5d" % (rank, scene.names[gi], stacked_bar(c, scale, 48),
                                               sum(c)))
    lines += [""]

    lines += [SLACK] + big_text("LETTERS", 2) + ["", SLACK]
    lines += paragraphs(
        "\"A pack of forty tracks counts the same as a single track. Is that fair?\" asks "
        "Tobbelkin. It is the rule we chose in January and we are keeping it: the charts "
        "count releases, not tracks, so a group cannot climb them by splitting one pack "
        "into forty singles without anyone noticing. The group pages (F2) show the kinds "
        "apart, so the packs get their due there.",
        "Wemmary wants to read in silence and asks where the music can be switched off. "
        "F11 does it, and so does the last entry of the menu at the top right; press or "
        "click again and the module starts over from the beginning.",
        "And to everyone who asked: yes, %s really did put out %s in 2026. We counted "
        "them twice." % (year_leader, plural(sum(facts["year"][0][2]), "release")))

    lines += [SLACK] + big_text("IN THIS ISSUE", 2) + ["", SLACK]
    pages = [
        ("F1", "THIS PAGE", "How to read the magazine, the editorial, the contents of the "
         "issue and of the package, and how we count."),
        ("F2", "GROUP STATISTICS", "All %d groups from A to Z: what each has released, "
         "its places in the tables, its first and its latest release." % len(scene.groups)),
        ("F3", "THE DECEMBER CHART", "The %d busiest groups of December 2026, with their "
         "places in November." % 30),
        ("F4", "DECEMBER IN FIGURES", "The month by kind of release, set against November "
         "and last December, and its weeks and busiest days ranked."),
        ("F5", "THE YEAR 2026", "The %d busiest groups of the year, with their places in "
         "2025." % 40),
        ("F6", "2026 MONTH BY MONTH", "The twelve months of the year ranked."),
        ("F7", "ALL TIME", "Every group of the archive ranked by everything it has released "
         "since %d." % FIRST_YEAR),
        ("F8", "THE YEARS RANKED", "All %d years of the archive, %d to %d, ranked."
         % (len(years), FIRST_YEAR, ISSUE_YEAR)),
        ("F9", "GROUP OF THE MONTH", "%s, the leader of the December chart." % month_leader),
        ("F10", "GROUP OF THE YEAR", "%s, the leader of 2026." % year_leader),
    ]
    for key, title, text in pages:
        lines += key_entry(key, title + ". " + text, 8)

    lines += [SLACK] + big_text("HOW WE COUNT", 2) + ["", SLACK]
    lines += paragraphs(
        "A music disk is a program that plays a set of tracks with pictures and words of its "
        "own. A pack is a set of tracks released together, with or without a player. A "
        "single track is one module released on its own. Each release counts once, for the "
        "group that released it, in the month of its release date.",
        "The tables rank groups by releases in all, then by music disks, then by packs. "
        "Groups level on all three share a place and are listed by name. Months, weeks, "
        "days and years are ranked the same way.",
        "Corrections change the archive, never a past issue: if a release was missed, it "
        "is counted from the next issue on, in the month it came out.")

    lines += [SLACK] + big_text("THE PACKAGE", 2) + ["", SLACK]
    lines += paragraphs(
        "The whole issue is one program, quorvel. There is nothing to install and nothing "
        "to set up: it needs no options, reads no settings and writes no files. "
        "Everything it shows and plays is inside it:")
    for item, text in [
            ("The pages", "ten pages of text, %d lines in all, in the characters of code "
             "page 437" % sum(shown_lines(n) for n in range(1, 11))),
            ("The ticker", "the message that runs along the bottom of the screen"),
            ("The pictures", "the title picture and the reading screen, 800 x 600 each"),
            ("The font", "the characters of the pages, each with its own colours"),
            ("The pointer", "the mouse pointer, drawn by the magazine itself"),
            ("The music", "the issue's own module, played at 44100 Hz in 16-bit stereo "
             "and looping for as long as you read"),
    ]:
        lines += key_entry(item, text + ".", 16)[:-1]
    lines += [""]
    lines += paragraphs(
        "The music is a module in the XM format, and the magazine plays it with a player "
        "of its own, on a thread of its own, so the music never waits for the pages and the "
        "pages never wait for the music. F11 or the last menu entry turns it off; turned "
        "on again, it starts from the top.",
        "The reader needs a screen of 800 x 600 pixels or more, at 16, 24 or 32 bits, and "
        "a sound device for the music. Escape, or the close box, ends it.")

    lines += [SLACK] + big_text("FROM THE ARCHIVE", 2) + ["", SLACK]
    lines += wrap("The first releases the archive counts, in the order they came out:", 2, 76)
    lines += [""]
    extras = []
    for r in scene.releases:
        extras.append("  %-18s %-14s %-12s \"%s\"" % (date_text(r), scene.names[r[3]],
                                                     TYPES[r[4]], r[5]))
    lines += [EXTRAS, "", SLACK]

    lines += [SLACK] + big_text("CREDITS", 2) + ["", SLACK]
    lines += wrap("QUORVEL is made by:", 2, 76) + [""]
    for job, handle in CREDITS:
        lines.append("  " + leader(job, 40) + handle)
    lines += [""]
    lines += paragraphs(
        "Issue 13 comes out at the end of January 2027 with the January chart and the "
        "first figures of the new year. Until then: keep releasing.")
    lines += [center(DOT + "   QUORVEL  " + DOT + "  ISSUE %d  " % ISSUE + DOT + "  DECEMBER %d   "
                     % ISSUE_YEAR + DOT)]
    return lines, extras


# ---------------------------------------------------------------------------------------
# The ticker: nine pieces; the viewer puts 101 spaces before them. A colour code's own
# three cells make the gap between the words beside it, so no space touches a code.

def ticker_pieces(scene, facts):
    dec = scene.select(ISSUE_YEAR, ISSUE_MONTH)
    debuts = [scene.names[r[3]] for r in facts["debuts"](scene.select(ISSUE_YEAR))]
    month_leader = scene.names[facts["month_leader"]]
    year_leader = scene.names[facts["year_leader"]]
    ordered = sorted(scene.names)
    pieces = [
        # The message opens in white, and the last code before the wrap is white too, so
        # the colour carried over the wrap is the one the message starts in.
        "{W}Welcome to{R}QUORVEL{W}issue %d, %s %d: the release charts of the tracker scene, "
        "counted every month." % (ISSUE, MONTHS[ISSUE_MONTH - 1], ISSUE_YEAR),
        "{G}How to read:{W}click in the menu at the top right or press F1 to F10 for the "
        "pages, F11 or the last menu entry for the music. The arrow keys or the arrow "
        "buttons scroll, Home and End jump to top and bottom, and Escape quits.",
        "{B}From the editor:{W}December closes our first year with %d releases from %d "
        "groups, a new high." % (len(dec), len(set(r[3] for r in dec))),
        "{B}The year counted %d releases, more than ever before, and{R}%s{W}is the year's "
        "top group." % (len(scene.select(ISSUE_YEAR)), year_leader),
        "{B}%s{W}tops the December chart with %s releases: our group of the month, on "
        "page F9." % (month_leader, number_word(sum(facts["month"][0][2]))),
        "{B}%s groups made their first release in 2026: %s and %s. Welcome!"
        % (number_word(len(debuts)).capitalize(), ", ".join(debuts[:-1]), debuts[-1]),
        "{B}Thank you for every release, every correction and every letter you sent us "
        "all year.",
        "{D}Issue %d follows late in January %d. Until then, keep on releasing!"
        % (ISSUE + 1, ISSUE_YEAR + 1),
        "{R}QUORVEL{W}is made by{G}%s:{W}editing, charts, code, music, graphics, font and "
        "pointer. Greetings to all %d groups in the charts, from{B}%s{W}to{B}%s{W}, and to "
        "all of you who read us every month. The ticker now starts again from the top ...  "
        % (", ".join(h for _, h in CREDITS[:-1]) + " and " + CREDITS[-1][1],
           len(scene.groups), ordered[0], ordered[-1]),
    ]
    codes = 0
    for piece, length in zip(pieces, TICKER_LENGTHS):
        assert len(piece) == length, (len(piece), length, piece)
        assert all(32 <= ord(ch) < 127 for ch in piece)
        for i in range(len(piece)):
            if piece[i] == "{":
                assert piece[i:i + 3] in ("{W}", "{R}", "{G}", "{B}", "{D}"), piece
                codes += 1
    text = " " * 101 + "".join(pieces)
    assert len(text) == 1297 and codes == TICKER_CODES, (len(text), codes)
    assert " {" not in text[101:] and "} " not in text
    return pieces


# ---------------------------------------------------------------------------------------

SEED = 2035

# Empty lines of pages 2 to 10; page 1 takes the rest of the issue's 430.
PAGE_EMPTY = {2: 307, 3: 2, 4: 4, 5: 2, 6: 2, 7: 3, 8: 2, 9: 8, 10: 5}


def build():
    """The pages and the ticker. Page 1 names the pages' lengths as the reader gets them,
    which are known only once the pages are made: a first pass finds them, the second
    writes them (the numbers keep their width, so nothing else moves)."""
    global SHOWN_LINES
    SHOWN_LINES = None
    pages, ticker = compose()
    SHOWN_LINES = [len(pages[n]) for n in range(1, 11)]
    pages, ticker = compose()
    assert [len(pages[n]) for n in range(1, 11)] == SHOWN_LINES
    return pages, ticker


def compose():
    rng = Prng(SEED)
    groups = make_groups(rng)
    scene = Scene(groups, make_releases(rng, groups))
    facts = make_facts(scene)
    makers = {2: page_group_statistics, 3: page_monthly_chart, 4: page_monthly_overview,
              5: page_yearly_statistics, 6: page_yearly_overview, 7: page_alltime_statistics,
              8: page_alltime_overview, 9: page_group_of_month, 10: page_group_of_year}
    pages = {}
    for number, make in makers.items():
        pages[number] = fit(make(scene, facts), PAGE_LINES[number - 1], PAGE_EMPTY[number])
    front, extras = page_front(scene, facts)
    pages[1] = fit(front, PAGE_LINES[0], TOTAL_EMPTY - sum(PAGE_EMPTY.values()), extras)
    assert sum(len(p) for p in pages.values()) == sum(PAGE_LINES)
    assert sum(1 for p in pages.values() for s in p if s == "") == TOTAL_EMPTY
    pages = {n: clear_of_fades(p) for n, p in pages.items()}
    for p in pages.values():
        for s in p:
            assert len(s) <= WIDTH and s != "<END>" and "\t" not in s, s
            assert all(ord(ch) >= 32 for ch in s), s
    return pages, ticker_pieces(scene, facts)


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             "..", "issue")
    pages, ticker = build()
    files = {os.path.join("pages", "page%02d.txt" % n): "".join(s + "\n" for s in lines)
             .encode("cp437") for n, lines in pages.items()}
    files["ticker.txt"] = "".join(s + "\n" for s in ticker).encode("ascii")
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(root, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("not what the generator writes (run content/generators/gen_issue_text.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
