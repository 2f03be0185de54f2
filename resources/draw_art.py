#!/usr/bin/env python3
"""Maintainer tool: redraws the application icon and the About picture.

Needs ImageMagick's `convert`. Run from anywhere; it writes into the folder
beside this script:
  icons/lexomir-<N>.png  for N in 16 32 48 64 128 256 (the freedesktop sizes);
                         the 32 by 32 one, in 16 colours, is also the window icon
  lexomir.ico            the Windows program icon: the 16, 32, 48 and 256 ones
  about.jpg              the 124 by 74 About picture

The two smallest icons are pixel art on the classic 16-colour palette, so they
stay crisp; the larger ones are the same drawing in vector form.
"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The classic 16-colour palette; the keys are the letters of the pixel art.
PALETTE = {
    ".": None,  # transparent
    "k": "#000000",
    "n": "#000080",
    "b": "#0000FF",
    "t": "#008080",
    "c": "#00FFFF",
    "w": "#FFFFFF",
    "s": "#C0C0C0",
    "g": "#808080",
    "y": "#FFFF00",
    "o": "#808000",
    "r": "#FF0000",
    "m": "#800000",
}


class Grid:
    def __init__(self, size):
        self.size = size
        self.cells = [["."] * size for _ in range(size)]

    def rect(self, x0, y0, x1, y1, ch):
        """Fills columns x0..x1 and rows y0..y1, both ends included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.cells[y][x] = ch

    def dots(self, ch, *points):
        for x, y in points:
            self.cells[y][x] = ch

    def xpm(self):
        used = sorted({c for row in self.cells for c in row})
        out = ["/* XPM */", "static char *icon[] = {",
               f'"{self.size} {self.size} {len(used)} 1",']
        for c in used:
            colour = PALETTE[c] or "None"
            out.append(f'"{c} c {colour}",')
        out += [f'"{"".join(row)}",' for row in self.cells]
        out.append("};")
        return "\n".join(out) + "\n"


def icon32():
    g = Grid(32)
    # Page block behind the cover, showing at the right and at the bottom.
    g.rect(8, 4, 28, 29, "k")
    g.rect(9, 5, 27, 28, "w")
    for y in range(7, 27, 3):
        g.rect(26, y, 27, y, "s")
    g.rect(9, 27, 27, 27, "s")
    # The cover with its spine.
    g.rect(4, 2, 25, 26, "k")
    g.rect(5, 3, 7, 25, "n")
    g.rect(8, 3, 24, 25, "b")
    g.rect(8, 3, 24, 3, "c")
    g.rect(8, 3, 8, 25, "c")
    # Gilt bands across the cover.
    g.rect(10, 6, 22, 6, "y")
    g.rect(10, 22, 22, 22, "y")
    # The letter «Л» with a shadow.
    shadow = []
    letter = []
    letter += [(x, y) for x in range(13, 21) for y in (9, 10)]
    letter += [(x, y) for x in (19, 20) for y in range(9, 20)]
    letter += [(x, y) for x in (13, 14) for y in range(9, 16)]
    letter += [(x, y) for x in (12, 13) for y in range(16, 18)]
    letter += [(x, y) for x in (11, 12) for y in range(18, 20)]
    for x, y in letter:
        shadow.append((x + 1, y + 1))
    g.dots("n", *[p for p in shadow if p not in letter])
    g.dots("y", *letter)
    # The bookmark ribbon hanging out at the bottom.
    g.rect(20, 26, 22, 29, "r")
    g.rect(22, 26, 22, 29, "m")
    g.dots("r", (20, 30), (22, 30))
    g.dots("m", (22, 30))
    return g


def icon16():
    g = Grid(16)
    g.rect(4, 2, 14, 14, "k")
    g.rect(5, 3, 13, 13, "w")
    g.rect(13, 5, 13, 5, "s")
    g.rect(13, 8, 13, 8, "s")
    g.rect(13, 11, 13, 11, "s")
    g.rect(2, 1, 12, 12, "k")
    g.rect(3, 2, 3, 11, "n")
    g.rect(4, 2, 11, 11, "b")
    g.rect(4, 2, 11, 2, "c")
    letter = [(x, 4) for x in range(6, 11)]
    letter += [(10, y) for y in range(4, 10)]
    letter += [(6, y) for y in range(4, 8)]
    letter += [(5, 8), (5, 9)]
    g.dots("y", *letter)
    g.rect(10, 12, 11, 14, "r")
    g.dots("m", (11, 12), (11, 13), (11, 14))
    g.dots("r", (10, 15))
    return g


