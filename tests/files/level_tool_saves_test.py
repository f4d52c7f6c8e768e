#!/usr/bin/env python3
"""How trovik-level, a whole program, saves: under a file-size limit.

Environment: TROVIK_LEVEL, the built trovik-level; TROVIK_DATA, the
repository's data folder (a program folder with sample levels). Python 3
standard library.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

TOOL = os.environ.get("TROVIK_LEVEL", "build/trovik-level")
DATA = os.environ.get("TROVIK_DATA", "data")
LEVEL = os.path.join(DATA, "levels", "02_butterfly_cave.lvl")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def tool(*args, limit=None, stdout=subprocess.PIPE):
    """Runs trovik-level in the current folder, under `ulimit -f limit` (in
    blocks of 1024 bytes) where given."""
    command = [TOOL, *args] if args[0].startswith("-") else [TOOL, args[0], "--folder", DATA,
                                                              *args[1:]]
    if limit is not None:
        command = ["bash", "-c", 'ulimit -f %d; exec "$@"' % limit, "bash", *command]
    return subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, text=True)


def finish(process):
    out, err = process.communicate(timeout=120)
    return process.returncode, err


class Scratch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="trovik-saves-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.old_folder = os.getcwd()
        os.chdir(self.folder)
        self.addCleanup(os.chdir, self.old_folder)

    def write(self, name, data):
        with open(name, "wb") as f:
            f.write(data)


class SizeLimit(Scratch):
    """`ulimit -f 1` (1024 bytes) below a 1,200-byte level: the tool says so
    with the editor's message for EFBIG, and the level keeps its old bytes."""

    def test_a_level_under_a_size_limit_keeps_its_bytes(self):
        self.assertEqual(finish(tool("export", LEVEL, "-o", "l2.tmx")), (0, ""))
        old = bytes(range(48, 58)) * 120  # 1,200 bytes
        for linked in (True, False):
            with self.subTest("written in place" if linked else "replaced"):
                self.write("lim.lvl", old)
                if linked:
                    os.link("lim.lvl", "other.lvl")
                status, err = finish(tool("import", "l2.tmx", "-o", "lim.lvl", limit=1))
                self.assertEqual((status, err),
                                 (1, "trovik-level: cannot write lim.lvl: Erreur E/S 27.\n"))
                self.assertEqual(read_bytes("lim.lvl"), old)
                if linked:
                    self.assertEqual(read_bytes("other.lvl"), old)
                    os.unlink("other.lvl")
                self.assertEqual(sorted(os.listdir(".")),
                                 ["l2-sprites.png", "l2.tmx", "lim.lvl"])

    def test_an_output_past_the_limit_fails_without_ending_the_program(self):
        # The help, over 1024 bytes, into a file: the write fails, and the
        # program ends as after any failed write, not killed by SIGXFSZ.
        with open("help.txt", "w") as out:
            status, err = finish(tool("--help", limit=1, stdout=out))
        self.assertEqual(status, 1)
        self.assertEqual(os.path.getsize("help.txt"), 1024)


if __name__ == "__main__":
    unittest.main()
