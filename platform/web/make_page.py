#!/usr/bin/env python3
"""Puts the browser page together as one self-contained file.

    make_page.py TEMPLATE PROGRAM_JS WORKLET_JS PLAYER_WASM OUT_HTML

TEMPLATE is the page (apps/quorvel/index.html), whose line <script src="quorvel.js"></script>
is replaced by: the audio worklet's code as a text script (quorvel-worklet), the music
player's WebAssembly as base64 (quorvel-player), and the program's script itself, which
carries its own WebAssembly. page.js reads the first two when the sound starts.
"""
import base64
import os
import sys


def inline(text):
    # Nothing in a script may end the script element early.
    return text.replace("</script", "<\\/script").replace("</SCRIPT", "<\\/SCRIPT")


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    template, program, worklet, player, out = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        page = f.read()
    marker = '<script src="quorvel.js"></script>'
    if page.count(marker) != 1:
        print(f"make_page: {template} must hold {marker} once", file=sys.stderr)
        return 1
    with open(program, encoding="utf-8") as f:
        program_text = f.read()
    with open(worklet, encoding="utf-8") as f:
        worklet_text = f.read()
    with open(player, "rb") as f:
        player_text = base64.b64encode(f.read()).decode("ascii")
    lines = [player_text[i:i + 76] for i in range(0, len(player_text), 76)]
    scripts = ('<script id="quorvel-worklet" type="text/plain">\n' + inline(worklet_text) + '</script>\n'
               '<script id="quorvel-player" type="text/plain">\n' + "\n".join(lines) + '\n</script>\n'
               '<script>\n' + inline(program_text) + '\n</script>')
    page = page.replace(marker, scripts)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temporary = out + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(temporary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
