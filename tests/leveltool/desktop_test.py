#!/usr/bin/env python3
"""Level files on the desktop: the thumbnailer and the MIME type.

The thumbnailer's Exec line runs as a thumbnail host runs it: read from the
.thumbnailer file as installed, split into words, then %s, %u, %i, %o and %%
put in each word. Its PNG must be the picture that `trovik-level render`
draws, scaled down, and it must write nothing but %o. The MIME type is
checked by update-mime-database and GIO, a real client, on a scratch copy of
the database.

Environment: as tiled_test.py, and TROVIK_PACKAGING, the packaging folder
that holds trovik.thumbnailer and trovik-level.mime.xml (both installed as
they are). Python 3 standard library only; strace, when present, sees every
file the thumbnailer touches.
"""

import configparser
import os
import pathlib
import re
import resource
import shlex
import shutil
import signal
import subprocess
import unittest

import tiled_test
from tiled_test import HERE, SAMPLES, TOOL, read_bytes, read_png

PACKAGING = os.environ.get("TROVIK_PACKAGING", os.path.join(HERE, "..", "..", "packaging"))
MIME_TYPE = "application/x-trovik-level"


def desktop_entry(path, group):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser[group]


def expand(exec_line, codes):
    """The words of a thumbnailer's Exec line as a host runs it: split as
    the shell would (GLib's g_shell_parse_argv), then each %X in each word
    replaced, so that a URI or path with blanks stays one word."""
    return [re.sub(r"%(.)", lambda m: codes[m.group(1)], word) for word in shlex.split(exec_line)]


def scaled_down(picture, size):
    """The mean of the picture's pixels (0 or 255) under each pixel of the
    picture scaled to at most `size` a side, as floats: what the thumbnail
    should hold, computed here by overlapping intervals."""
    width, height, rows = picture
    scale = min(1.0, size / max(width, height))
    out_w, out_h = max(1, round(width * scale)), max(1, round(height * scale))

    def weights(count, out_count):
        step = count / out_count
        table = []
        for i in range(out_count):
            start, end = i * step, (i + 1) * step
            table.append([(s, min(end, s + 1) - max(start, s)) for s in range(int(start), min(count, int(end) + 1))
                          if min(end, s + 1) - max(start, s) > 0])
        return table, step

    columns, step_x = weights(width, out_w)
    lines, step_y = weights(height, out_h)
    white = [[1.0 if p[0] == 255 else 0.0 for p in row] for row in rows]
    result = []
    for line in lines:
        across = [sum(white[y][x] * wy for y, wy in line) for x in range(width)]
        result.append([255 * sum(across[x] * wx for x, wx in column) / (step_x * step_y) for column in columns])
    return out_w, out_h, result


