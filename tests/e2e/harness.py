"""Drives the built trovik binary under a real X server, the way a user does.

Every test gets a scratch program folder (the binary, Trovik.ini, a sprite
font, level files) and an X server of its own. Input goes through the X
server only (xdotool); what the tests check is what a user sees or gets:
screenshots of the window's pictures, window names and geometry, and the
bytes of the files the editor writes.

Expected pictures come from the font files themselves, read here by the
rules a level builder follows: one row of text per pixel row, a blank is a
black pixel, anything else (or nothing, past the end of a short row) white.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import zlib
import struct

BINARY = os.environ.get("TROVIK_BINARY", "")
DATA = os.environ.get("TROVIK_DATA", "")
ARTIFACTS = os.environ.get("TROVIK_E2E_ARTIFACTS", "")

SCREEN = (1024, 900)
WAIT = 20.0  # seconds a wait may take before the test gives up

# Where the pictures stand in the window's client area: panel + image offsets.
MAP_AT = (8 + 8, 8 + 8)
SHEET_AT = (8 + 168, 415 + 8)
PREVIEW_AT = (8 + 456, 415 + 238)
MAP_SIZE = (480, 384)
SHEET_SIZE = (320, 224)
PREVIEW_SIZE = (33, 33)
# Centres of the buttons, in the client area.
SAVE_BUTTON = (8 + 8 + 60, 415 + 39 + 10)
LOAD_BUTTON = (8 + 8 + 60, 415 + 65 + 10)
BASE_BUTTON = (8 + 8 + 60, 415 + 92 + 10)

MAIN_TITLE = "Korvane Diamonds"
BOX_TITLE = "trovik"
SAVE_TITLE = "Save this Level"
LOAD_TITLE = "Open a images list file"

WHITE = b"\xff\xff\xff"
BLACK = b"\0\0\0"


def _die_with_parent():
    # The X server and the editor must not outlive a test runner that was killed.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_for(what, check, timeout=WAIT, interval=0.05):
    """Polls `check` until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(interval)


def close_window(display, window):
    """Asks a window to close (WM_DELETE_WINDOW), as a window manager's close button does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("message", ClientMessage), ("size", ctypes.c_long * 24)]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        event = Event()
        event.message.type = 33  # ClientMessage
        event.message.display = connection
        event.message.window = window
        event.message.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.message.format = 32
        event.message.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


# ---------------------------------------------------------------- pictures


class Picture:
    """RGB pixels, 3 bytes each, row after row."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    @staticmethod
    def from_bits(rows):
        """From rows of booleans: True is white, False black."""
        return Picture(len(rows[0]), len(rows), b"".join(b"\xff\xff\xff" if b else b"\0\0\0" for row in rows for b in row))

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at : at + 3])

    def crop(self, x, y, width, height):
        rows = (self.rgb[((y + r) * self.width + x) * 3 : ((y + r) * self.width + x + width) * 3] for r in range(height))
        return Picture(width, height, b"".join(rows))

    def colours(self):
        return {self.rgb[i : i + 3] for i in range(0, len(self.rgb), 3)}

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def differences(self, other):
        """Positions where the two pictures differ."""
        if (self.width, self.height) != (other.width, other.height):
            return [("size", (self.width, self.height), (other.width, other.height))]
        if self.rgb == other.rgb:
            return []
        return [(i // 3 % self.width, i // 3 // self.width) for i in range(0, len(self.rgb), 3)
                if self.rgb[i : i + 3] != other.rgb[i : i + 3]]

    def save_png(self, path):
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride : (y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw)))
            out.write(chunk(b"IEND", b""))


def read_font(path):
    """Sprites of a font file by code: 32 rows of 32 booleans (True = on)."""
    with open(path, "rb") as f:
        lines = [line.rstrip(b"\r").decode("utf-8") for line in f.read().split(b"\n")]
    i = 0
    while "'" in lines[i]:
        i += 1
    height, width, first, last = (int(v) for v in lines[i].split(","))
    assert (height, width) == (32, 32), "the tests draw 32 x 32 fonts only"
    rows = lines[i + 1 :]
    sprites = {}
    for n, code in enumerate(range(first, last + 1)):
        block = rows[n * height : (n + 1) * height]
        sprites[code] = [[c >= len(row) or row[c] != " " for c in range(width)] for row in block]
    return sprites


def map_picture(sprites, cells):
    """The map as the editor must show `cells` (12 rows of 15 sprite codes)."""
    off = [[False] * 32 for _ in range(32)]
    rows = []
    for cell_row in cells:
        blocks = [sprites.get(code, off) for code in cell_row]
        for line in range(32):
            rows.append([bit for block in blocks for bit in block[line]])
    return Picture.from_bits(rows)


