#!/usr/bin/env python3
"""Draw the Korvane Diamonds sample sprite font.

Produces data/Korvane_Sprites.txt: 70 monochrome sprites of 32 x 32 pixels
(codes 1 to 70), every one drawn here from simple shapes and small text art.

Run from the repository root:

    python3 data/tools/make_font.py

It writes data/Korvane_Sprites.txt next to this tools/ folder.  A different
output path may be given as the only argument.  Python 3 standard library
only.

File layout: a few comment lines (each holds an apostrophe), the header
line "32,32,1,70" (height, width, first code, last code), then 32 rows of
exactly 32 characters per sprite, '#' for an on pixel and a blank for off.
"""

import math
import os
import random
import sys

SIZE = 32
FIRST_CODE = 1
LAST_CODE = 70


# ---------------------------------------------------------------------------
# Canvas
# ---------------------------------------------------------------------------

class Canvas:
    """A SIZE x SIZE grid of booleans with simple drawing helpers.

    Pixel (x, y) covers the square [x, x+1) x [y, y+1); shapes given in
    continuous coordinates (discs, ellipses, polygons) light the pixels
    whose centres (x + 0.5, y + 0.5) fall inside them.  Every helper takes
    an `on` flag so the same call can also erase.
    """

    def __init__(self):
        self.px = [[False] * SIZE for _ in range(SIZE)]

    def set(self, x, y, on=True):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = on

    def fill_rect(self, x0, y0, x1, y1, on=True):
        """Fill the inclusive pixel rectangle (x0, y0)-(x1, y1)."""
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.set(x, y, on)

    def rect(self, x0, y0, x1, y1, on=True):
        """Outline of the inclusive pixel rectangle (x0, y0)-(x1, y1)."""
        for x in range(x0, x1 + 1):
            self.set(x, y0, on)
            self.set(x, y1, on)
        for y in range(y0, y1 + 1):
            self.set(x0, y, on)
            self.set(x1, y, on)

    def line(self, x0, y0, x1, y1, on=True):
        """Bresenham line between two pixels, both ends included."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.set(x0, y0, on)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def thick_line(self, x0, y0, x1, y1, width=2.0, on=True):
        """A line of the given width between two continuous points."""
        lx, ly = x1 - x0, y1 - y0
        length2 = lx * lx + ly * ly or 1e-9
        half = width / 2.0
        for y in range(SIZE):
            for x in range(SIZE):
                cx, cy = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((cx - x0) * lx + (cy - y0) * ly) / length2))
                px, py = x0 + t * lx, y0 + t * ly
                if (cx - px) ** 2 + (cy - py) ** 2 <= half * half:
                    self.set(x, y, on)

    def ellipse(self, cx, cy, rx, ry, on=True):
        """Filled ellipse centred on the continuous point (cx, cy)."""
        for y in range(SIZE):
            for x in range(SIZE):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.set(x, y, on)

    def disc(self, cx, cy, r, on=True):
        self.ellipse(cx, cy, r, r, on)

    def ring(self, cx, cy, r_out, r_in, on=True):
        """Annulus: pixels with r_in < distance <= r_out."""
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r_in < d <= r_out:
                    self.set(x, y, on)

    def circle(self, cx, cy, r, on=True):
        """A one pixel wide circle outline."""
        self.ring(cx, cy, r, r - 1.0, on)

    def polygon(self, points, on=True):
        """Filled polygon (even-odd rule) over continuous vertices."""
        n = len(points)
        for y in range(SIZE):
            py = y + 0.5
            for x in range(SIZE):
                px = x + 0.5
                inside = False
                for i in range(n):
                    xa, ya = points[i]
                    xb, yb = points[(i + 1) % n]
                    if (ya > py) != (yb > py):
                        xc = xa + (py - ya) * (xb - xa) / (yb - ya)
                        if px < xc:
                            inside = not inside
                if inside:
                    self.set(x, y, on)

    def polyline(self, points, on=True, closed=False):
        """Bresenham lines joining integer pixel points."""
        pts = list(points) + ([points[0]] if closed else [])
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            self.line(xa, ya, xb, yb, on)

    def text_art(self, x0, y0, art, on=True):
        """Paint small text art: '#' cells are painted, anything else is left
        alone.  Leading and trailing blank lines are dropped; every row must
        have the same width so a slip in the art shows up at once."""
        rows = [r.strip() for r in art.strip('\n').split('\n')]
        rows = [r for r in rows if r]
        width = len(rows[0])
        for r in rows:
            if len(r) != width:
                raise ValueError('ragged text art row %r' % r)
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.set(x0 + dx, y0 + dy, on)

    def glyph(self, x0, y0, rows, scale=1, on=True):
        """Paint a bitmap glyph (list of strings, '#' painted) with every
        cell scaled up to a `scale` x `scale` block."""
        for gy, row in enumerate(rows):
            for gx, ch in enumerate(row):
                if ch == '#':
                    self.fill_rect(x0 + gx * scale, y0 + gy * scale,
                                   x0 + (gx + 1) * scale - 1,
                                   y0 + (gy + 1) * scale - 1, on)

    def mirror_x(self):
        self.px = [row[::-1] for row in self.px]
        return self

    def rotate_cw(self):
        """Rotate a quarter turn clockwise."""
        self.px = [[self.px[SIZE - 1 - x][y] for x in range(SIZE)]
                   for y in range(SIZE)]
        return self

    def rows(self):
        return [''.join('#' if v else ' ' for v in row) for row in self.px]


# ---------------------------------------------------------------------------
# Bitmap fonts
# ---------------------------------------------------------------------------

BIG_FONT = {
    '0': ['.###.', '#...#', '#..##', '#.#.#', '##..#', '#...#', '.###.'],
    '1': ['..#..', '.##..', '#.#..', '..#..', '..#..', '..#..', '#####'],
    '2': ['.###.', '#...#', '....#', '...#.', '..#..', '.#...', '#####'],
    '3': ['#####', '...#.', '..#..', '...#.', '....#', '#...#', '.###.'],
    '4': ['...#.', '..##.', '.#.#.', '#..#.', '#####', '...#.', '...#.'],
    '5': ['#####', '#....', '####.', '....#', '....#', '#...#', '.###.'],
    '6': ['..##.', '.#...', '#....', '####.', '#...#', '#...#', '.###.'],
    '7': ['#####', '....#', '...#.', '..#..', '.#...', '.#...', '.#...'],
    '8': ['.###.', '#...#', '#...#', '.###.', '#...#', '#...#', '.###.'],
    '9': ['.###.', '#...#', '#...#', '.####', '....#', '...#.', '.##..'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'C': ['.###.', '#...#', '#....', '#....', '#....', '#...#', '.###.'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'M': ['#...#', '##.##', '#.#.#', '#.#.#', '#...#', '#...#', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    '?': ['.###.', '#...#', '....#', '...#.', '..#..', '.....', '..#..'],
}

SMALL_FONT = {
    'E': ['###', '#..', '##.', '#..', '###'],
    'X': ['#.#', '#.#', '.#.', '#.#', '#.#'],
    'I': ['###', '.#.', '.#.', '.#.', '###'],
    'T': ['###', '.#.', '.#.', '.#.', '.#.'],
    '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'],
    '3': ['##.', '..#', '.#.', '..#', '##.'],
}


def small_text(c, x, y, text, on=True):
    """Write text in the 3 x 5 font, one blank column between letters."""
    for i, ch in enumerate(text):
        c.glyph(x + 4 * i, y, SMALL_FONT[ch], 1, on)


# ---------------------------------------------------------------------------
# Tiles: the miner
# ---------------------------------------------------------------------------

MINER_HEAD = """
.......########.......
.....############.....
....#####....#####....
....####..##..####....
....#####....#####....
..##################..
..##################..
.....############.....
.....##..####..##.....
.....##..####..##.....
.....############.....
.....####....####.....
......##########......
........######........
"""

MINER_BODY = """
....##############....
...################...
..###.##########.###..
..###.##########.###..
..###.##########.###..
..###.##########.###..
..###............###..
..###.####..####.###..
..###.##########.###..
.#####.########.#####.
.#####.########.#####.
"""

MINER_LEGS = {
    'stand': """