# Named by its module, so that CMake makes no CTest test of this base.
class DesktopTest(tiled_test.ToolTest):
    def setUp(self):
        super().setUp()
        # A home of no one, so that the tool's default program folder is the
        # build folder beside it, and trovik-level on PATH as installed.
        self.home = self.path("home")
        os.makedirs(self.home)
        self.bin = self.path("bin")
        os.makedirs(self.bin)
        os.symlink(os.path.abspath(TOOL), os.path.join(self.bin, "trovik-level"))

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and not k.startswith("TROVIK_")}
        env.update(HOME=self.home, PATH=self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        return env


class Thumbnailer(DesktopTest):
    def setUp(self):
        super().setUp()
        self.entry = desktop_entry(os.path.join(PACKAGING, "trovik.thumbnailer"), "Thumbnailer Entry")
        # The level in a folder of its own, named with a blank and a letter
        # outside ASCII; the host's output in a scratch folder of its own.
        self.levels = self.path("levels")
        os.makedirs(self.levels)
        self.out = self.path("thumbnails")
        os.makedirs(self.out)

    def level(self, sample, name="la grotte é.lvl"):
        shutil.copy(self.sample(sample), os.path.join(self.levels, name))
        return os.path.join(self.levels, name)

    def run_exec(self, level, size, output=None, prefix=(), limit=None, uri=None):
        """Runs the Exec line on `level`; (process, output path)."""
        output = output or os.path.join(self.out, "thumbnail.png")
        codes = {"s": str(size), "u": uri or pathlib.Path(level).as_uri(), "i": level, "o": output, "%": "%"}
        words = expand(self.entry["Exec"], codes)

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        env = self.env()
        if prefix:
            # The leak checker of a sanitizer build cannot work under ptrace (strace).
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        done = subprocess.run(list(prefix) + words, capture_output=True, text=True, env=env,
                              preexec_fn=limited if limit else None)
        return done, output

    def test_the_entry_names_the_tool_and_the_type(self):
        self.assertEqual(self.entry["TryExec"], "trovik-level")
        self.assertEqual(shutil.which(self.entry["TryExec"], path=self.env()["PATH"]),
                         os.path.join(self.bin, "trovik-level"))
        self.assertIn(MIME_TYPE, self.entry["MimeType"].split(";"))
        self.assertEqual(expand(self.entry["Exec"], {"s": "128", "u": "file:///a%20b.lvl", "i": "/a b.lvl",
                                                     "o": "/t/o.png", "%": "%"}),
                         ["trovik-level", "thumbnail", "--size", "128", "file:///a%20b.lvl", "/t/o.png"])

    def test_the_thumbnail_is_the_rendered_level_scaled_down(self):
        for sample in SAMPLES:
            level = self.level(sample)
            self.tool("render", self.sample(sample), "-o", self.path("render.png"))
            rendered = read_png(self.path("render.png"))
            for size, expected in ((128, (128, 102)), (256, (256, 205))):
                with self.subTest(sample=sample, size=size):
                    done, output = self.run_exec(level, size)
                    self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
                    self.assertEqual(os.listdir(self.out), ["thumbnail.png"])
                    self.assertEqual(read_bytes(output)[24:26], b"\x08\x00", "not 8-bit grey")
                    width, height, rows = read_png(output)
                    self.assertEqual((width, height), expected)
                    want_w, want_h, want = scaled_down(rendered, size)
                    self.assertEqual((want_w, want_h), expected)
                    worst = max(abs(rows[y][x][0] - want[y][x]) for y in range(height) for x in range(width))
                    self.assertLessEqual(worst, 0.5 + 1e-6, "a pixel is not the mean of what it covers")
                    os.remove(output)
        self.assertEqual(sorted(os.listdir(self.levels)), ["la grotte é.lvl"])

    # Whatever the size asked, a thumbnail is never enlarged.
    def test_a_large_size_gives_the_picture_as_it_is(self):
        level = self.level(SAMPLES[1])
        self.tool("render", level, "-o", self.path("render.png"))
        done, output = self.run_exec(level, 1024)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read_png(output), read_png(self.path("render.png")))

    def test_it_writes_nowhere_but_the_output(self):
        if not shutil.which("strace"):
            self.skipTest("strace is not installed (scripts/deps.sh installs it)")
        level = self.level(SAMPLES[2])
        trace = self.path("trace.txt")
        done, output = self.run_exec(level, 128, prefix=["strace", "-f", "-qq", "-o", trace, "-e", "trace=%file"])
        self.assertEqual(done.returncode, 0, done.stderr)
        modifying = re.compile(r"\b(creat|rename\w*|unlink\w*|rmdir|mkdir\w*|link\w*|symlink\w*|truncate|"
                               r"chmod|fchmodat|chown|lchown|fchownat|utime\w*|futimesat|mknod\w*|"
                               r"l?setxattr|l?removexattr)\(")
        opened_for_writing, others = [], []
        for line in read_bytes(trace).decode("utf-8", "replace").splitlines():
            paths = re.findall(r'"((?:[^"\\]|\\.)*)"', line)
            if re.search(r"\bopen(at)?\(", line) and re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_TMPFILE", line):
                opened_for_writing.append((paths, line))
            elif modifying.search(line):
                others.append(line)
        self.assertTrue(any(output in paths for paths, _ in opened_for_writing), "strace saw no open of %o")
        self.assertEqual([line for paths, line in opened_for_writing if output not in paths], [])
        self.assertEqual(others, [])
        self.assertEqual(os.listdir(self.out), ["thumbnail.png"])

    def test_a_failure_says_why_in_one_line_and_leaves_no_output(self):
        lines = read_bytes(self.sample(SAMPLES[0])).split(b"\r\n")
        lines[2] = lines[2].replace(b"070", b"07O", 1)
        with open(os.path.join(self.levels, "bad é.lvl"), "wb") as bad:
            bad.write(b"\r\n".join(lines))
        level = self.level(SAMPLES[0])
        bad = os.path.join(self.levels, "bad é.lvl")
        missing = os.path.join(self.out, "absent", "thumbnail.png")
        cases = [
            ("a level that does not load", dict(level=bad),
             self.tool("check", bad, status=1).stderr.strip()),
            ("a level that is not there", dict(level=os.path.join(self.levels, "gone.lvl")),
             os.path.join(self.levels, "gone.lvl") + ": cannot read the file: "
             "Impossible de trouver le fichier spécifié."),
            ("a remote file", dict(level=level, uri="file://server/la%20grotte.lvl"),
             "trovik-level: file://server/la%20grotte.lvl: the file is on the host 'server'; "
             "only local files are read"),
            ("an output folder that is not there", dict(level=level, output=missing),
             "trovik-level: cannot write " + missing + ": No such file or directory"),
            ("a disk that fills up", dict(level=level, limit=100),
             "trovik-level: cannot write " + os.path.join(self.out, "thumbnail.png") + ": File too large"),
        ]
        for what, arguments, message in cases:
            with self.subTest(what):
                done, output = self.run_exec(size=128, **arguments)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (1, "", message + "\n"))
                self.assertEqual(os.listdir(self.out), [])


class MimeType(DesktopTest):
    def test_level_files_get_the_type_and_are_text(self):
        share = self.path("share")
        packages = os.path.join(share, "mime", "packages")
        os.makedirs(packages)
        shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", packages)
        shutil.copy(os.path.join(PACKAGING, "trovik-level.mime.xml"), packages)
        env = dict(self.env(), XDG_DATA_DIRS=share, XDG_DATA_HOME=self.path("no-data"), GIO_USE_VFS="local")
        done = subprocess.run(["update-mime-database", os.path.join(share, "mime")], capture_output=True, text=True,
                              env=env)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        with open(os.path.join(share, "mime", "subclasses")) as subclasses:
            self.assertIn(MIME_TYPE + " text/plain\n", subclasses.read())

        shutil.copy(self.sample(SAMPLES[0]), self.path("la grotte é.lvl"))
        shutil.copy(self.sample(SAMPLES[0]), self.path("the same text.txt"))
        for name, expected in (("la grotte é.lvl", MIME_TYPE), ("the same text.txt", "text/plain")):
            with self.subTest(name):
                done = subprocess.run(["gio", "info", "-a", "standard::content-type", self.path(name)], capture_output=True, text=True, env=env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("standard::content-type: %s\n" % expected, done.stdout)


if __name__ == "__main__":
    unittest.main()
