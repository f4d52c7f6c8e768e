#!/usr/bin/env python3
"""Times trovik-level against its targets, side by side in one run.

  bench/leveltool_bench.py [--build BUILD] [--runs N] [--files N] [--out DIR]

- render: one level, process start to the PNG on disk, against tmxrasterizer
  (Tiled's renderer) drawing the map that trovik-level exported from the same
  level. The two run in turns, N times each, so both see the same machine;
  the medians and their ratio are printed. Target: at most 0.25.
- thumbnail: the thumbnailer's command, `trovik-level thumbnail --size N`,
  against `tmxrasterizer --size N` on the exported map, for N = 128 and 256,
  in turns as for render; the median of the paired ratios. Target: at most
  0.25.
- check: 10,000 level files (copies of the sample levels) in one call; the
  median of a few calls after one that warms the file cache. Target: under
  one second.
- hostile maps: import of a 15 MB map of nested elements (TMX) and of nested
  arrays (JSON), each refused; the median time and the largest resident
  memory of a few calls, through GNU time. Target: under one second and
  under 64 MB each.

Outputs go to DIR (a scratch folder under $TMPDIR by default): the rendered
PNG is written as the tool always writes, synced to disk, so DIR decides
what "on disk" costs. Exit status 1 when a target is missed.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = ["01_first_steps.lvl", "02_butterfly_cave.lvl", "03_locked_vault.lvl"]


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def refused(command, work):
    """(seconds, largest resident memory in MB) of a command that must exit 1.

    GNU time measures the memory: a child's own figure from wait4 would hold
    the memory of this Python process, which it starts as a copy of.
    """
    report = os.path.join(work, "time.txt")
    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 1:
        raise RuntimeError("%s: exit %d, not 1" % (command, done.returncode))
    with open(report) as f:
        seconds, kilobytes = f.read().split()[-2:]
    return float(seconds), int(kilobytes) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--out", default=None)
    options = parser.parse_args()

    tool = os.path.join(options.build, "trovik-level")
    work = options.out or tempfile.mkdtemp(prefix="trovik-level-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        program = os.path.join(work, "program")
        os.makedirs(program, exist_ok=True)
        for name in ("Trovik.ini", "Korvane_Sprites.txt"):
            shutil.copy(os.path.join(REPO, "data", name), program)
        level = os.path.join(REPO, "data", "levels", LEVELS[0])
        tmx = os.path.join(work, "level.tmx")
        subprocess.run([tool, "export", "--folder", program, level, "-o", tmx], check=True)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        tiled_env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                         XDG_CONFIG_HOME=os.path.join(work, "config"))

        render = [tool, "render", "--folder", program, level, "-o", os.path.join(work, "ours.png")]
        rasterize = ["tmxrasterizer", tmx, os.path.join(work, "tiled.png")]
        timed(render), timed(rasterize, tiled_env)  # warm the caches
        ours, tiled = [], []
        for _ in range(options.runs):
            ours.append(timed(render))
            tiled.append(timed(rasterize, tiled_env))
        ours_ms, tiled_ms = statistics.median(ours) * 1000, statistics.median(tiled) * 1000
        ratio = ours_ms / tiled_ms
        print("render, one level, start to PNG on disk (median of %d)" % options.runs)
        print("  trovik-level render  %7.1f ms   (min %.1f, max %.1f)" % (ours_ms, min(ours) * 1000, max(ours) * 1000))
        print("  tmxrasterizer        %7.1f ms   (min %.1f, max %.1f)" % (tiled_ms, min(tiled) * 1000, max(tiled) * 1000))
        print("  ratio                %7.3f      target <= 0.25: %s" % (ratio, "met" if ratio <= 0.25 else "MISSED"))

        thumbnails_met = True
        for size in (128, 256):
            thumbnail = [tool, "thumbnail", "--folder", program, "--size", str(size), level,
                         os.path.join(work, "thumbnail.png")]
            small = ["tmxrasterizer", "--size", str(size), tmx, os.path.join(work, "tiled-small.png")]
            timed(thumbnail), timed(small, tiled_env)
            pairs = []
            for _ in range(options.runs):
                pairs.append((timed(thumbnail), timed(small, tiled_env)))
            ours_ms = statistics.median(p[0] for p in pairs) * 1000
            tiled_ms = statistics.median(p[1] for p in pairs) * 1000
            paired = statistics.median(p[0] / p[1] for p in pairs)
            thumbnails_met = thumbnails_met and paired <= 0.25
            print("thumbnail, one level, --size %d (median of %d, paired)" % (size, options.runs))
            print("  trovik-level thumbnail %6.1f ms" % ours_ms)
            print("  tmxrasterizer --size %6.1f ms" % tiled_ms)
            print("  ratio (paired)       %7.3f      target <= 0.25: %s" % (paired, "met" if paired <= 0.25 else "MISSED"))

        files = os.path.join(work, "levels")
        os.makedirs(files, exist_ok=True)
        sources = [open(os.path.join(REPO, "data", "levels", name), "rb").read() for name in LEVELS]
        names = []
        for i in range(options.files):
            name = os.path.join(files, "level%05d.lvl" % i)
            with open(name, "wb") as out:
                out.write(sources[i % len(sources)])
            names.append(name)
        check = [tool, "check", "--folder", program] + names
        timed(check)
        calls = [timed(check) for _ in range(5)]
        check_s = statistics.median(calls)
        print("check, %d level files in one call (median of 5)" % options.files)
        print("  trovik-level check   %7.3f s    (min %.3f, max %.3f)   target < 1 s: %s"
              % (check_s, min(calls), max(calls), "met" if check_s < 1 else "MISSED"))

        hostile_met = True
        print("hostile maps, import refused (median of 5; largest memory)")
        for name, text in (("deep.tmx", b"<map>" + b"<a>" * 5000000),
                           ("deep.tmj", b'{"type": "map", "editorsettings": ' + b"[" * 15000000)):
            path = os.path.join(work, name)
            with open(path, "wb") as out:
                out.write(text)
            runs = [refused([tool, "import", "--folder", program, path, "-o", os.path.join(work, "x.lvl")], work)
                    for _ in range(5)]
            seconds = statistics.median(run[0] for run in runs)
            megabytes = max(run[1] for run in runs)
            met = seconds < 1 and megabytes < 64
            hostile_met = hostile_met and met
            print("  %-9s %4.0f MB   %7.3f s    %5.1f MB   target < 1 s, < 64 MB: %s"
                  % (name, len(text) / 1e6, seconds, megabytes, "met" if met else "MISSED"))
        return 0 if ratio <= 0.25 and thumbnails_met and check_s < 1 and hostile_met else 1
    finally:
        if not options.out:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
