#!/usr/bin/env python3
"""Paints the sample levels with the editor itself and saves them.

    xvfb-run -a -s "-screen 0 1024x900x24" python3 data/tools/paint_levels.py build/trovik

Starts the editor, and for each level below: presses Base Level, picks each
sprite on the sheet and clicks it into every cell that needs it, then saves
the map through the Save Map dialog into data/levels/. Each saved file is then
checked against the level file format, loaded back with Load Map and saved
again, and both saves must be the same bytes. Needs xdotool.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

DATA = pathlib.Path(__file__).resolve().parent.parent
FIRST_SPRITE_NUMBER = 41  # line 6 of the sample Trovik.ini
WALL, SAND = 65, 66      # lines 2 and 4: what Base Level fills in

# Sprite numbers of the sample font, by the character that draws them below.
LEGEND = {
    "#": 30,  # steel wall
    "=": 65,  # brick wall
    ".": 66,  # sand
    " ": 35,  # empty
    "*": 5,   # diamond
    "o": 9,   # boulder
    "P": 1,   # miner
    "E": 10,  # exit
    "D": 12,  # door
    "K": 15,  # its key
    "F": 18,  # firefly
    "B": 22,  # butterfly
    "A": 26,  # amoeba
    "M": 28,  # magic wall
    "W": 67,  # expanding wall
    "X": 70,  # bomb
}

LEVELS = {
    "01_first_steps.lvl": [
        "###############",
        "#P....o...*...#",
        "#.o..*..o..o..#",
        "#....===......#",
        "#.*..=*o...*..#",
        "#....=.o.o....#",
        "#..o.....=====#",
        "#..*..F   ..*.#",
        "#.ooo.    o...#",
        "#..*......*.oE#",
        "#*....o..*....#",
        "###############",
    ],
    "02_butterfly_cave.lvl": [
        "###############",
        "#P..o.*.o..*..#",
        "#.====.====.=.#",
        "#.=  B    =.=.#",
        "#.= ==o== =.o.#",
        "#.=   *   =...#",
        "#.=========.*.#",
        "#....o.MMMM...#",
        "#.*.o..o..o.*.#",
        "#AA......*..o.#",
        "#AA.o..*...o.E#",
        "###############",
    ],
    "03_locked_vault.lvl": [
        "###############",
        "#P.o..*..o..K.#",
        "#.####D####...#",
        "#.#*o*.*o*#.o.#",
        "#.#o*o*o*o#.*.#",
        "#.####.####...#",
        "#...o...o..X..#",
        "#WW.....*.. F.#",
        "#...o.=====  .#",
        "#.*.....*.=.o.#",
        "#..o..*...=.E.#",
        "###############",
    ],
}

MAP_ORIGIN = (16, 16)     # the map image, in the window
SHEET_ORIGIN = (176, 423)  # the sprite sheet
BUTTONS = {"Save Map": (76, 464), "Load Map": (76, 490), "Base Level": (76, 517)}
CELL = 32


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def level_text(rows):
    """The bytes the editor writes for a level: file numbers with their zero prefix."""
    lines = []
    for row in rows:
        fields = []
        for mark in row:
            n = LEGEND[mark] + FIRST_SPRITE_NUMBER - 1
            fields.append(("00" if n < 10 else "0" if n < 100 else "") + str(n) + " : ")
        lines.append("".join(fields) + "\r\n")
    return "".join(lines).encode("ascii")


class Editor:
    def __init__(self, binary):
        self.process = subprocess.Popen([binary])
        deadline = time.time() + 20
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Korvane Diamonds$"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                break
            if time.time() > deadline or self.process.poll() is not None:
                sys.exit("the editor's window did not appear")
            time.sleep(0.2)
        self.window = found[0]
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", self.window).split())
        self.origin = (int(geometry["X"]), int(geometry["Y"]))
        time.sleep(0.5)

    def click(self, x, y):
        x, y = self.origin[0] + x, self.origin[1] + y
        xdotool("mousemove", "--sync", x, y)
        xdotool("mousemove", "--sync", x + 1, y)  # a move the editor sees inside the image
        xdotool("click", 1)

    def pick(self, sprite):
        column, row = (sprite - 1) % 10, (sprite - 1) // 10
        self.click(SHEET_ORIGIN[0] + column * CELL + 10, SHEET_ORIGIN[1] + row * CELL + 10)

    def paint(self, x, y):
        self.click(MAP_ORIGIN[0] + x * CELL + 10, MAP_ORIGIN[1] + y * CELL + 10)

    def file_command(self, button, title, path):
        self.click(*BUTTONS[button])
        xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
        time.sleep(0.3)
        xdotool("key", "ctrl+a")  # the name box may still hold the last name
        xdotool("type", "--delay", "5", str(path))
        # Return may first close the completion list; press it until the dialog goes.
        for _ in range(5):
            time.sleep(0.5)
            if subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                              capture_output=True).returncode != 0:
                break
            xdotool("key", "Return")
        else:
            sys.exit(f"the {title} dialog did not close")
        time.sleep(0.3)

    def close(self):
        self.process.terminate()
        self.process.wait()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/trovik")
    out = DATA / "levels"
    out.mkdir(exist_ok=True)
    editor = Editor(binary)
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for name, rows in LEVELS.items():
                assert len(rows) == 12 and all(len(row) == 15 for row in rows), name
                editor.click(*BUTTONS["Base Level"])
                base = [[WALL if x in (0, 14) or y in (0, 11) else SAND for x in range(15)] for y in range(12)]
                cells = {}
                for y, row in enumerate(rows):
                    for x, mark in enumerate(row):
                        if LEGEND[mark] != base[y][x]:
                            cells.setdefault(LEGEND[mark], []).append((x, y))
                for sprite, places in cells.items():
                    editor.pick(sprite)
                    for x, y in places:
                        editor.paint(x, y)
                target = out / name
                target.unlink(missing_ok=True)
                editor.file_command("Save Map", "Save this Level", target)
                if target.read_bytes() != level_text(rows):
                    sys.exit(f"{name}: the saved file is not the level as designed")
                # Load it back and save it again: the same bytes must come out.
                again = pathlib.Path(scratch) / name
                editor.click(*BUTTONS["Base Level"])
                editor.file_command("Load Map", "Open a images list file", target)
                editor.file_command("Save Map", "Save this Level", again)
                if again.read_bytes() != target.read_bytes():
                    sys.exit(f"{name}: loading and saving again changed the file")
                print(f"{target.relative_to(DATA.parent)}: painted, saved, loaded and saved again unchanged")
    finally:
        editor.close()


if __name__ == "__main__":
    main()
