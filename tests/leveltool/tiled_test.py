#!/usr/bin/env python3
"""trovik-level against Tiled, the independent client.

Tiled's own renderer (tmxrasterizer) must draw an exported map exactly as
trovik-level renders the level; maps that Tiled itself rewrote or edited
(tiled --export-map with the formats of tiled_extension.js) must import back
to the level bytes Save Map writes. Tiled with the trovik.js extension opens
and saves level files as export and import do. Both Tiled programs run
headless on Qt's offscreen platform. Also the program as a user starts it:
exit status, messages, the default program folder, no display.

Environment: TROVIK_LEVEL, the built trovik-level; TROVIK_DATA, the
repository's data folder; TROVIK_TILED_EXTENSION, trovik.js as it is
installed. Python 3 standard library only.
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

TOOL = os.environ.get("TROVIK_LEVEL", "build/trovik-level")
DATA = os.environ.get("TROVIK_DATA", "data")
HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSION = os.environ.get("TROVIK_TILED_EXTENSION", os.path.join(HERE, "..", "..", "tiled", "trovik.js"))
SAMPLES = ["01_first_steps.lvl", "02_butterfly_cave.lvl", "03_locked_vault.lvl"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of a non-interlaced PNG."""
    data = read_bytes(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, palette = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0, path
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    step = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    raw, rows, previous = zlib.decompress(idat), [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        row = []
        for x in range(width):
            if depth == 1:
                v = (line[x // 8] >> (7 - x % 8)) & 1
                value = (255 * v,) * 3 + (255,) if colour == 0 else palette[v] + (255,)
            elif colour == 0:
                value = (line[x],) * 3 + (255,)
            elif colour == 2:
                value = tuple(line[3 * x:3 * x + 3]) + (255,)
            elif colour == 6:
                value = tuple(line[4 * x:4 * x + 4])
            else:
                raise AssertionError("colour type %d in %s" % (colour, path))
            row.append(value)
        rows.append(row)
    return width, height, rows


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="trovik-level-test-")
        self.addCleanup(shutil.rmtree, self.work, True)
        # Tiled's own folders, so that nothing of the user's is read or written.
        self.tiled_home = os.path.join(self.work, "tiled-home")
        os.makedirs(os.path.join(self.tiled_home, "config", "tiled", "extensions"))
        os.makedirs(os.path.join(self.tiled_home, "runtime"), mode=0o700)
        shutil.copy(os.path.join(HERE, "tiled_extension.js"),
                    os.path.join(self.tiled_home, "config", "tiled", "extensions"))
        self.program = self.program_folder("program")

    def path(self, name):
        return os.path.join(self.work, name)

    def program_folder(self, name, font=None, first="41"):
        folder = self.path(name)
        os.makedirs(folder)
        with open(os.path.join(folder, "Trovik.ini"), "w") as ini:
            ini.write("Wall\r\n65\r\nSand\r\n66\r\nFirst\r\n%s\r\nFont\r\nfont.txt\r\n" % first)
        if font is None:
            shutil.copy(os.path.join(DATA, "Korvane_Sprites.txt"), os.path.join(folder, "font.txt"))
        else:
            with open(os.path.join(folder, "font.txt"), "w") as out:
                out.write(font)
        return folder

    def tool(self, *arguments, folder=None, status=0, env=None):
        command = [TOOL] + list(arguments) + ["--folder", folder or self.program]
        done = subprocess.run(command, capture_output=True, text=True, env=env)
        self.assertEqual(done.returncode, status, done.stderr)
        return done

    def tiled_env(self):
        return dict(os.environ, QT_QPA_PLATFORM="offscreen",
                    XDG_CONFIG_HOME=os.path.join(self.tiled_home, "config"),
                    XDG_RUNTIME_DIR=os.path.join(self.tiled_home, "runtime"))

    def tmxrasterizer(self, tmx, png, *options):
        subprocess.run(["tmxrasterizer"] + list(options) + [tmx, png], check=True,
                       capture_output=True, env=self.tiled_env())
        return read_png(png)

    def tiled_rewrite(self, tmx, out, format_name):
        done = subprocess.run(["tiled", "--export-map", format_name, tmx, out],
                              capture_output=True, text=True, env=self.tiled_env())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(os.path.exists(out), "Tiled wrote no " + out)

    def sample(self, name):
        return os.path.join(DATA, "levels", name)

    def assertSamePicture(self, ours, tiled):
        self.assertEqual(ours[:2], tiled[:2])
        for y, (a, b) in enumerate(zip(ours[2], tiled[2])):
            if a != b:
                x = next(i for i in range(len(a)) if a[i] != b[i])
                self.fail("pixel (%d, %d): trovik-level %s, Tiled %s" % (x, y, a[x], b[x]))


class SampleLevels(ToolTest):
    def test_tiled_draws_the_export_as_render_draws_the_level(self):
        for name in SAMPLES:
            with self.subTest(name):
                self.tool("render", self.sample(name), "-o", self.path("ours.png"))
                self.tool("export", self.sample(name), "-o", self.path("map.tmx"))
                ours = read_png(self.path("ours.png"))
                self.assertEqual(ours[:2], (480, 384))
                self.assertEqual({p for row in ours[2] for p in row},
                                 {(0, 0, 0, 255), (255, 255, 255, 255)})
                self.assertSamePicture(ours, self.tmxrasterizer(self.path("map.tmx"), self.path("tiled.png")))

    def test_scaled_pictures_agree_too(self):
        self.tool("render", "--scale", "3", self.sample(SAMPLES[1]), "-o", self.path("ours.png"))
        self.tool("export", self.sample(SAMPLES[1]), "-o", self.path("map.tmx"))
        tiled = self.tmxrasterizer(self.path("map.tmx"), self.path("tiled.png"), "--scale", "3", "--no-smoothing")
        self.assertSamePicture(read_png(self.path("ours.png")), tiled)

    def test_import_of_the_export_is_the_level_byte_for_byte(self):
        for name in SAMPLES:
            with self.subTest(name):
                self.tool("export", self.sample(name), "-o", self.path("map.tmx"))
                self.tool("import", self.path("map.tmx"), "-o", self.path("back.lvl"))
                self.assertEqual(read_bytes(self.path("back.lvl")), read_bytes(self.sample(name)))

    def test_tileds_rewrites_of_the_export_import_back(self):
        formats = ["tmx", "trovik-base64", "trovik-zlib", "trovik-gzip", "trovik-xml"]
        for name in SAMPLES:
            self.tool("export", self.sample(name), "-o", self.path("map.tmx"))
            for format_name in formats:
                with self.subTest(level=name, format=format_name):
                    self.tiled_rewrite(self.path("map.tmx"), self.path("rewritten.tmx"), format_name)
                    self.tool("import", self.path("rewritten.tmx"), "-o", self.path("back.lvl"))
                    self.assertEqual(read_bytes(self.path("back.lvl")),
                                     read_bytes(self.sample(name)))

    # The tileset holds the sprites in the sheet's order, ten a row: for the
    # sample font it is the sprite sheet itself, drawn by another operation.
    def test_the_tileset_image_is_the_sprite_sheet(self):
        self.tool("sheet", "-o", self.path("sheet.png"))
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmx"))
        self.assertSamePicture(read_png(self.path("sheet.png")), read_png(self.path("map-sprites.png")))


def cells(level):
    """The file numbers of a level file's bytes, by line."""
    return [line.split(" : ")[:15] for line in level.decode().split("\r\n")[:12]]


def filled(level):
    """The cells of `level` after the edit of the trovik-fill test format."""
    expected = cells(level)
    for y in (3, 4):
        for x in range(2, 6):
            expected[y][x] = "049"  # the boulder, sprite 9
    return expected


class EditedInTiled(ToolTest):

    def test_a_fill_lands_in_the_level(self):
        original = read_bytes(self.sample(SAMPLES[0]))
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmx"))
        self.tiled_rewrite(self.path("map.tmx"), self.path("edited.tmx"), "trovik-fill")
        self.tool("import", self.path("edited.tmx"), "-o", self.path("edited.lvl"))
        self.assertEqual(cells(read_bytes(self.path("edited.lvl"))), filled(original))
        # And the edited map still draws as the imported level renders.
        self.tool("render", self.path("edited.lvl"), "-o", self.path("ours.png"))
        self.assertSamePicture(read_png(self.path("ours.png")),
                               self.tmxrasterizer(self.path("edited.tmx"), self.path("tiled.png")))

    # The same refusals whichever format Tiled saved the map in.
    def test_what_a_level_cannot_be_is_refused_and_nothing_written(self):
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmx"))
        cases = {
            "trovik-flip": "the cell (4, 2) is flipped or rotated; a level has no flipped or rotated sprites",
            "trovik-wide": "the map is \"16\" x \"12\" cells; a level is 15 x 12",
            "trovik-isometric": "the map's orientation is \"isometric\"; a level is an orthogonal map",
            "trovik-erase": "the cell (6, 1) is empty; every cell of a level holds a sprite",
            "trovik-no-first": "the map has no property \"first sprite number\", which the export writes; "
                               "read with another one, every cell would name another sprite",
        }
        for format_name, message in cases.items():
            for suffix, extension in (("", ".tmx"), ("-json", ".tmj")):
                with self.subTest(format_name + suffix):
                    edited = self.path(format_name + extension)
                    self.tiled_rewrite(self.path("map.tmx"), edited, format_name + suffix)
                    done = self.tool("import", edited, "-o", self.path("out.lvl"), status=1)
                    self.assertEqual(done.stderr, "trovik-level: %s: %s\n" % (edited, message))
                    self.assertEqual(done.stdout, "")
                    self.assertFalse(os.path.exists(self.path("out.lvl")))


class JsonMaps(ToolTest):
    def test_tiled_draws_our_json_export_as_render_draws_the_level(self):
        for name in SAMPLES:
            with self.subTest(name):
                self.tool("render", self.sample(name), "-o", self.path("ours.png"))
                self.tool("export", self.sample(name), "-o", self.path("map.tmj"))
                with open(self.path("map.tmj"), "rb") as f:
                    self.assertEqual(f.read(1), b"{")
                self.assertTrue(os.path.exists(self.path("map-sprites.png")))
                self.assertSamePicture(read_png(self.path("ours.png")),
                                       self.tmxrasterizer(self.path("map.tmj"), self.path("tiled.png")))
                # Tiled reads all of it: its TMX of our JSON imports back.
                self.tiled_rewrite(self.path("map.tmj"), self.path("back.tmx"), "tmx")
                self.tool("import", self.path("back.tmx"), "-o", self.path("back.lvl"))
                self.assertEqual(read_bytes(self.path("back.lvl")), read_bytes(self.sample(name)))

    # Tiled's own JSON, in each tile layer format, of our TMX and of our
    # JSON; the name says nothing of the format.
    def test_tileds_json_rewrites_import_back_byte_for_byte(self):
        formats = ["json", "trovik-base64-json", "trovik-zlib-json", "trovik-gzip-json"]
        for name in SAMPLES:
            self.tool("export", self.sample(name), "-o", self.path("map.tmx"))
            self.tool("export", self.sample(name), "-o", self.path("map.tmj"))
            for source in ("map.tmx", "map.tmj"):
                for format_name in formats:
                    with self.subTest(level=name, source=source, format=format_name):
                        self.tiled_rewrite(self.path(source), self.path("rewritten.map"), format_name)
                        with open(self.path("rewritten.map"), "rb") as f:
                            self.assertEqual(f.read(1), b"{")
                        self.tool("import", self.path("rewritten.map"), "-o", self.path("back.lvl"))
                        self.assertEqual(read_bytes(self.path("back.lvl")), read_bytes(self.sample(name)))

    def test_a_fill_in_tileds_json_lands_in_the_level(self):
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmj"))
        self.tiled_rewrite(self.path("map.tmj"), self.path("edited.tmj"), "trovik-fill-json")
        self.tool("import", self.path("edited.tmj"), "-o", self.path("edited.lvl"))
        lines = read_bytes(self.path("edited.lvl")).split(b"\r\n")
        self.assertEqual(lines[3].split(b" : ")[2:6], [b"049"] * 4)
        self.assertEqual(lines[4].split(b" : ")[2:6], [b"049"] * 4)

    # Hostile or broken JSON: one line, exit 1, the output left as it was.
    def test_bad_json_is_refused_on_one_line_and_nothing_written(self):
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmj"))
        ours = read_bytes(self.path("map.tmj"))
        cases = {
            "not well-formed": (b'{"type": "map",, "width": 15}',
                                "not a Tiled map: the JSON is not well-formed at line 1, column 16 "
                                "(unexpected ','; expected string literal)"),
            "cut short": (ours[:200], "not a Tiled map: the JSON is not well-formed at line 10, column 11 "
                                      "(invalid string: missing closing quote)"),
            "a number no type holds": (ours.replace(b'"width": 15', b'"width": 1' + b"0" * 400, 1),
                                       "not a Tiled map: the number at line 5, column 12 is too large for any type"),
            "a cell past 32 bits": (ours.replace(b"\n        30, ", b"\n        4294967297, ", 1),
                                    "the layer's data holds \"4294967297\", which is no tile number"),
            "nested far too deep": (b'{"type": "map", "editorsettings": ' + b"[" * 5000000,
                                    "the map is nested more than 256 deep; a Tiled map nests a few levels deep"),
            "a string inside that runs to the end": (b'{"type": "map", "name": "' + b"x" * 5000000,
                                                     "not a Tiled map: the JSON is not well-formed at line 1, "
                                                     "column 5000026 (invalid string: missing closing quote)"),
        }
        with open(self.path("kept.lvl"), "wb") as out:
            out.write(b"old")
        for case, (text, message) in cases.items():
            with self.subTest(case):
                with open(self.path("bad.tmj"), "wb") as out:
                    out.write(text)
                for output in ("kept.lvl", "new.lvl"):
                    done = self.tool("import", self.path("bad.tmj"), "-o", self.path(output), status=1)
                    self.assertEqual(done.stderr, "trovik-level: %s: %s\n" % (self.path("bad.tmj"), message))
                    self.assertEqual(done.stdout, "")
                self.assertEqual(read_bytes(self.path("kept.lvl")), b"old")
                self.assertFalse(os.path.exists(self.path("new.lvl")))


class OpenedInTiled(ToolTest):
    """Level files opened and saved by Tiled itself through trovik.js, linked
    into the extensions folder of a fresh home as a user enables it, with
    trovik-level found on PATH and its default program folder."""

    def setUp(self):
        super().setUp()
        self.home = self.path("home")
        extensions = os.path.join(self.home, ".config", "tiled", "extensions")
        os.makedirs(extensions)
        os.symlink(os.path.abspath(EXTENSION), os.path.join(extensions, "trovik.js"))
        shutil.copy(os.path.join(HERE, "tiled_extension.js"), extensions)
        self.bin = self.path("bin")
        os.makedirs(self.bin)
        os.symlink(os.path.abspath(TOOL), os.path.join(self.bin, "trovik-level"))
        self.cache = os.path.join(self.home, ".cache", "trovik", "tiled")

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and not k.startswith("TROVIK_")}
        env.update(HOME=self.home, PATH=self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                   QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=os.path.join(self.tiled_home, "runtime"))
        env.update(extra)
        return env

    def tiled(self, format_name, source, target, status=0, **extra):
        done = subprocess.run(["tiled", "--export-map", format_name, source, target],
                              capture_output=True, text=True, env=self.env(**extra))
        self.assertEqual(done.returncode, status, done.stdout + done.stderr)
        return done

    def level(self, name, sample):
        shutil.copy(self.sample(sample), self.path(name))
        return self.path(name)

    def cached(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []

    def test_an_opened_level_is_drawn_as_render_draws_it(self):
        for name in SAMPLES:
            with self.subTest(name):
                level = self.level("the level é.lvl", name)
                self.tiled("tmx", level, self.path("opened.tmx"))
                self.tool("render", level, "-o", self.path("ours.png"))
                self.assertSamePicture(read_png(self.path("ours.png")),
                                       self.tmxrasterizer(self.path("opened.tmx"), self.path("tiled.png")))
                # The tileset image stays in the cache, where the map points,
                # and nothing else of the opening is left.
                self.assertEqual(len(self.cached()), 1, self.cached())
                self.assertRegex(self.cached()[0], r"^sprites-[0-9a-f]{16}\.png$")
                source = re.search(r'<image source="([^"]+)"', read_bytes(self.path("opened.tmx")).decode()).group(1)
                self.assertEqual(os.path.realpath(os.path.join(self.work, source)),
                                 os.path.realpath(os.path.join(self.cache, self.cached()[0])))
        self.tool("sheet", "-o", self.path("sheet.png"))
        self.assertSamePicture(read_png(self.path("sheet.png")), read_png(os.path.join(self.cache, self.cached()[0])))

    def test_a_saved_level_is_what_import_writes(self):
        for name in SAMPLES:
            with self.subTest(name):
                self.tool("export", self.sample(name), "-o", self.path("map.tmx"))
                self.tiled("trovik", self.path("map.tmx"), self.path("saved é.lvl"))
                self.tool("import", self.path("map.tmx"), "-o", self.path("imported.lvl"))
                self.assertEqual(read_bytes(self.path("saved é.lvl")), read_bytes(self.path("imported.lvl")))
                self.assertEqual(read_bytes(self.path("saved é.lvl")), read_bytes(self.sample(name)))

    # Opened from the level, filled in Tiled, saved over the level.
    def test_a_cell_edited_in_tiled_comes_back_in_the_level(self):
        level = self.level("cave.lvl", SAMPLES[0])
        self.tiled("trovik-fill", level, self.path("edited.tmx"))
        self.tiled("trovik", self.path("edited.tmx"), level)
        self.assertEqual(cells(read_bytes(level)), filled(read_bytes(self.sample(SAMPLES[0]))))

    def test_a_level_that_does_not_open_shows_why_and_writes_nothing(self):
        lines = read_bytes(self.sample(SAMPLES[2])).split(b"\r\n")
        fields = lines[6].split(b" : ")
        fields[8] = b"1O6"
        lines[6] = b" : ".join(fields)
        with open(self.path("bad.lvl"), "wb") as out:
            out.write(b"\r\n".join(lines))
        good = self.level("good.lvl", SAMPLES[0])
        cases = [
            ("bad.lvl", {}, self.tool("check", self.path("bad.lvl"), status=1).stderr.strip()),
            ("good.lvl", {"PATH": "/usr/bin:/bin"}, "cannot run trovik-level; is it installed, and on PATH?"),
        ]
        for name, extra, message in cases:
            with self.subTest(name):
                done = self.tiled("tmx", self.path(name), self.path("out.tmx"), status=1, **extra)
                self.assertIn("Error: " + message + "\n", done.stdout + done.stderr)
                self.assertFalse(os.path.exists(self.path("out.tmx")))
                self.assertEqual(self.cached(), [])
        self.assertEqual(read_bytes(good), read_bytes(self.sample(SAMPLES[0])))

    def test_a_refused_save_shows_why_and_keeps_the_level(self):
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("map.tmx"))
        level = self.level("report.lvl", SAMPLES[1])
        self.tiled("trovik-refused-save", self.path("map.tmx"), self.path("report.txt"))
        self.assertRegex(read_bytes(self.path("report.txt")).decode(),
                         r"^trovik-level: \S+/level\.tmx: the cell \(4, 2\) is flipped or rotated; "
                         r"a level has no flipped or rotated sprites$")
        self.assertEqual(read_bytes(level), read_bytes(self.sample(SAMPLES[1])))
        self.assertEqual([name for name in self.cached() if not name.startswith("sprites-")], [])

    def test_another_program_folder_is_named_in_the_environment(self):
        first = 'name="first sprite number" type="int" value="%s"'
        other = self.program_folder("other program", first="1")
        for extra, number in (({}, "41"), ({"TROVIK_TILED_FOLDER": other}, "1")):
            with self.subTest(number):
                self.tiled("tmx", self.sample(SAMPLES[0]), self.path("opened.tmx"), **extra)
                self.assertIn(first % number, read_bytes(self.path("opened.tmx")).decode())


class OtherFontsAndNumbers(ToolTest):
    def test_numbers_outside_the_font_are_black_cells_and_come_back(self):
        lines = read_bytes(self.sample(SAMPLES[1])).decode().split("\r\n")
        fields = lines[3].split(" : ")
        fields[1:7] = ["000", "00-7", "999", "1234", "040", "2147483647"]
        lines[3] = " : ".join(fields)
        with open(self.path("odd.lvl"), "wb") as out:
            out.write("\r\n".join(lines).encode())
        self.tool("render", self.path("odd.lvl"), "-o", self.path("ours.png"))
        self.tool("export", self.path("odd.lvl"), "-o", self.path("odd.tmx"))
        ours = read_png(self.path("ours.png"))
        for x in range(32, 7 * 32):  # cells (1, 3) to (6, 3): black
            self.assertEqual(ours[2][3 * 32 + 5][x], (0, 0, 0, 255))
        self.assertSamePicture(ours, self.tmxrasterizer(self.path("odd.tmx"), self.path("tiled.png")))
        self.tool("import", self.path("odd.tmx"), "-o", self.path("back.lvl"))
        self.assertEqual(read_bytes(self.path("back.lvl")), read_bytes(self.path("odd.lvl")))

    # 16 x 16 sprites from code 32: the editor draws the cells on a 16-pixel
    # grid in the top-left 240 x 192 pixels, sprites 1 to 31 black; Tiled's
    # map is those 240 x 192 pixels.
    def test_a_font_of_small_sprites_from_code_32(self):
        rows = []
        for code in range(32, 32 + 20):
            for line in range(16):
                rows.append("".join("#" if (column * line + code) % 3 == 0 else " " for column in range(16)))
        folder = self.program_folder("small", font="' small\n16,16,32,51\n" + "\n".join(rows) + "\n", first="1")
        numbers = [(i * 7) % 60 for i in range(180)]  # 0 to 59: some black, some past the font
        text = "".join("".join("%03d : " % n for n in numbers[r * 15:(r + 1) * 15]) + "\r\n" for r in range(12))
        with open(self.path("small.lvl"), "w", newline="") as out:
            out.write(text)
        self.tool("render", self.path("small.lvl"), "-o", self.path("ours.png"), folder=folder)
        self.tool("export", self.path("small.lvl"), "-o", self.path("small.tmx"), folder=folder)
        ours = read_png(self.path("ours.png"))
        tiled = self.tmxrasterizer(self.path("small.tmx"), self.path("tiled.png"))
        self.assertEqual(tiled[:2], (240, 192))
        self.assertSamePicture((240, 192, [row[:240] for row in ours[2][:192]]), tiled)
        self.assertEqual({p for row in ours[2] for p in row[240:]}, {(0, 0, 0, 255)})
        self.assertEqual({p for row in ours[2][192:] for p in row}, {(0, 0, 0, 255)})
        self.tool("import", self.path("small.tmx"), "-o", self.path("back.lvl"), folder=folder)
        self.assertEqual(read_bytes(self.path("back.lvl")), text.encode())


class AsAUserRunsIt(ToolTest):
    def test_a_bad_field_is_reported_with_its_file_line_and_field(self):
        lines = read_bytes(self.sample(SAMPLES[2])).split(b"\r\n")
        fields = lines[6].split(b" : ")
        fields[8] = b"1O6"  # a letter O for a zero
        lines[6] = b" : ".join(fields)
        with open(self.path("bad.lvl"), "wb") as out:
            out.write(b"\r\n".join(lines))
        done = self.tool("check", self.sample(SAMPLES[0]), self.path("bad.lvl"), status=1)
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.stderr, self.path("bad.lvl") + ":7:9: the field holds no number the editor reads: "
                         "\" 1O6 \": ''1O6'' n'est pas une valeur entière valide.\n")

    # A field or a file name may hold anything; what reaches the terminal
    # holds no control character, only its escape.
    def test_control_characters_are_escaped_on_their_way_to_the_terminal(self):
        lines = read_bytes(self.sample(SAMPLES[0])).split(b"\r\n")
        fields = lines[1].split(b" : ")
        fields[2] = b"\x1b]0;owned\x07"  # retitles an xterm
        lines[1] = b" : ".join(fields)
        name = self.path("title\x1b[2J\u009b.lvl")  # a screen clear and a C1 control
        with open(name, "wb") as out:
            out.write(b"\r\n".join(lines))
        done = subprocess.run([TOOL, "check", "--folder", self.program, name], capture_output=True)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", done.stderr), done.stderr)
        self.assertTrue(done.stderr.startswith(os.fsencode(self.path("title\\x1b[2J\\xc2\\x9b.lvl:2:3: "))),
                        done.stderr)
        self.assertIn(b'" \\x1b]0;owned\\x07 "', done.stderr)

        # A level saved as UTF-16: every other byte is a NUL.
        text = read_bytes(self.sample(SAMPLES[0])).decode("ascii")
        with open(self.path("wide.lvl"), "wb") as out:
            out.write(text.encode("utf-16"))
        done = subprocess.run([TOOL, "check", "--folder", self.program, self.path("wide.lvl")],
                              capture_output=True)
        self.assertEqual(done.returncode, 1)
        self.assertNotIn(b"\x00", done.stderr)
        self.assertIn(b"\\x00", done.stderr)
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)

    # Far deeper than any map, refused at once; how fast and how small is
    # bench/leveltool_bench.py's to measure.
    def test_a_map_nested_far_too_deep_is_refused(self):
        with open(self.path("deep.tmx"), "wb") as out:
            out.write(b"<map>" + b"<a>" * 5000000)
        done = self.tool("import", self.path("deep.tmx"), "-o", self.path("out.lvl"), status=1)
        self.assertEqual(done.stderr, "trovik-level: %s: the map is nested more than 256 deep; "
                         "a Tiled map nests a few levels deep\n" % self.path("deep.tmx"))
        self.assertFalse(os.path.exists(self.path("out.lvl")))

    # The Makefile of docs/level-tool.md, as written, in a folder laid out as
    # it says: a plain make checks and draws every level, and a change to the
    # font or the configuration draws them all again.
    def test_the_makefile_example_works_as_written(self):
        with open(os.path.join(HERE, "..", "..", "docs", "level-tool.md"), encoding="utf-8") as doc:
            makefile = re.search(r"```make\n(.*?)```", doc.read(), re.S).group(1)
        project = self.path("project")
        os.makedirs(os.path.join(project, "levels"))
        for name in SAMPLES:
            shutil.copy(self.sample(name), os.path.join(project, "levels"))
        shutil.copytree(self.program, os.path.join(project, "game"))
        with open(os.path.join(project, "Makefile"), "w") as out:
            out.write(makefile)
        env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(TOOL)) + os.pathsep + os.environ["PATH"])

        def make():
            done = subprocess.run(["make", "-C", project], capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            return done.stdout

        self.assertIn("trovik-level check --strict", make())
        pictures = [os.path.join(project, "pictures", name[:-4] + ".png") for name in SAMPLES]
        for picture in pictures:
            self.assertEqual(read_png(picture)[:2], (960, 768))
        self.assertNotIn("trovik-level render", make())
        later = os.stat(pictures[0]).st_mtime
        for step, changed in enumerate(("font.txt", "Trovik.ini"), 1):
            with self.subTest(changed):
                os.utime(os.path.join(project, "game", changed), (later + 10 * step,) * 2)
                self.assertEqual(make().count("trovik-level render"), len(SAMPLES))

    def test_exit_status_and_where_messages_go(self):
        done = subprocess.run([TOOL, "--help"], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("trovik-level render [--folder DIR] [--scale N] LEVEL -o OUT.png", done.stdout)
        done = subprocess.run([TOOL, "render", "x.lvl"], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout), (2, ""))
        self.assertEqual(done.stderr, "trovik-level: render needs -o and the file to write\n"
                         "Try 'trovik-level --help' for more information.\n")

    def test_the_manual_page_reads_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        page = os.path.join(HERE, "..", "..", "leveltool", "trovik-level.1")
        done = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", page], capture_output=True,
                              text=True, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        text = re.sub(".\b", "", done.stdout)  # bold and underline by overstriking
        for command in ("check", "render", "sheet", "export", "import", "thumbnail"):
            self.assertIn("trovik-level " + command, text)

    # Installed layouts, with copies of the binary: the user's folder first,
    # then <prefix>/lib/trovik, then the binary's own folder. Nothing but the
    # tool's own files and no display: an empty environment but HOME.
    def test_the_default_program_folder(self):
        prefix = self.path("prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        binary = os.path.join(prefix, "bin", "trovik-level")
        shutil.copy(TOOL, binary)
        installed = os.path.join(prefix, "lib", "trovik")
        os.makedirs(os.path.dirname(installed))
        shutil.copytree(self.program_folder("installed-copy", first="41"), installed)
        home = self.path("home")
        user = os.path.join(home, ".local", "share", "trovik")
        os.makedirs(os.path.dirname(user))
        shutil.copytree(self.program_folder("user-copy", first="1"), user)
        level = self.sample(SAMPLES[0])

        def first_number(env):
            done = subprocess.run([binary, "export", level, "-o", self.path("d.tmx")],
                                  capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            text = read_bytes(self.path("d.tmx")).decode()
            return text.split('name="first sprite number" type="int" value="')[1].split('"')[0]

        self.assertEqual(first_number({"HOME": home}), "1")
        self.assertEqual(first_number({"HOME": home, "XDG_DATA_HOME": self.path("elsewhere")}), "41")
        self.assertEqual(first_number({"HOME": self.path("nobody")}), "41")
        shutil.rmtree(installed)
        done = subprocess.run([binary, "check", level], capture_output=True, text=True, env={})
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "trovik-level: cannot read the configuration %s/bin/Trovik.ini: "
                         "Impossible de trouver le fichier spécifié.\n" % prefix)


class InPipesAndFolders(ToolTest):
    def run_bytes(self, *arguments, stdin=None, status=0):
        done = subprocess.run([TOOL] + list(arguments) + ["--folder", self.program], input=stdin,
                              capture_output=True)
        self.assertEqual(done.returncode, status, done.stderr)
        return done

    def test_dash_reads_and_writes_the_standard_streams(self):
        level = read_bytes(self.sample(SAMPLES[1]))
        self.tool("render", self.sample(SAMPLES[1]), "-o", self.path("file.png"))
        piped = self.run_bytes("render", "-", "-o", "-", stdin=level)
        self.assertEqual(piped.stdout, read_bytes(self.path("file.png")))
        self.assertEqual(piped.stderr, b"")
        self.tool("export", self.sample(SAMPLES[1]), "-o", self.path("map.tmx"))
        back = self.run_bytes("import", "-", "-o", "-", stdin=read_bytes(self.path("map.tmx")))
        self.assertEqual(back.stdout, level)
        done = self.run_bytes("check", "-", stdin=level[:200], status=1)
        self.assertTrue(done.stderr.startswith(b"(standard input):3:"), done.stderr)

    # /dev/stdout leads through /proc/self/fd/1 to a pipe, which no save
    # can replace: it is written as it is. A file the standard output
    # appends to is appended to.
    def test_dev_stdout_as_a_pipe_or_a_file(self):
        self.tool("sheet", "-o", self.path("file.png"))
        done = self.run_bytes("sheet", "-o", "/dev/stdout")
        self.assertEqual(done.stdout, read_bytes(self.path("file.png")))
        with open(self.path("log"), "wb") as log:
            log.write(b"kept\n")
        with open(self.path("log"), "ab") as log:
            subprocess.run([TOOL, "sheet", "-o", "/dev/stdout", "--folder", self.program], stdout=log,
                           check=True)
        self.assertEqual(read_bytes(self.path("log")), b"kept\n" + read_bytes(self.path("file.png")))

    def test_check_a_folder(self):
        levels = self.path("levels")
        shutil.copytree(os.path.join(DATA, "levels"), os.path.join(levels, "samples"))
        self.tool("check", levels)
        with open(os.path.join(levels, "samples", "zz.lvl"), "wb") as out:
            out.write(read_bytes(self.sample(SAMPLES[0]))[:500])
        os.symlink("..", os.path.join(levels, "samples", "up"))
        done = self.tool("check", levels, status=1)
        self.assertEqual(done.stderr.split(":")[0], os.path.join(levels, "samples", "zz.lvl"))
        self.assertEqual(len(done.stderr.splitlines()), 1)

    # The tileset picture's name in the map is valid UTF-8 whatever the map's
    # name, and Tiled finds the picture by it.
    def test_a_map_name_that_is_not_utf8(self):
        self.tool("render", self.sample(SAMPLES[2]), "-o", self.path("ours.png"))
        self.tool("export", self.sample(SAMPLES[2]), "-o", os.fsencode(self.path("map")) + b"\xe9.tmx")
        self.assertTrue(os.path.exists(self.path("map%E9-sprites.png")))
        shutil.copy(os.fsencode(self.path("map")) + b"\xe9.tmx", self.path("plain.tmx"))
        self.assertSamePicture(read_png(self.path("ours.png")),
                               self.tmxrasterizer(self.path("plain.tmx"), self.path("tiled.png")))

    # Written through a link, the map lands in sub/ and its picture beside it.
    def test_a_map_written_through_a_link(self):
        os.makedirs(self.path("sub"))
        os.symlink("sub/real.tmx", self.path("link.tmx"))
        self.tool("render", self.sample(SAMPLES[0]), "-o", self.path("ours.png"))
        self.tool("export", self.sample(SAMPLES[0]), "-o", self.path("link.tmx"))
        self.assertFalse(os.path.exists(self.path("link-sprites.png")))
        self.assertSamePicture(read_png(self.path("ours.png")),
                               self.tmxrasterizer(self.path("sub/real.tmx"), self.path("tiled.png")))


if __name__ == "__main__":
    unittest.main()
