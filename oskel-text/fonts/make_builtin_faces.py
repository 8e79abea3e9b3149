#!/usr/bin/python3
"""Writes the three Inter faces built into oskel-text: Regular (400), Medium
(500) and SemiBold (600), as static TrueType files without variation axes.

They are instances of the variable roman face that Debian packages
(fonts-inter-variable). Debian's static faces (fonts-inter, the same Inter
release) have CFF outlines, which the glyph path draws without its hinting
warp; instances keep the TrueType `glyf` outlines, so built-in text stays
hinted.

usage: make_builtin_faces.py VARIABLE_FONT OUTPUT_REGULAR OUTPUT_MEDIUM OUTPUT_SEMIBOLD
"""

import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    source, outputs = argv[1], argv[2:]
    for weight, output in zip((400, 500, 600), outputs):
        # Fixed timestamps, so that the same source gives the same bytes.
        font = TTFont(source, recalcTimestamp=False)
        face = instancer.instantiateVariableFont(font, {"wght": weight}, updateFontNames=True)
        face.save(output)


if __name__ == "__main__":
    main(sys.argv)
