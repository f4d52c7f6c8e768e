"""The editor as a level builder uses it: a real window under a real X server,
driven by pointer and keys, judged by its pixels and the files it writes.

Run one group:  TROVIK_BINARY=build/trovik TROVIK_DATA=data python3 tests/e2e/editor_test.py StartUp
"""

import ctypes
import json
import os
import socket
import struct
import subprocess
import sys
import time
import unittest

from harness import (BASE_BUTTON, BLACK, DATA, BOX_TITLE, LOAD_BUTTON, LOAD_TITLE, MAIN_TITLE, MAP_SIZE,
                     SAVE_BUTTON, SAVE_TITLE, SCREEN, WAIT, WHITE, EditorTest, EditorWindow, Picture, Session,
                     base_level, level_bytes, map_picture, preview_picture, read_font, sheet_picture,
                     wait_for)

BASE = base_level(65, 66)
SAMPLE = object()


def with_cell(cells, column, row, code):
    changed = [list(r) for r in cells]
    changed[row][column] = code
    return changed


class StartUp(EditorTest):
    def test_sample_data_shows_sheet_preview_and_base_level(self):
        w = self.start()
        self.assertEqual(self.s.window_name(w.id), MAIN_TITLE)
        # No window manager runs, so the client area stands where the window was placed.
        self.assertEqual(self.s.geometry(w.id), (180, 131, 514, 705))
        hints = self.s.x("xprop", "-id", str(w.id), "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 514 by 705", hints)
        self.assertIn("maximum size: 514 by 705", hints)

        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        w.wait_shows("the sample sheet", w.sheet, sheet_picture(self.sample, 70))
        w.wait_shows("sprite 1 in the preview", w.preview, preview_picture(self.sample, 1))
        self.assertEqual(self.s.windows(BOX_TITLE), [])


class BrokenStartUp(EditorTest):
    """Start-up that stops at the configuration or the font: the error box
    comes before the window, and the window then opens with a black map."""

    def test_error_box_then_black_map_and_no_level_commands(self):
        malformed_config = "Wall Sprite Number\nsixty-five\nSand Sprite Number\n66\nFirst\n41\nFont\nKorvane_Sprites.txt\n"
        cases = [
            # name, files of the program folder (SAMPLE: the sample file), whether
            # start-up got as far as the font, which blanks the sheet first
            ("missing configuration", {"Korvane_Sprites.txt": SAMPLE}, False),
            ("malformed configuration", {"Trovik.ini": malformed_config, "Korvane_Sprites.txt": SAMPLE}, False),
            ("missing font", {"Trovik.ini": SAMPLE}, True),
            ("malformed font header", {"Trovik.ini": SAMPLE, "Korvane_Sprites.txt": "' font\n32;32;1;70\n"}, True),
        ]
        for name, files, font_reached in cases:
            with self.subTest(name):
                s = Session(self)
                s.install(config=False, font=False)
                for file, text in files.items():
                    if text is SAMPLE:
                        with open(os.path.join(DATA, file), "rb") as f:
                            text = f.read()
                    s.write(file, text)
                s.start()

                box = s.window(BOX_TITLE)
                self.assertEqual(s.window_name(box), "trovik")
                self.assertEqual(s.windows(MAIN_TITLE), [], "the main window came before the error box")
                s.wait_focus(box)
                s.key("Return")
                s.wait_gone(BOX_TITLE)

                w = EditorWindow(s)
                black_map = Picture(*MAP_SIZE, BLACK * (MAP_SIZE[0] * MAP_SIZE[1]))
                w.wait_shows("a black map", w.map, black_map)
                if font_reached:
                    w.wait_shows("a black sheet", w.sheet, Picture(320, 224, BLACK * (320 * 224)))
                else:
                    self.assert_shows_panel(w.sheet, "the sheet")
                self.assert_shows_panel(w.preview, "the preview")

                # Base Level and Load Map do nothing. Save Map still asks; its
                # dialog appearing shows that the clicks before it were handled
                # and that no other dialog took the window.
                w.press(BASE_BUTTON)
                w.press(LOAD_BUTTON)
                w.press(SAVE_BUTTON)
                dialog = s.window(SAVE_TITLE)
                self.assertEqual(s.windows(LOAD_TITLE), [])
                s.wait_focus(dialog)
                s.key("Escape")
                s.wait_gone(SAVE_TITLE)
                w.wait_shows("the map still black", w.map, black_map)
                s.assert_editor_running()
                s.close()

    def assert_shows_panel(self, part, what):
        """An image never drawn shows the panel behind it: one colour, neither black nor white."""
        def one_colour():
            colours = part().colours()
            return colours if len(colours) == 1 else None

        colours = wait_for(f"{what} to show one colour", one_colour)
        self.assertNotIn(next(iter(colours)), (BLACK, WHITE), f"{what} shows a picture")


