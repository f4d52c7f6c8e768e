#!/usr/bin/env python3
"""How trovik-level, a whole program, saves: under a file-size limit, and two
runs writing one file at once, with strace widening the moments where they
meet.

Environment: TROVIK_LEVEL, the built trovik-level; TROVIK_DATA, the
repository's data folder (a program folder with sample levels). Python 3
standard library and strace.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

TOOL = os.environ.get("TROVIK_LEVEL", "build/trovik-level")
DATA = os.environ.get("TROVIK_DATA", "data")
LEVEL = os.path.join(DATA, "levels", "02_butterfly_cave.lvl")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def tool(*args, limit=None, strace=(), stdout=subprocess.PIPE):
    """Runs trovik-level in the current folder, under `ulimit -f limit` (in
    blocks of 1024 bytes) and strace `strace` where given."""
    command = [TOOL, *args] if args[0].startswith("-") else [TOOL, args[0], "--folder", DATA,
                                                              *args[1:]]
    env = dict(os.environ)
    if strace:
        command = ["strace", "-f", "-o", "/dev/null", *strace, *command]
        # The leak checker of a sanitizer build cannot work under ptrace.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    if limit is not None:
        command = ["bash", "-c", 'ulimit -f %d; exec "$@"' % limit, "bash", *command]
    return subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, text=True, env=env)


def wait_for_lock(path, seconds=30):
    """Waits until a process holds a lock on the file at `path` (/proc/locks
    names it by device and inode): a save holds one from its start to its end."""
    inode = os.stat(path).st_ino
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with open("/proc/locks") as locks:
            if any(line.split()[5].endswith(":%d" % inode) for line in locks if "FLOCK" in line):
                return
        time.sleep(0.01)
    raise AssertionError("no save took hold of %s" % path)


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


def strace_works():
    return shutil.which("strace") and subprocess.run(
        ["strace", "-o", "/dev/null", "true"], stderr=subprocess.DEVNULL).returncode == 0


class TwoRunsAtOnce(Scratch):
    """Two renders over one output at once, one of them slowed by strace at
    the step where they would meet: both succeed, and the output is one
    whole picture, the one written last."""

    def setUp(self):
        if not strace_works():
            self.skipTest("strace is missing or may not trace here (scripts/deps.sh installs it)")
        super().setUp()
        for scale, name in ((1, "small.png"), (2, "large.png")):
            self.assertEqual(finish(tool("render", "--scale", str(scale), LEVEL, "-o", name)),
                             (0, ""))
        self.small, self.large = read_bytes("small.png"), read_bytes("large.png")

    def describe(self, data):
        return ("the first run's picture" if data == self.small else
                "the second run's picture" if data == self.large else
                "neither (%d bytes)" % len(data))

    def check(self, first, second, names):
        self.assertEqual(finish(first), (0, ""))
        status, err = finish(second)
        self.assertEqual((status, err.replace(
            'strace: Requested path "out.png" resolved into "%s/out.png"\n'
            % os.path.realpath(self.folder), "")), (0, ""))
        for name in names:
            self.assertEqual(self.describe(read_bytes(name)), "the second run's picture", name)
        self.assertEqual(sorted(os.listdir(".")), sorted(["small.png", "large.png", *names]))

    def test_in_place_the_second_while_the_first_truncates(self):
        # A longer old file, with a second name: both write in place and cut it.
        self.write("out.png", b"\0" * 100000)
        os.link("out.png", "link.png")
        first = tool("render", "--scale", "1", LEVEL, "-o", "out.png", strace=(
            "-e", "trace=ftruncate", "-e", "inject=ftruncate:delay_enter=1000000"))
        wait_for_lock("out.png")  # the first holds the file until its truncation is done
        second = tool("render", "--scale", "2", LEVEL, "-o", "out.png")
        self.check(first, second, ["out.png", "link.png"])

    def test_by_rename_the_second_opens_as_the_first_renames(self):
        # The second looks the file up before the first renames its new file
        # over it, and opens it after.
        self.write("out.png", self.small)
        first = tool("render", "--scale", "1", LEVEL, "-o", "out.png", strace=(
            "-e", "trace=renameat", "-e", "inject=renameat:delay_enter=600000"))
        second = tool("render", "--scale", "2", LEVEL, "-o", "out.png", strace=(
            "-P", "out.png", "-e", "trace=openat", "-e", "inject=openat:delay_enter=500000"))
        self.check(first, second, ["out.png"])


if __name__ == "__main__":
    unittest.main()