def sheet_picture(sprites, count):
    """The sheet of a 32 x 32 font whose codes 1..count are sprites 1..count."""
    black = [[False] * 32 for _ in range(32)]
    cells = [[sprites[n] if n <= count else black for n in range(r * 10 + 1, r * 10 + 11)] for r in range(7)]
    rows = []
    for cell_row in cells:
        for line in range(32):
            rows.append([bit for block in cell_row for bit in block[line]])
    return Picture.from_bits(rows)


def preview_picture(sprites, code):
    """The sprite in the top-left 32 x 32, the last column and row white."""
    rows = [list(row) + [True] for row in sprites[code]]
    rows.append([True] * 33)
    return Picture.from_bits(rows)


def base_level(wall, sand):
    return [[wall] * 15] + [[wall] + [sand] * 13 + [wall] for _ in range(10)] + [[wall] * 15]


def level_bytes(cells, first=41):
    """A level file as the editor writes it."""

    def field(n):
        number = n + first - 1
        prefix = "00" if number < 10 else "0" if number < 100 else ""
        return f"{prefix}{number} : "

    return "".join("".join(field(n) for n in row) + "\r\n" for row in cells).encode("ascii")


# ---------------------------------------------------------------- X server


class Session:
    """One X server, one program folder and the editor started from it."""

    def __init__(self, test):
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="trovik-e2e-")
        # A home of the session's own, empty: what the editor leaves in it shows.
        self.home = self.folder + ".home"
        os.makedirs(self.home)
        self.processes = []
        self.display = None
        self.screen = SCREEN
        self.editor = None
        self.program = "trovik"
        self.bus = None
        self.log = self.folder + ".log"
        test.addCleanup(self.close)

    # Program folder

    def path(self, name):
        return os.path.join(self.folder, name)

    def install(self, config=True, font=True, program="trovik"):
        """The binary (named `program`), and the sample configuration and font when asked."""
        self.program = program
        shutil.copy2(BINARY, self.path(program))
        if config:
            shutil.copy(os.path.join(DATA, "Trovik.ini"), self.path("Trovik.ini"))
        if font:
            shutil.copy(os.path.join(DATA, "Korvane_Sprites.txt"), self.path("Korvane_Sprites.txt"))

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.folder))

    # Processes

    def start_x(self, screen=SCREEN):
        self.screen = screen
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        self.processes.append(server)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def environment(self):
        """The editor's environment: the session's display, home and bus, no toolkit settings."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "DBUS_"))}
        env["DISPLAY"] = self.display
        env["HOME"] = self.home
        env["XDG_RUNTIME_DIR"] = self.folder + ".run"
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        # A sanitized editor that ends checks for leaks: not those of system libraries.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
        return env

    def start_editor(self, arguments=(), env=None):
        """Starts the editor from elsewhere than its folder: it must find its files by itself."""
        with open(self.log, "wb") as log:
            self.editor = subprocess.Popen([self.path(self.program), *arguments], cwd="/",
                                           env={**self.environment(), **(env or {})}, stdout=log,
                                           stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.processes.append(self.editor)

    def start(self):
        self.start_x()
        self.start_editor()

    def start_bus(self):
        """A D-Bus session bus of the session's own, as a desktop session has."""
        read_end, write_end = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                               pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=_die_with_parent)
        self.processes.append(bus)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            self.bus = announced.readline().strip()
        if not self.bus:
            raise RuntimeError("dbus-daemon did not start")

    def end_editor(self, window):
        """Closes the editor's window as a window manager does, and waits for the editor to end."""
        close_window(self.display, window)
        try:
            status = self.editor.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise AssertionError("the editor did not end when its window was closed")
        self.test.assertEqual(status, 0, self.editor_output())
        self.editor = None

    def close(self):
        # An editor that ended by itself crashed (a sanitizer build aborts on
        # its first finding): that fails the test, once everything is cleaned up.
        crashed = self.editor is not None and self.editor.poll() is not None
        report = f"the editor ended by itself (status {self.editor.returncode}):\n{self.editor_output()}" if crashed else ""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.folder + ".run", ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)
        if os.path.exists(self.log):
            os.remove(self.log)
        self.editor = None
        if crashed:
            raise AssertionError(report)

    def editor_output(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def assert_editor_running(self):
        if self.editor.poll() is not None:
            raise AssertionError(f"the editor ended (status {self.editor.returncode}):\n{self.editor_output()}")

    # X tools

    def x(self, *args, check=True):
        result = subprocess.run(list(args), env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("utf-8", "replace")

    def xdotool(self, *args):
        return self.x("xdotool", *args)

    def windows(self, title):
        """Ids of the mapped windows whose name is exactly `title`."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$", check=False)
        return [int(w) for w in out.split()]

    def window(self, title, timeout=WAIT):
        found = wait_for(f'a window named "{title}"', lambda: self.windows(title), timeout)
        self.test.assertEqual(len(found), 1, f'more than one window named "{title}"')
        return found[0]

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window)).rstrip("\n")

    def geometry(self, window):
        info = self.x("xwininfo", "-id", str(window))

        def value(label):
            return int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))

        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def focused(self):
        return int(self.xdotool("getwindowfocus", "-f").split()[0])

    def focus(self, window):
        """Gives `window` the keyboard focus, and waits until it has it."""
        self.xdotool("windowfocus", str(window))
        self.wait_focus(window)

    def wait_focus(self, window):
        """Waits until `window` has the keyboard focus: keys go where the focus is."""
        wait_for(f"the focus on window {window}", lambda: self.focused() == window)

    def wait_gone(self, title):
        wait_for(f'"{title}" to close', lambda: not self.windows(title))

    def screenshot(self):
        raw = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                             env={**os.environ, "DISPLAY": self.display}, capture_output=True,
                             timeout=30, check=True).stdout
        if len(raw) != self.screen[0] * self.screen[1] * 3:
            raise RuntimeError(f"screenshot of {len(raw)} bytes")
        return Picture(*self.screen, raw)

    # Input

    def move(self, x, y):
        self.xdotool("mousemove", str(x), str(y))

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)


class EditorWindow:
    """The main window of a session, with positions in screen pixels."""

    def __init__(self, session):
        self.s = session
        self.id = session.window(MAIN_TITLE)
        left, top, _, _ = session.geometry(self.id)
        self.origin = (left, top)

    def at(self, offset, dx=0, dy=0):
        return (self.origin[0] + offset[0] + dx, self.origin[1] + offset[1] + dy)

    def area(self, offset, size, shot=None):
        shot = shot or self.s.screenshot()
        x, y = self.at(offset)
        return shot.crop(x, y, *size)

    def map(self, shot=None):
        return self.area(MAP_AT, MAP_SIZE, shot)

    def sheet(self, shot=None):
        return self.area(SHEET_AT, SHEET_SIZE, shot)

    def preview(self, shot=None):
        return self.area(PREVIEW_AT, PREVIEW_SIZE, shot)

    def map_cell(self, column, row, dx=16, dy=16):
        return self.at(MAP_AT, column * 32 + dx, row * 32 + dy)

    def sheet_cell(self, column, row):
        return self.at(SHEET_AT, column * 32 + 16, row * 32 + 16)

    def press(self, button):
        self.s.click(*self.at(button))

    def wait_shows(self, what, part, expected):
        """Waits until `part` (map, sheet or preview) shows `expected`, pixel for pixel."""
        last = {}

        def matches():
            last["picture"] = part()
            return not last["picture"].differences(expected)

        try:
            wait_for(what, matches)
        except AssertionError:
            self.s.assert_editor_running()
            keep_failure(self.s.test, what, last.get("picture"), expected)
            differences = last["picture"].differences(expected) if last.get("picture") else []
            raise AssertionError(f"{what}: {len(differences)} pixels differ, the first at {differences[:5]}")


def keep_failure(test, what, actual, expected):
    """Keeps the pictures of a failed comparison for a look afterwards."""
    if not ARTIFACTS or actual is None:
        return
    os.makedirs(ARTIFACTS, exist_ok=True)
    stem = re.sub(r"[^A-Za-z0-9]+", "_", f"{test.id()}_{what}")[-120:]
    actual.save_png(os.path.join(ARTIFACTS, stem + "_actual.png"))
    expected.save_png(os.path.join(ARTIFACTS, stem + "_expected.png"))


class EditorTest(unittest.TestCase):
    """A test with a session; the session's processes end with the test."""

    def setUp(self):
        if not BINARY or not DATA:
            self.fail("TROVIK_BINARY and TROVIK_DATA must name the built editor and the sample data")
        self.s = Session(self)
        self.sample = read_font(os.path.join(DATA, "Korvane_Sprites.txt"))

    def start(self):
        """Starts the editor, from the sample program folder unless the test made its own."""
        if not os.path.exists(self.s.path(self.s.program)):
            self.s.install()
        self.s.start()
        return EditorWindow(self.s)