class Sheet(EditorTest):
    def test_click_picks_the_sprite_under_the_pointer(self):
        w = self.start()
        w.wait_shows("sprite 1 in the preview", w.preview, preview_picture(self.sample, 1))
        for column, row, sprite in [(8, 0, 9), (9, 6, 70), (0, 3, 31)]:
            self.s.click(*w.sheet_cell(column, row))
            w.wait_shows(f"sprite {sprite} in the preview", w.preview, preview_picture(self.sample, sprite))

    def test_click_beyond_the_last_sprite_picks_the_last(self):
        # A font of 25 sprites leaves sheet cells 25 to 69 empty (black).
        with open(os.path.join(DATA, "Korvane_Sprites.txt"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        header = next(i for i, line in enumerate(lines) if "'" not in line)
        small = "\n".join(["' 25 sprites of the sample font", "32,32,1,25"] + lines[header + 1 : header + 1 + 25 * 32]) + "\n"
        self.s.install(config=False, font=False)
        self.s.write("Small.txt", small)
        self.s.write("Trovik.ini", "Wall\n2\nSand\n3\nFirst\n41\nFont\nSmall.txt\n")
        font = read_font(self.s.path("Small.txt"))

        w = self.start()
        w.wait_shows("a sheet of 25 sprites", w.sheet, sheet_picture(font, 25))
        self.s.click(*w.sheet_cell(7, 4))  # cell 47, beyond sprite 25
        w.wait_shows("sprite 25 in the preview", w.preview, preview_picture(font, 25))

        # Painting with it stores sprite 25, which the saved file shows as 25 + 41 - 1.
        self.s.click(*w.map_cell(4, 6))
        cells = with_cell(base_level(2, 3), 4, 6, 25)
        w.wait_shows("sprite 25 painted", w.map, map_picture(font, cells))
        save(self.s, w, "picked.lvl")
        wait_for_bytes(self, self.s, "picked.lvl", level_bytes(cells))
        self.assertIn(b"065 : ", self.s.read("picked.lvl").split(b"\r\n")[6])


class Painting(EditorTest):
    def test_drag_paints_every_cell_it_passes_and_base_level_resets(self):
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.sheet_cell(8, 0))  # sprite 9
        w.wait_shows("sprite 9 in the preview", w.preview, preview_picture(self.sample, 9))

        path = [(2, 3), (3, 3), (4, 3), (4, 4), (5, 4), (6, 4)]
        cells = BASE
        self.s.move(*w.map_cell(*path[0]))
        self.s.xdotool("mousedown", "1")
        # The press paints nothing; each move with the button held paints its cell.
        for step, (column, row) in enumerate(path):
            self.s.move(*w.map_cell(column, row, dx=12 + step, dy=20 - step))
            cells = with_cell(cells, column, row, 9)
            w.wait_shows(f"cell {column},{row} painted during the drag", w.map, map_picture(self.sample, cells))
        self.s.xdotool("mouseup", "1")
        w.wait_shows("the painted path after the release", w.map, map_picture(self.sample, cells))

        w.press(BASE_BUTTON)
        w.wait_shows("the base level again", w.map, map_picture(self.sample, BASE))
        self.s.assert_editor_running()


def save(s, w, typed):
    """Save Map, typing `typed` into the dialog's name box."""
    w.press(SAVE_BUTTON)
    answer(s, SAVE_TITLE, typed)


def load(s, w, typed):
    w.press(LOAD_BUTTON)
    answer(s, LOAD_TITLE, typed)


def answer(s, title, typed):
    dialog = s.window(title)
    s.wait_focus(dialog)
    s.key("ctrl+a")
    s.type(typed)
    s.key("Return")
    s.wait_gone(title)


def wait_for_bytes(test, s, name, expected):
    def written():
        try:
            return s.read(name) == expected
        except OSError:
            return False

    try:
        wait_for(f"{name} to hold the level", written)
    except AssertionError:
        s.assert_editor_running()
        test.assertEqual(s.read(name), expected)
        raise


class SaveMap(EditorTest):
    def test_save_to_a_new_file_and_over_an_existing_one(self):
        self.s.install()
        self.s.write("old.lvl", "an older level\r\n")
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.map_cell(6, 6))  # sprite 1, current since start-up
        cells = with_cell(BASE, 6, 6, 1)
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, cells))
        names = self.s.names()

        # The dialog opens in the program folder, so a bare name lands there.
        for typed, name in [("new.lvl", "new.lvl"), (self.s.path("old.lvl"), "old.lvl")]:
            with self.subTest(name):
                save(self.s, w, typed)
                wait_for_bytes(self, self.s, name, level_bytes(cells))
        # Nothing else was left in the folder.
        self.assertEqual(self.s.names(), sorted(set(names) | {"new.lvl"}))