def vector_draw(size):
    """The same book on a 32-unit grid, scaled, with smooth edges."""
    s = size / 32.0
    return [
        f"affine {s},0,0,{s},0,0",
        "stroke #000000 stroke-width 1",
        "fill #FFFFFF roundrectangle 8.5,4.5 28.5,29.5 1,1",
        "stroke #C0C0C0 stroke-width 0.5",
        *[f"line 26,{y} 28,{y}" for y in (8, 11, 14, 17, 20, 23, 26)],
        "line 9,27.5 28,27.5",
        "stroke #000000 stroke-width 1",
        "fill #0000FF roundrectangle 4.5,2.5 25.5,26.5 1.2,1.2",
        "stroke none fill #000080 rectangle 5,3 8,26",
        "stroke #00FFFF stroke-width 0.6 line 8.6,3.4 25,3.4",
        "stroke #FFFF00 stroke-width 0.7 line 10.5,6.5 22.5,6.5 line 10.5,22.5 22.5,22.5",
        # The letter «Л»: the shadow first, then the letter.
        "stroke none fill #000080",
        "path 'M 14,10 L 22,10 L 22,21 L 20,21 L 20,12 L 16,12 L 16,16 "
        "Q 16,20 12,21 L 12,19 Q 14,18 14,15 L 14,12 Z'",
        "fill #FFFF00",
        "path 'M 13,9 L 21,9 L 21,20 L 19,20 L 19,11 L 15,11 L 15,15 "
        "Q 15,19 11,20 L 11,18 Q 13,17 13,14 L 13,11 Z'",
        "fill #FF0000 path 'M 20,26 L 23,26 L 23,31 L 21.5,29.8 L 20,31 Z'",
        "fill #800000 rectangle 22.3,26 23,30.5",
    ]


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def main():
    icons = os.path.join(HERE, "icons")
    os.makedirs(icons, exist_ok=True)
    strip = ["-strip", "-define", "png:exclude-chunks=date,time"]
    with tempfile.TemporaryDirectory() as tmp:
        for size, grid in ((16, icon16()), (32, icon32())):
            xpm = os.path.join(tmp, f"icon{size}.xpm")
            with open(xpm, "w") as f:
                f.write(grid.xpm())
            convert(xpm, *strip, "PNG8:" + os.path.join(icons, f"lexomir-{size}.png"))
    for size in (48, 64, 128, 256):
        convert("-size", f"{size}x{size}", "xc:none", "-draw", " ".join(vector_draw(size)),
                "-depth", "8", *strip, os.path.join(icons, f"lexomir-{size}.png"))
    # The Windows program icon (lexomir.rc): the same drawings in one .ico.
    convert(*[os.path.join(icons, f"lexomir-{size}.png") for size in (16, 32, 48, 256)],
            os.path.join(HERE, "lexomir.ico"))

    # The About picture: an open book on a pale ground, and the name.
    font = "/usr/share/fonts/opentype/urw-base35/P052-BoldItalic.otf"
    book = " ".join([
        "affine 0.8,0,0,0.68,30,-8",
        "stroke #000080 stroke-width 1 fill #2040C0",
        "path 'M 5,20 Q 22,14 39,22 Q 56,14 73,20 L 73,62 Q 56,56 39,64 Q 22,56 5,62 Z'",
        "stroke #606060 fill #FFFFF0",
        "path 'M 8,17 Q 23,11 39,19 L 39,60 Q 23,52 8,58 Z'",
        "path 'M 70,17 Q 55,11 39,19 L 39,60 Q 55,52 70,58 Z'",
        "stroke #9090A0 stroke-width 0.8",
        *[f"line 13,{y} 34,{y + 4}" for y in (22, 28, 34, 40, 46)],
        *[f"line 44,{y + 4} 65,{y}" for y in (22, 28, 34, 40, 46)],
        "stroke none fill #C00000 path 'M 37,60 L 41,60 L 41,70 L 39,68 L 37,70 Z'",
    ])
    convert("-size", "124x74", "gradient:#E8F0FF-#A8C0E8",
            "-draw", book,
            "-font", font, "-pointsize", "21", "-fill", "#000060",
            "-gravity", "south", "-annotate", "+0+2", "Lexomir",
            "-strip", "-sampling-factor", "4:4:4", "-quality", "90",
            os.path.join(HERE, "about.jpg"))


if __name__ == "__main__":
    main()