......####..####......
......####..####......
......####..####......
......####..####......
.....#####..#####.....
....######..######....
""",
    'left_up': """
......####..####......
......####..####......
......####..####......
....######..####......
....######..####......
............#####.....
""",
    'right_up': """
......####..####......
......####..####......
......####..####......
......####..######....
......####..######....
.....#####............
""",
}


def miner(legs='stand'):
    c = Canvas()
    c.text_art(5, 0, MINER_HEAD)
    c.text_art(5, 14, MINER_BODY)
    c.text_art(5, 25, MINER_LEGS[legs])
    # walking: the arm on the side of the raised foot swings back,
    # so its hand rides higher
    if legs != 'stand':
        x0 = 6 if legs == 'left_up' else 21
        c.fill_rect(x0, 21, x0 + 4, 24, on=False)
        c.fill_rect(x0 + 1, 21, x0 + 3, 21)
        c.fill_rect(x0, 20, x0 + 4, 21)
    return c


def miner_cheer():
    """The miner with both arms raised (a win / dig frame)."""
    c = Canvas()
    c.text_art(5, 0, MINER_HEAD)
    c.text_art(5, 14, """
....##############....
...################...
...#..##########..#...
......##########......
......##########......
......##########......
......................
......####..####......
......##########......
.......########.......
.......########.......
""")
    c.text_art(5, 25, MINER_LEGS['stand'])
    # raised arms with fists beside the helmet
    c.fill_rect(2, 8, 4, 16)
    c.fill_rect(27, 8, 29, 16)
    c.fill_rect(1, 4, 5, 7)
    c.fill_rect(26, 4, 30, 7)
    c.fill_rect(5, 14, 7, 16)
    c.fill_rect(24, 14, 26, 16)
    return c


MINER_SIDE = """
.......########.........
.....############.......
....##############.##...
....##############.###..
....##############.##...
..###################...
......###########.......
......#########.#.......
......############......
......#############.....
......###########.......
......#########.##......
.......#########........
.........#####..........
.......###########......
......#############.....
......#############.....
......#############.....
......#############.....
......#############.....
......#############.....
........................
......#############.....
......#####..######.....
......####....####......
.....####......####.....
.....####......####.....
....####........####....
....####........####....
...#####........######..
.######.........######..
"""

PICK_HEAD = """
....######..
..#########.
.##.......##
#...........
"""


def miner_side(face_left=False):
    """The miner in profile, walking, a pick held up in front."""
    c = Canvas()
    c.text_art(0, 1, MINER_SIDE)
    # arm bent at the elbow, set off from the body by a dark outline
    c.fill_rect(10, 16, 14, 21, on=False)
    c.fill_rect(14, 17, 19, 21, on=False)
    c.fill_rect(11, 15, 13, 20)
    c.fill_rect(11, 18, 20, 20)
    c.fill_rect(21, 17, 24, 21)
    # pick: handle through the fist, iron head across its top
    c.thick_line(27.5, 9.0, 21.5, 25.5, 2.0)
    c.text_art(20, 6, PICK_HEAD)
    if face_left:
        c.mirror_x()
    return c


# ---------------------------------------------------------------------------
# Tiles: diamonds, boulder
# ---------------------------------------------------------------------------

def diamond_shape():
    c = Canvas()
    top_l, top_r = (10, 5), (21, 5)
    gir_l, gir_r = (2, 12), (29, 12)
    bot_l, bot_r = (15, 28), (16, 28)
    # outline
    c.polyline([top_l, top_r, gir_r, bot_r, bot_l, gir_l], closed=True)
    # girdle
    c.line(2, 12, 29, 12)
    # crown facets
    c.line(10, 5, 8, 12)
    c.line(21, 5, 23, 12)
    c.line(13, 5, 15, 12)
    c.line(18, 5, 16, 12)
    # pavilion facets
    c.line(8, 12, 15, 28)
    c.line(23, 12, 16, 28)
    c.line(15, 12, 15, 28)
    c.line(16, 12, 16, 28)
    # two solid facets, the table and one side of the pavilion, give the
    # gem some body
    c.polygon([(11, 6), (21, 6), (16, 12)])
    c.polygon([(3, 13), (9, 13), (15, 27)])
    return c


def sparkle(c, x, y, size, on=True):
    """A four-pointed star glint centred on pixel (x, y)."""
    for d in range(-size, size + 1):
        c.set(x + d, y, on)
        c.set(x, y + d, on)
    for d in (-1, 1):
        c.set(x + d, y + d, on)
        c.set(x + d, y - d, on)


def diamond(frame=0):
    c = diamond_shape()
    if frame == 1:
        sparkle(c, 26, 4, 3)
    elif frame == 2:
        sparkle(c, 26, 4, 3)
        sparkle(c, 5, 23, 3)
        sparkle(c, 20, 18, 2, on=False)
    elif frame == 3:
        sparkle(c, 4, 4, 3)
        sparkle(c, 27, 21, 3)
        sparkle(c, 11, 17, 2, on=False)
    return c


BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def shade_blob(c, cx, cy, radius_at, light=(-0.55, -0.6, 0.58),
               ambient=0.2, rim=1.3):
    """A lumpy ball lit from the top left, drawn with ordered dither dots.
    radius_at(angle) gives the outline; the pixels within `rim` of it are
    lit so the dark side keeps a visible edge."""
    lx, ly, lz = light
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / norm, ly / norm, lz / norm
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            r = radius_at(math.atan2(dy, dx))
            if d > r:
                continue
            if d > r - rim:
                c.set(x, y)
                continue
            nx, ny = dx / r, dy / r
            nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
            b = max(0.0, nx * lx + ny * ly + nz * lz)
            level = (ambient + (1.0 - ambient) * b * b) * 17.0 - 1.0
            c.set(x, y, level > BAYER4[y % 4][x % 4])


def boulder():
    c = Canvas()
    shade_blob(c, 16, 16.5, lambda a: 13.6 + 1.0 * math.sin(3 * a + 1.0)
               + 0.7 * math.sin(5 * a + 2.0) + 0.4 * math.sin(7 * a))
    # a crack and a chip
    c.polyline([(20, 5), (18, 9), (20, 12), (17, 16)], on=False)
    c.polyline([(7, 21), (10, 22), (11, 25)], on=False)
    return c


# ---------------------------------------------------------------------------
# Tiles: exit, doors, keys
# ---------------------------------------------------------------------------

def exit_door(opened):
    c = Canvas()
    # sign board with EXIT
    c.fill_rect(7, 0, 24, 6)
    small_text(c, 8, 1, 'EXIT', on=False)
    # door frame
    c.fill_rect(4, 8, 27, 31)
    c.fill_rect(7, 11, 24, 31, on=False)
    if not opened:
        # planks and a handle
        c.fill_rect(8, 12, 23, 31)
        for x in (11, 15, 19):
            c.line(x, 12, x, 31, on=False)
        c.fill_rect(8, 17, 23, 17, on=False)
        c.fill_rect(8, 26, 23, 26, on=False)
        c.fill_rect(20, 21, 22, 22, on=False)
        c.set(21, 21)
    else:
        # door swung inward on its left hinge, light steps beyond
        c.polygon([(8, 12), (12, 14), (12, 30), (8, 32)])
        c.line(10, 20, 10, 23, on=False)
        for i, y in enumerate((19, 23, 27)):
            c.line(14 + 2 * (2 - i), y, 23, y)
    return c


def locked_door(n):
    c = Canvas()
    # arched frame
    c.fill_rect(5, 10, 26, 31)
    c.disc(16, 11, 11)
    c.fill_rect(8, 12, 23, 31, on=False)
    c.disc(16, 12, 8, on=False)
    # panel with iron bands
    c.fill_rect(9, 13, 22, 31)
    c.disc(16, 13, 7)
    c.fill_rect(9, 15, 22, 15, on=False)
    c.fill_rect(9, 28, 22, 28, on=False)
    # number plate
    c.fill_rect(13, 6, 19, 12, on=False)
    c.glyph(15, 7, SMALL_FONT[str(n)])
    # keyhole
    c.disc(16, 20, 2, on=False)
    c.polygon([(14.5, 21), (17.5, 21), (18, 25), (14, 25)], on=False)
    return c


def key(n):
    c = Canvas()
    # bow with the number in it
    c.ring(9.5, 16, 8, 5)
    c.glyph(8, 14, SMALL_FONT[str(n)])
    # shaft
    c.fill_rect(17, 15, 30, 17)
    # teeth differ per key as well
    teeth = {1: [(27, 30)], 2: [(22, 24), (28, 30)],
             3: [(21, 22), (25, 26), (29, 30)]}[n]
    for x0, x1 in teeth:
        c.fill_rect(x0, 18, x1, 22)
    return c


# ---------------------------------------------------------------------------
# Tiles: enemies, amoeba
# ---------------------------------------------------------------------------

def square_poly(cx, cy, half, angle):
    pts = []
    for k in range(4):
        a = angle + math.pi / 4 + k * math.pi / 2
        pts.append((cx + half * math.sqrt(2) * math.cos(a),
                    cy + half * math.sqrt(2) * math.sin(a)))
    return pts


def firefly(frame):
    """A glowing square that spins a little further every frame."""
    c = Canvas()
    a = frame * math.pi / 8
    c.polygon(square_poly(16, 16, 11, a))
    c.polygon(square_poly(16, 16, 8.5, a), on=False)
    c.polygon(square_poly(16, 16, 6, -a))
    c.polygon(square_poly(16, 16, 3.5, -a), on=False)
    c.disc(16, 16, 1.6)
    return c


def butterfly(frame):
    """Wings beating: each frame folds them further towards the body."""
    c = Canvas()
    spread = [1.0, 0.8, 0.6, 0.42][frame]
    for side in (-1, 1):
        ux = 16 + side * 8 * spread
        lx = 16 + side * 6 * spread
        c.ellipse(ux, 11, max(1.2, 8 * spread), 7)
        c.ellipse(lx, 22, max(1.0, 6 * spread), 6)
        if spread > 0.3:
            c.ellipse(ux + side * spread, 10, 3 * spread, 2.5, on=False)
            c.ellipse(lx + side * spread, 23, 2 * spread, 2, on=False)
    # body with a gap around it
    c.fill_rect(14, 6, 17, 28, on=False)
    c.fill_rect(15, 7, 16, 27)
    c.disc(16, 6.5, 2)
    # antennae
    c.line(15, 5, 11, 0)
    c.line(16, 5, 20, 0)
    return c


def amoeba(frame):
    c = Canvas()
    rnd = random.Random(260 + frame)
    blobs = [(16, 16, 11)]
    for _ in range(9):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(7, 11)
        blobs.append((16 + d * math.cos(a), 16 + d * math.sin(a),
                      rnd.uniform(3.5, 5.5)))
    for cx, cy, r in blobs:
        c.disc(cx, cy, r)
    # bubbles inside
    for _ in range(6):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(0, 8)
        r = rnd.uniform(2.3, 3.3)
        bx, by = 16 + d * math.cos(a), 16 + d * math.sin(a)
        c.circle(bx, by, r, on=False)
    c.disc(12 + frame * 5, 13 + frame * 3, 2.5, on=False)
    c.disc(12 + frame * 5, 13 + frame * 3, 1)
    return c


# ---------------------------------------------------------------------------
# Tiles: walls and ground
# ---------------------------------------------------------------------------

def brick_layout(c, hollow=False):
    """Courses 8 pixels high, bricks 16 wide, alternate courses shifted by
    8, mortar on the last row and column of each brick, so the pattern
    repeats every 32 pixels in both directions."""
    for course in range(4):
        y0 = course * 8
        shift = 0 if course % 2 == 0 else 8
        for b in range(3):
            x0 = b * 16 - shift
            if hollow:
                c.rect(x0 + 1, y0 + 1, x0 + 13, y0 + 5)
            else:
                c.fill_rect(x0, y0, x0 + 14, y0 + 6)


def wall():
    c = Canvas()
    brick_layout(c)
    # a few pits in the brick faces, and a shadow along the lower edge
    rnd = random.Random(65)
    for course in range(4):
        y0 = course * 8
        shift = 0 if course % 2 == 0 else 8
        for b in range(3):
            x0 = b * 16 - shift
            for x in range(x0 + 1, x0 + 15):
                if (x + course) % 2 == 0:
                    c.set(x % SIZE, y0 + 6, False)
            for _ in range(2):
                c.set((x0 + rnd.randint(2, 12)) % SIZE, y0 + rnd.randint(1, 4),
                      False)
    return c


SAND_GRAINS = [
    [(0, 0), (1, 0)],
    [(0, 0), (0, 1)],
    [(0, 0), (1, 0), (0, 1)],
    [(0, 0), (1, 1)],
    [(1, 0), (0, 1), (1, 1)],
    [(0, 0), (1, 0), (0, 1), (1, 1)],
]


def sand():
    """Loose earth: one small grain in every cell of a 10 x 10 grid that
    wraps round the tile, jittered so no pattern shows, plus a few
    pebbles; every cell is drawn modulo 32, so the tile repeats cleanly."""
    c = Canvas()
    rnd = random.Random(66)
    step = 32 / 10.0
    for gy in range(10):
        for gx in range(10):
            shape = rnd.choice(SAND_GRAINS)
            ox = int(gx * step) + rnd.randint(0, 2)
            oy = int(gy * step) + rnd.randint(0, 2)
            for dx, dy in shape:
                c.px[(oy + dy) % SIZE][(ox + dx) % SIZE] = True
    # a few pebbles: a solid lump with a dark gap round it
    for px, py in ((6, 7), (23, 4), (14, 20), (28, 25)):
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                d = math.hypot(dx, dy)
                x, y = (px + dx) % SIZE, (py + dy) % SIZE
                c.px[y][x] = d <= 1.2
    return c


def steel_wall():
    """Riveted steel plate; the off seam at the right and bottom edges
    joins neighbouring plates into a grid."""
    c = Canvas()
    c.fill_rect(0, 0, 30, 30)
    # bevel: a dark line inside the lit edge
    c.rect(2, 2, 28, 28, on=False)
    c.fill_rect(3, 3, 27, 27)
    # diagonal sheen
    for k in range(3):
        c.line(6 + k * 3, 24, 24, 6 + k * 3, on=False)
    # rivets at the corners and mid edges
    for rx, ry in ((5.5, 5.5), (25.5, 5.5), (5.5, 25.5), (25.5, 25.5),
                   (15.5, 5.5), (15.5, 25.5), (5.5, 15.5), (25.5, 15.5)):
        c.disc(rx, ry, 2.5, on=False)
        c.set(int(rx) - 1, int(ry) - 1)
        c.set(int(rx), int(ry) - 1)
        c.set(int(rx) - 1, int(ry))
    return c


def magic_wall(frame):
    """Hollow bricks with glints that move between frames."""
    c = Canvas()
    brick_layout(c, hollow=True)
    spots = [((7, 3), (23, 19), (15, 27)), ((23, 11), (7, 19), (31, 3))][frame]
    for x, y in spots:
        for d in range(-2, 3):
            c.set(x + d, y)
        c.set(x, y - 1)
        c.set(x, y + 1)
    return c


def expanding_wall():
    """A brick wall marked with a double arrow: it grows sideways."""
    c = wall()
    c.fill_rect(2, 12, 29, 19, on=False)
    c.polygon([(3, 16), (10, 11.5), (10, 20.5)])
    c.polygon([(29, 16), (22, 11.5), (22, 20.5)])
    c.fill_rect(9, 15, 22, 16)
    return c


# ---------------------------------------------------------------------------
# Tiles: explosions, empty
# ---------------------------------------------------------------------------

def burst(c, cx, cy, r_in, r_out, points, turn=0.0):
    pts = []
    for k in range(points * 2):
        a = turn + k * math.pi / points
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    c.polygon(pts)


def explosion(frame):
    c = Canvas()
    if frame == 0:
        burst(c, 16, 16, 4, 10, 8)
        c.disc(16, 16, 2, on=False)
    elif frame == 1:
        burst(c, 16, 16, 7, 15, 10, 0.2)
        burst(c, 16, 16, 3, 8, 10, 0.5)
        c.ring(16, 16, 8.5, 6.5, on=False)
    elif frame == 2:
        # the blast breaks up: chunks flying out, a small core left
        burst(c, 16, 16, 2.5, 6, 6, 0.3)
        rnd = random.Random(33)
        for k in range(12):
            a = k * 2 * math.pi / 12 + rnd.uniform(-0.15, 0.15)
            d = rnd.uniform(10, 13)
            x, y = 16 + d * math.cos(a), 16 + d * math.sin(a)
            r = rnd.uniform(1.6, 2.6)
            c.polygon([(x + r * math.cos(a + t), y + r * math.sin(a + t))
                       for t in (0.0, 2.0, 3.6, 5.0)])
            c.thick_line(16 + (d - 5) * math.cos(a), 16 + (d - 5) * math.sin(a),
                         16 + (d - 3.5) * math.cos(a),
                         16 + (d - 3.5) * math.sin(a), 1.0)
    else:
        for cx, cy, r in ((8, 9, 4.5), (23, 7, 3.5), (25, 22, 5),
                          (9, 24, 3.5), (16, 16, 3)):
            c.circle(cx, cy, r)
        for x, y in ((3, 16), (29, 14), (16, 3), (17, 29)):
            c.set(x, y)
    return c


def empty():
    return Canvas()


# ---------------------------------------------------------------------------
# Tiles: glyphs and signs
# ---------------------------------------------------------------------------

def big_glyph(ch):
    """A 5 x 7 glyph scaled by 4 into 20 x 28 blocks, centred."""
    c = Canvas()
    c.glyph(6, 2, BIG_FONT[ch], 4)
    return c


def arrow(quarter_turns):
    c = Canvas()
    c.polygon([(16, 2), (29, 16), (21, 16), (21, 30), (11, 30), (11, 16),
               (3, 16)])
    c.polygon([(16, 7), (24, 15.5), (19, 15.5), (19, 28), (13, 28),
               (13, 15.5), (8, 15.5)], on=False)
    c.fill_rect(15, 10, 16, 25)
    for _ in range(quarter_turns):
        c.rotate_cw()
    return c


def heart():
    c = Canvas()
    c.disc(10.5, 11, 7)
    c.disc(21.5, 11, 7)
    c.polygon([(3.8, 13.5), (28.2, 13.5), (16, 28)])
    c.ellipse(9, 9, 2.5, 2, on=False)
    return c


def clock():
    c = Canvas()
    c.ring(16, 16, 15, 12.5)
    for k in range(12):
        a = k * math.pi / 6
        x, y = 16 + 10.5 * math.cos(a), 16 + 10.5 * math.sin(a)
        if k % 3 == 0:
            c.disc(x, y, 1.3)
        else:
            c.set(int(x), int(y))
    c.thick_line(16, 16, 16, 7, 2)
    c.thick_line(16, 16, 22, 19, 2)
    c.disc(16, 16, 2)
    return c


def entrance():
    """The miner's way in: a framed hatch with a checker of light."""
    c = Canvas()
    c.rect(0, 0, 31, 31)
    c.rect(2, 2, 29, 29)
    for y in range(4, 28):
        for x in range(4, 28):
            c.set(x, y, ((x - 4) // 3 + (y - 4) // 3) % 2 == 0)
    c.fill_rect(10, 10, 21, 21, on=False)
    c.polygon([(16, 20), (11, 14), (14, 14), (14, 11), (18, 11), (18, 14),
               (21, 14)])
    return c


def skull():
    c = Canvas()
    c.text_art(4, 2, """
........########........
.....##############.....
....################....
...##################...
..####################..
..####################..
..####################..
.#####....####....#####.
.####......##......####.
.####......##......####.
.####......##......####.
.#####....####....#####.
..########.##.########..
...#######....#######...
.....#####.##.#####.....
.....##############.....
......#.##.##.##.#......
......#.##.##.##.#......
.......##########.......
........########........
""")
    # crossed bones behind
    c.thick_line(2, 23, 30, 31, 2.2)
    c.thick_line(30, 23, 2, 31, 2.2)
    c.fill_rect(9, 21, 22, 24, on=False)
    c.text_art(9, 21, """
..##########..
..#.##.##.#...
...########...
""")
    return c


def question():
    c = Canvas()
    c.fill_rect(1, 1, 30, 30)
    c.fill_rect(3, 3, 28, 28, on=False)
    c.glyph(9, 5, BIG_FONT['?'], 3)
    for x, y in ((1, 1), (30, 1), (1, 30), (30, 30)):
        c.set(x, y, False)
    return c


def bomb():
    c = Canvas()
    shade_blob(c, 14, 19, lambda a: 11.0, light=(-0.6, -0.5, 0.62),
               ambient=0.0, rim=1.0)
    c.polygon([(18, 7), (23, 9), (21, 14), (16, 12)])
    c.polyline([(21, 8), (23, 5), (25, 4), (26, 5)])
    sparkle(c, 27, 3, 2)
    c.set(29, 1)
    c.set(30, 6)
    return c


# ---------------------------------------------------------------------------
# Code table
# ---------------------------------------------------------------------------

def _table():
    t = {}
    t[1] = ('miner, standing, facing front', lambda: miner('stand'))
    t[2] = ('miner, walking, left foot up', lambda: miner('left_up'))
    t[3] = ('miner, walking, right foot up', lambda: miner('right_up'))
    t[4] = ('miner, arms raised', miner_cheer)
    t[5] = ('diamond', lambda: diamond(0))
    for i in range(1, 4):
        t[5 + i] = ('diamond, sparkle %d' % i, lambda i=i: diamond(i))
    t[9] = ('boulder', boulder)
    t[10] = ('exit, closed', lambda: exit_door(False))
    t[11] = ('exit, open', lambda: exit_door(True))
    for n in (1, 2, 3):
        t[11 + n] = ('locked door %d' % n, lambda n=n: locked_door(n))
        t[14 + n] = ('key %d' % n, lambda n=n: key(n))
    for f in range(4):
        t[18 + f] = ('firefly, frame %d' % (f + 1), lambda f=f: firefly(f))
        t[22 + f] = ('butterfly, frame %d' % (f + 1), lambda f=f: butterfly(f))
    t[26] = ('amoeba, frame 1', lambda: amoeba(0))
    t[27] = ('amoeba, frame 2', lambda: amoeba(1))
    t[28] = ('magic wall, frame 1', lambda: magic_wall(0))
    t[29] = ('magic wall, frame 2', lambda: magic_wall(1))
    t[30] = ('steel wall', steel_wall)
    for f in range(4):
        t[31 + f] = ('explosion, frame %d' % (f + 1), lambda f=f: explosion(f))
    t[35] = ('empty space', empty)
    for d in range(10):
        t[36 + d] = ('digit %d' % d, lambda d=d: big_glyph(str(d)))
    for i, ch in enumerate('SCORETIMLV'):
        t[46 + i] = ('letter %s' % ch, lambda ch=ch: big_glyph(ch))
    for i, name in enumerate(('up', 'right', 'down', 'left')):
        t[56 + i] = ('arrow %s' % name, lambda i=i: arrow(i))
    t[60] = ('miner, facing left', lambda: miner_side(True))
    t[61] = ('miner, facing right', lambda: miner_side(False))
    t[62] = ('heart (extra life)', heart)
    t[63] = ('clock (time bonus)', clock)
    t[64] = ('entrance', entrance)
    t[65] = ('brick wall', wall)
    t[66] = ('sand / dirt', sand)
    t[67] = ('expanding wall', expanding_wall)
    t[68] = ('skull (danger)', skull)
    t[69] = ('question mark (hint)', question)
    t[70] = ('bomb', bomb)
    return t


TILES = _table()


# ---------------------------------------------------------------------------
# Writer
# ---------------------------------------------------------------------------

class FontError(Exception):
    pass


def render_all():
    """Draw every tile; return {code: list of 32 rows}.  Raises FontError
    if a code is missing, a row is not 32 characters of ' ' and '#', or
    two sprites are identical (checked even under python -O)."""
    if sorted(TILES) != list(range(FIRST_CODE, LAST_CODE + 1)):
        raise FontError('the table must hold exactly codes %d to %d'
                        % (FIRST_CODE, LAST_CODE))
    sprites = {}
    seen = {}
    for code in sorted(TILES):
        rows = TILES[code][1]().rows()
        if len(rows) != SIZE:
            raise FontError('sprite %d has %d rows' % (code, len(rows)))
        for r in rows:
            if len(r) != SIZE or not set(r) <= {' ', '#'}:
                raise FontError('sprite %d has a bad row %r' % (code, r))
        key_ = tuple(rows)
        if key_ in seen:
            raise FontError('sprites %d and %d are identical'
                            % (seen[key_], code))
        seen[key_] = code
        sprites[code] = rows
    return sprites


def write_font(path):
    sprites = render_all()
    lines = [
        "' Korvane Diamonds sample sprite font, drawn for trovik",
        "' generated by data/tools/make_font.py (Python 3, standard library only)",
        "' 32 x 32 sprites, codes 1 to 70; '#' is an on pixel, a blank is off",
        "' every row is padded with blanks to 32 characters",
        "' codes: 1-4 miner, 5-8 diamond, 9 boulder, 10-11 exit, 12-14 doors,",
        "' 15-17 keys, 18-21 firefly, 22-25 butterfly, 26-27 amoeba,",
        "' 28-29 magic wall, 30 steel wall, 31-34 explosion, 35 empty,",
        "' 36-45 digits, 46-55 letters SCORETIMLV, 56-59 arrows,",
        "' 60-61 miner side views, 62 heart, 63 clock, 64 entrance,",
        "' 65 brick wall, 66 sand, 67 expanding wall, 68 skull, 69 hint, 70 bomb",
        '%d,%d,%d,%d' % (SIZE, SIZE, FIRST_CODE, LAST_CODE),
    ]
    for code in range(FIRST_CODE, LAST_CODE + 1):
        lines.extend(sprites[code])
    text = '\n'.join(lines) + '\n'
    text.encode('ascii')  # raises on any non-ASCII character
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.write(text)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(os.path.dirname(here), 'Korvane_Sprites.txt')
    path = argv[1] if len(argv) > 1 else default
    write_font(path)
    print('wrote %s (%d sprites)' % (path, LAST_CODE - FIRST_CODE + 1))


if __name__ == '__main__':
    main(sys.argv)