class SavingKeepsTheFile(EditorTest):
    def test_a_linked_file_is_saved_whole_and_nothing_is_left_behind(self):
        self.s.install()
        self.s.write("linked.lvl", "an older level\r\n")
        os.link(self.s.path("linked.lvl"), self.s.path("other name.lvl"))
        # What a save killed before its rename leaves, the mark that names it
        # included: the next save removes it.
        self.s.write(".trovik-save-0123456789", "half a level")
        os.setxattr(self.s.path(".trovik-save-0123456789"), "user.trovik.save",
                    b".trovik-save-0123456789")
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.map_cell(5, 5))
        cells = with_cell(BASE, 5, 5, 1)
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, cells))

        save(self.s, w, self.s.path("linked.lvl"))
        wait_for_bytes(self, self.s, "linked.lvl", level_bytes(cells))
        self.assertEqual(self.s.read("other name.lvl"), level_bytes(cells))
        self.assertEqual(os.stat(self.s.path("linked.lvl")).st_nlink, 2)
        self.assertNotIn(".trovik-save-0123456789", self.s.names())
        self.assertEqual([n for n in self.s.names() if n.startswith(".trovik-save-")], [])

    def test_a_link_planted_in_a_shared_folder_is_not_followed(self):
        if os.geteuid() != 0:
            self.skipTest("only the superuser can plant a link as another user")
        self.s.install()
        os.chmod(self.s.folder, 0o755)
        self.s.write("secret.lvl", "root's own\n")
        shared = self.s.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        os.symlink("../secret.lvl", os.path.join(shared, "level.lvl"))
        os.lchown(os.path.join(shared, "level.lvl"), 65534, 65534)  # planted by nobody
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))

        save(self.s, w, os.path.join(shared, "level.lvl"))
        box = self.s.window(BOX_TITLE)
        self.s.wait_focus(box)
        self.s.key("Return")
        self.s.wait_gone(BOX_TITLE)
        self.assertEqual(self.s.read("secret.lvl"), b"root's own\n")
        self.assertEqual(os.listdir(shared), ["level.lvl"])
        self.assertTrue(os.path.islink(os.path.join(shared, "level.lvl")))


def huge_field_level(letters):
    """A level whose first field is `letters` letters long: no number."""
    first = b"a" * letters + b" : " + b"105 : " * 14 + b"\r\n"
    return first + (b"105 : " * 15 + b"\r\n") * 11


