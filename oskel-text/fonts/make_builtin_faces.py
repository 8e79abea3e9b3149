#!/usr/bin/python3
"""Writes the three Inter faces built into oskel-text: Regular (400), Medium
(500) and SemiBold (600), as static TrueType files without variation axes.

They are instances of the variable roman face that Debian packages
(fonts-inter-variable, 4.0 beta 7, whose name table reads "Version 3.019"):
2816 units per em and no TrueType instructions, so widths and line heights
are this release's, not those of the static Inter 4.001 faces (2048 units
per em, hinted), which Debian 12 does not package. Debian's static faces of
this release (fonts-inter) have CFF outlines, which the glyph path draws
without its own hinting warp; instances keep the TrueType `glyf` outlines,
which the warp takes.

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