class HugeText(EditorTest):
    """A field or a number megabytes long: the box comes at once, fits the
    screen and closes with one Return (laying out the whole text took the box
    23 s for 2,000,000 letters)."""

    BOX_WAIT = 10.0

    def close_box(self, s):
        box = s.window(BOX_TITLE, timeout=self.BOX_WAIT)
        left, top, width, height = s.geometry(box)
        self.assertGreaterEqual(min(left, top), 0)
        # Narrower than the screen: a box as wide as the screen has had to cut off its text.
        self.assertLess(left + width, SCREEN[0])
        self.assertLess(top + height, SCREEN[1])
        s.wait_focus(box)
        s.key("Return")
        s.wait_gone(BOX_TITLE)

    def test_a_huge_field_in_a_level(self):
        self.s.install()
        self.s.write("huge.lvl", huge_field_level(2_000_000))
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.map_cell(2, 2))
        cells = with_cell(BASE, 2, 2, 1)
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, cells))

        load(self.s, w, self.s.path("huge.lvl"))
        self.close_box(self.s)
        w.wait_shows("the map as it was", w.map, map_picture(self.sample, cells))
        self.s.click(*w.map_cell(3, 2))
        w.wait_shows("a cell painted after the box", w.map, map_picture(self.sample, with_cell(cells, 3, 2, 1)))

    def test_a_huge_number_in_the_configuration(self):
        self.s.install()
        self.s.write("Trovik.ini", "Wall\n" + "6" * 2_000_000 + "\nSand\n66\nFirst\n41\nFont\nKorvane_Sprites.txt\n")
        self.s.start()
        self.close_box(self.s)
        EditorWindow(self.s)


def inotify_watch(paths):
    """An inotify descriptor that records every open and read of a file in `paths`."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    for path in paths:
        if libc.inotify_add_watch(fd, path.encode(), 0x20 | 0x01) < 0:  # IN_OPEN | IN_ACCESS
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
    return fd


def files_touched(fd):
    """Names of the files (not folders) opened or read since the last call."""
    names = []
    while True:
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return names
        at = 0
        while at < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, at)
            name = data[at + 16 : at + 16 + length].rstrip(b"\0").decode()
            if not mask & 0x40000000:  # IN_ISDIR: the dialog lists folders, it does not read files
                names.append(name)
            at += 16 + length


class Dialogs(EditorTest):
    """The file dialogs never read a file to show it: a file such as
    /proc/kmsg blocks any read, and the editor with it."""

    def browse(self, title, folder):
        """Types `folder` into the dialog named `title`, shows its files, then cancels."""
        dialog = self.s.window(title)
        self.s.wait_focus(dialog)
        self.s.key("ctrl+a")
        self.s.type(folder)
        self.s.key("Return")  # a folder typed and confirmed is opened, not chosen
        time.sleep(2)  # the dialog fills in its files' icons and types meanwhile
        # The first Escape may only close the completion list under the name box.
        self.s.key("Escape")
        try:
            wait_for(f'"{title}" to close', lambda: not self.s.windows(title), timeout=2)
        except AssertionError:
            self.s.key("Escape")
            self.s.wait_gone(title)

    def test_browsing_proc_and_dev(self):
        if os.geteuid() != 0:
            self.skipTest("only the superuser may read /proc/kmsg")
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        for button, title in [(LOAD_BUTTON, LOAD_TITLE), (SAVE_BUTTON, SAVE_TITLE)]:
            for folder in ["/proc/", "/dev/"]:
                with self.subTest(title=title, folder=folder):
                    w.press(button)
                    self.browse(title, folder)
        self.s.click(*w.map_cell(4, 4))
        w.wait_shows("a cell painted after the dialogs", w.map, map_picture(self.sample, with_cell(BASE, 4, 4, 1)))

    def test_browsing_a_folder_opens_none_of_its_files(self):
        self.s.install()
        odd = self.s.path("odd")
        os.mkdir(odd)
        for name, data in [("mystery", b"\x7fELF no name tells what this is"), ("level.lvl", b"105 : \r\n")]:
            with open(os.path.join(odd, name), "wb") as f:
                f.write(data)
        os.mkfifo(os.path.join(odd, "pipe"))
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(os.path.join(odd, "socket"))
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        watch = inotify_watch([odd])
        self.addCleanup(os.close, watch)

        w.press(LOAD_BUTTON)
        self.browse(LOAD_TITLE, odd + "/")
        self.assertEqual(files_touched(watch), [])


class LoadMap(EditorTest):
    def test_load_shows_the_level_and_saves_it_back_unchanged(self):
        pattern = [[(r * 15 + c) % 70 + 1 for c in range(15)] for r in range(12)]
        self.s.install()
        self.s.write("mine.lvl", level_bytes(pattern))
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))

        load(self.s, w, self.s.path("mine.lvl"))
        w.wait_shows("the loaded level", w.map, map_picture(self.sample, pattern))
        save(self.s, w, self.s.path("again.lvl"))
        wait_for_bytes(self, self.s, "again.lvl", level_bytes(pattern))

    def test_a_bad_file_is_refused_and_changes_nothing(self):
        # Rows 1 to 4 are good; a field of row 5 is no number.
        lines = level_bytes([[(r + c) % 70 + 1 for c in range(15)] for r in range(12)]).split(b"\r\n")
        lines[4] = lines[4].replace(b" : ", b"x : ", 3)
        self.s.install()
        self.s.write("bad.lvl", b"\r\n".join(lines))
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.map_cell(1, 1))
        cells = with_cell(BASE, 1, 1, 1)
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, cells))

        load(self.s, w, self.s.path("bad.lvl"))
        box = self.s.window(BOX_TITLE)
        self.assertEqual(self.s.window_name(box), "trovik")
        self.s.wait_focus(box)
        self.s.key("Return")
        self.s.wait_gone(BOX_TITLE)
        w.wait_shows("the map as it was", w.map, map_picture(self.sample, cells))
        # What a save writes is what the window shows: no row of the bad file got in.
        save(self.s, w, self.s.path("after.lvl"))
        wait_for_bytes(self, self.s, "after.lvl", level_bytes(cells))


class Cancel(EditorTest):
    def test_escape_ends_either_command_with_nothing_changed(self):
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.s.click(*w.map_cell(3, 2))
        cells = with_cell(BASE, 3, 2, 1)
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, cells))
        names = self.s.names()

        for button, title, column in [(SAVE_BUTTON, SAVE_TITLE, 9), (LOAD_BUTTON, LOAD_TITLE, 10)]:
            with self.subTest(title):
                w.press(button)
                dialog = self.s.window(title)
                self.s.wait_focus(dialog)
                self.s.key("Escape")
                self.s.wait_gone(title)
                w.wait_shows("the map as it was", w.map, map_picture(self.sample, cells))
                # The window takes clicks again: the dialog did not come back.
                self.s.click(*w.map_cell(column, 7))
                cells = with_cell(cells, column, 7, 1)
                w.wait_shows("a cell painted after the cancel", w.map, map_picture(self.sample, cells))
                self.assertEqual(self.s.names(), names)


def files_under(folder):
    """Every file and folder under `folder`, with the bytes of each file."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return found


class NothingWritten(EditorTest):
    """The editor writes level files and nothing else: a run that used both
    file dialogs leaves the user's home as it was, and the settings another
    program left there are neither read nor rewritten."""

    OTHER_PROGRAMS_SETTINGS = b"[FileDialog]\nhistory=file:///usr\nlastVisited=file:///usr\nviewMode=List\n"

    def test_a_run_with_both_dialogs_leaves_home_as_it_was(self):
        for name, home_files in [("a fresh home", {}),
                                 ("another program's settings", {".config/QtProject.conf": self.OTHER_PROGRAMS_SETTINGS})]:
            with self.subTest(name):
                s = Session(self)
                s.install()
                for path, data in home_files.items():
                    os.makedirs(os.path.dirname(os.path.join(s.home, path)), exist_ok=True)
                    with open(os.path.join(s.home, path), "wb") as f:
                        f.write(data)
                home_before = files_under(s.home)
                names = s.names()
                s.start()
                w = EditorWindow(s)
                w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
                save(s, w, "kept.lvl")
                wait_for_bytes(self, s, "kept.lvl", level_bytes(BASE))
                for button, title in [(LOAD_BUTTON, LOAD_TITLE), (SAVE_BUTTON, SAVE_TITLE)]:
                    w.press(button)
                    s.wait_focus(s.window(title))
                    s.key("Escape")
                    s.wait_gone(title)
                # The toolkit's dialogs keep their settings when they go, which
                # is when the window closes and the editor ends.
                s.end_editor(w.id)
                self.assertEqual(files_under(s.home), home_before)
                self.assertEqual(s.names(), sorted(names + ["kept.lvl"]))
                s.close()


class CommandLine(EditorTest):
    """Every argument is ignored, the toolkit's own options included; the
    display comes from the environment."""

    def test_toolkit_options_change_nothing(self):
        self.s.install()
        self.s.start_x()
        self.s.start_editor(["-qwindowtitle", "X", "-geometry", "300x200+10+10", "-reverse", "-style",
                             "windows", "-platform", "offscreen", "-display", ":999", "level.lvl"])
        w = EditorWindow(self.s)
        self.assertEqual(self.s.geometry(w.id), (180, 131, 514, 705))
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        w.wait_shows("sprite 1 in the preview", w.preview, preview_picture(self.sample, 1))
        self.assertEqual(self.s.windows("X"), [])
        self.assertEqual(self.s.names(), ["Korvane_Sprites.txt", "Trovik.ini", "trovik"])


class Keyboard(EditorTest):
    """Return and keypad Enter press the focused button as they go down; a
    held key presses once."""

    def test_enter_presses_the_focused_button(self):
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        # No window manager runs to give the window the keyboard: a user's click would.
        self.s.focus(w.id)
        # "Save Map" has the focus when the window opens.
        self.s.key("Return")
        answer(self.s, SAVE_TITLE, "entered.lvl")
        wait_for_bytes(self, self.s, "entered.lvl", level_bytes(BASE))

        self.s.click(*w.map_cell(5, 5))
        w.wait_shows("sprite 1 painted", w.map, map_picture(self.sample, with_cell(BASE, 5, 5, 1)))
        self.s.focus(w.id)
        self.s.key("Tab", "Tab")  # to Base Level
        self.s.key("KP_Enter")
        w.wait_shows("the base level again", w.map, map_picture(self.sample, BASE))

    def test_a_held_return_opens_the_dialog_once_and_does_not_confirm_it(self):
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        save(self.s, w, "held.lvl")  # the dialog now holds that name
        wait_for_bytes(self, self.s, "held.lvl", level_bytes(BASE))
        os.remove(self.s.path("held.lvl"))
        self.s.focus(w.id)

        self.s.xdotool("keydown", "Return")  # "Save Map" has the focus again
        time.sleep(1.5)  # long past the server's repeat delay
        self.s.xdotool("keyup", "Return")
        dialog = self.s.window(SAVE_TITLE)
        time.sleep(0.5)
        self.assertEqual(self.s.windows(SAVE_TITLE), [dialog])
        self.assertFalse(os.path.exists(self.s.path("held.lvl")), "the repeats confirmed the dialog")
        self.s.wait_focus(dialog)
        self.s.key("Return")  # a fresh press confirms it
        self.s.wait_gone(SAVE_TITLE)
        wait_for_bytes(self, self.s, "held.lvl", level_bytes(BASE))


class Caption(EditorTest):
    """The error box's caption: the program's name up to its first dot, every
    letter after the first in lower case, whatever the alphabet."""

    def test_every_letter_after_the_first_is_lowered(self):
        for program, caption in [("TROVÏK.bin", "Trovïk"), ("ΚΑΡΤΑ", "Καρτα")]:
            with self.subTest(program):
                s = Session(self)
                s.install(config=False, program=program)
                s.start()
                box = s.window(caption)
                self.assertEqual(s.window_name(box), caption)
                s.close()


class SmallScreens(EditorTest):
    """At 180, 131 where the window fits the screen's available area,
    otherwise moved just enough to fit, never above or left of that area."""

    def test_the_window_moves_only_as_far_as_it_must(self):
        cases = [
            # screen, available area (_NET_WORKAREA) or None, where the window goes
            ((1366, 768), None, (180, 768 - 705)),
            ((640, 480), None, (640 - 514, 0)),
            ((1366, 768), (200, 150, 1166, 600), (200, 150)),  # panels left and top; too short
            ((1366, 768), (0, 0, 1366, 740), (180, 740 - 705)),  # a panel at the bottom
        ]
        for screen, area, corner in cases:
            with self.subTest(f"{screen} {area}"):
                s = Session(self)
                s.install()
                s.start_x(screen)
                if area:
                    s.x("xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        ",".join(str(v) for v in area))
                s.start_editor()
                w = EditorWindow(s)
                self.assertEqual(s.geometry(w.id), (*corner, 514, 705))
                if corner[1] + 705 <= screen[1]:
                    # The whole window is on the screen: the preview at its bottom shows.
                    w.wait_shows("sprite 1 in the preview", w.preview, preview_picture(self.sample, 1))
                s.close()


def contrast(a, b):
    """The contrast ratio of the Web Content Accessibility Guidelines."""
    def luminance(rgb):
        def linear(v):
            v /= 255
            return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
        r, g, b = (linear(v) for v in rgb)
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


# The read-outs, in the window's client area: where, and what a screen reader calls them.
READ_OUTS = [((8 + 8, 415 + 12), "Map column"), ((8 + 71, 415 + 12), "Map row"),
             ((8 + 168, 415 + 238), "Sheet column"), ((8 + 231, 415 + 238), "Sheet row"),
             ((8 + 393, 415 + 246), "Current sprite number")]


class ReadOuts(EditorTest):
    """The read-outs stay greyed but can be read, and a screen reader says
    what each field, picture and button is."""

    def test_greyed_text_has_a_legible_contrast(self):
        w = self.start()
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))

        def measured():
            shot = self.s.screenshot()
            found = []
            for at, name in READ_OUTS:
                inside = w.area((at[0] + 3, at[1] + 3), (57 - 6, 21 - 6), shot)
                pixels = [inside.pixel(x, y) for y in range(inside.height) for x in range(inside.width)]
                background = max(set(pixels), key=pixels.count)
                text = max(contrast(p, background) for p in pixels)
                found.append((name, background, text))
            return found if all(text > 1.5 for _, _, text in found) else None  # drawn

        for name, background, text in wait_for("the read-outs' texts", measured):
            self.assertGreaterEqual(text, 4.5, f"{name}: {text:.2f} : 1")
            # Greyed: far short of black on that background.
            self.assertLess(text, contrast((0, 0, 0), background) - 3, f"{name}: {text:.2f} : 1")

    def test_a_screen_reader_names_every_control(self):
        reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_reader.py")
        self.s.install()
        self.s.start_x()
        self.s.start_bus()
        env = {**self.s.environment(), "PYTHONPATH": ""}

        def run_reader(*args):
            # The system's Python, which has the AT-SPI bindings.
            result = subprocess.run(["/usr/bin/python3", reader, *args], env=env, capture_output=True,
                                    timeout=WAIT + 10)
            if result.returncode != 0:
                raise AssertionError(f"screen_reader.py {args}: {result.stderr.decode(errors='replace')}")
            return result.stdout

        run_reader("start")
        self.s.start_editor(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        w = EditorWindow(self.s)
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        tree = json.loads(run_reader("tree", "trovik"))
        seen = {(node["role"], node["name"]): node for node in tree}
        expected = [("frame", "Korvane Diamonds", None, True),
                    ("image", "Map", None, True), ("image", "Sprite sheet", None, True),
                    ("image", "Current sprite", None, True),
                    ("push button", "Save Map", None, True), ("push button", "Load Map", None, True),
                    ("push button", "Base Level", None, True)]
        expected += [("text", name, "41" if name == "Current sprite number" else "0", False)
                     for _, name in READ_OUTS]
        for role, name, text, enabled in expected:
            with self.subTest(name):
                self.assertIn((role, name), seen, json.dumps(tree, indent=1))
                node = seen[(role, name)]
                self.assertTrue(node["description"], name)
                self.assertEqual(node["enabled"], enabled)
                if text is not None:
                    self.assertEqual(node["text"], text)


class ByteOrderMark(EditorTest):
    """A configuration, a font and a level file saved with a UTF-8 byte-order
    mark, as some editors save them, read as they would without it."""

    def test_files_that_start_with_a_mark_read_as_without(self):
        mark = b"\xef\xbb\xbf"
        pattern = [[(r * 7 + c) % 70 + 1 for c in range(15)] for r in range(12)]
        self.s.install(config=False, font=False)
        for name in ("Trovik.ini", "Korvane_Sprites.txt"):
            with open(os.path.join(DATA, name), "rb") as f:
                self.s.write(name, mark + f.read())
        self.s.write("marked.lvl", mark + level_bytes(pattern))
        w = self.start()
        w.wait_shows("the sample sheet", w.sheet, sheet_picture(self.sample, 70))
        w.wait_shows("the base level", w.map, map_picture(self.sample, BASE))
        self.assertEqual(self.s.windows(BOX_TITLE), [])
        load(self.s, w, self.s.path("marked.lvl"))
        w.wait_shows("the marked level", w.map, map_picture(self.sample, pattern))
        self.assertEqual(self.s.windows(BOX_TITLE), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
