#!/usr/bin/python3
"""Makes the small fixture fonts the text tests read: fonts with `trak` tables
(with and without `STAT`), variable fonts with hidden axes, fonts for the
glyph hinting rules (PostScript names ".SFNS…" and "Helvetica", a CFF-only
face) and a font with colour layers. Each has a few box glyphs, enough to be
registered, shaped and drawn.

Usage: make_fixture_fonts.py <output folder>   (needs python3-fonttools)
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._t_r_a_k import TrackData, TrackTableEntry

UPEM = 1000


def box_glyph(width):
    pen = TTGlyphPen(None)
    if width:
        pen.moveTo((50, 0))
        pen.lineTo((50, 700))
        pen.lineTo((width - 50, 700))
        pen.lineTo((width - 50, 0))
        pen.closePath()
    return pen.glyph()


def base_font(family, style="Regular", weight=400):
    glyphs = [".notdef", "space", "A", "B", "C", "a", "b", "c"]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B", 0x43: "C",
                          0x61: "a", 0x62: "b", 0x63: "c"})
    widths = {".notdef": 500, "space": 250}
    fb.setupGlyf({g: box_glyph(widths.get(g, 600) if g != "space" else 0) for g in glyphs})
    fb.setupHorizontalMetrics({g: (widths.get(g, 600), 50) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                usWeightClass=weight)
    fb.setupPost()
    return fb


def add_trak(fb, tracks, sizes):
    """tracks: {track value: [per-size values]}"""
    trak = newTable("trak")
    trak.version = 1.0
    trak.format = 0
    data = TrackData()
    for i, (track, values) in enumerate(sorted(tracks.items())):
        entry = TrackTableEntry(dict(zip(sizes, values)), nameIndex=256 + i)
        entry.track = track
        data[track] = entry
    trak.horizData = data
    trak.vertData = TrackData()
    fb.font["trak"] = trak
    names = fb.font["name"]
    for i in range(len(tracks)):
        names.setName("Track %d" % i, 256 + i, 3, 1, 0x409)


def add_stat(fb):
    fb.setupStat([{"tag": "wght", "name": "Weight", "values": [{"value": 400, "name": "Regular"}]}])


def variable_font(family, axes, instances, hidden_tags):
    fb = base_font(family)
    fb.setupFvar(axes, instances)
    for axis in fb.font["fvar"].axes:
        if axis.axisTag in hidden_tags:
            axis.flags = 1
    return fb


def draw_box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


# "o" is 500 units tall, "X" 700: the two edges the hinting warp moves.
HINT_GLYPHS = {"o": (60, 0, 540, 500), "X": (60, 0, 540, 700)}


def hint_font(family, ps_name, cff=False):
    glyphs = [".notdef", "space", "o", "X"]
    fb = FontBuilder(UPEM, isTTF=not cff)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({0x20: "space", 0x6F: "o", 0x58: "X"})
    boxes = dict(HINT_GLYPHS, **{".notdef": (50, 0, 450, 700)})
    if cff:
        charstrings = {}
        for g in glyphs:
            pen = T2CharStringPen(600, None)
            if g in boxes:
                draw_box(pen, *boxes[g])
            charstrings[g] = pen.getCharString()
        fb.setupCFF(ps_name, {"FullName": family}, charstrings, {})
    else:
        pens = {}
        for g in glyphs:
            pen = TTGlyphPen(None)
            if g in boxes:
                draw_box(pen, *boxes[g])
            pens[g] = pen.glyph()
        fb.setupGlyf(pens)
    fb.setupHorizontalMetrics({g: (600, boxes[g][0] if g in boxes else 0) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "psName": ps_name})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    return fb


def colour_font():
    """"A" is a red square with a blue one over its upper right quarter (COLR
    version 0, palette 0)."""
    glyphs = [".notdef", "space", "A", "A.lower", "A.upper"]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(glyphs)
    fb.setupCharacterMap({0x20: "space", 0x41: "A"})
    boxes = {".notdef": (50, 0, 450, 700), "A": (0, 0, 800, 800), "A.lower": (0, 0, 800, 800),
             "A.upper": (400, 400, 800, 800)}
    pens = {}
    for g in glyphs:
        pen = TTGlyphPen(None)
        if g in boxes:
            draw_box(pen, *boxes[g])
        pens[g] = pen.glyph()
    fb.setupGlyf(pens)
    fb.setupHorizontalMetrics({g: (800, boxes[g][0] if g in boxes else 0) for g in glyphs})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Colour Fixture", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    fb.setupCOLR({"A": [("A.lower", 0), ("A.upper", 1)]}, version=0)
    return fb


def main(out):
    os.makedirs(out, exist_ok=True)
    sizes = [9.0, 12.0]

    fb = base_font("Tracked Fixture")
    add_trak(fb, {-1.0: [40, 30], 0.0: [20, 8], 1.0: [-10, -20]}, sizes)
    add_stat(fb)
    fb.save(os.path.join(out, "tracked.ttf"))

    fb = base_font("Tracked No Stat")
    add_trak(fb, {0.0: [20, 8]}, sizes)
    fb.save(os.path.join(out, "tracked-nostat.ttf"))

    fb = base_font("Tracked Outer")
    add_trak(fb, {-1.0: [40, 30], 1.0: [-10, -20]}, sizes)
    add_stat(fb)
    fb.save(os.path.join(out, "tracked-outer.ttf"))

    axes = [("wght", 300, 400, 700, "Weight"), ("wdth", 75, 100, 100, "Width"),
            ("HIDD", 0, 0, 20, "Hidden")]
    instances = [
        {"location": {"wght": 300, "wdth": 100, "HIDD": 3}, "stylename": "Light"},
        {"location": {"wght": 400, "wdth": 100, "HIDD": 0}, "stylename": "Regular"},
        {"location": {"wght": 700, "wdth": 100, "HIDD": 12}, "stylename": "Bold"},
        {"location": {"wght": 550, "wdth": 75, "HIDD": 20}, "stylename": "Condensed"},
    ]
    variable_font("Hidden Axis Fixture", axes, instances, {"HIDD"}).save(
        os.path.join(out, "hidden-axes.ttf"))

    axes = [("wght", 400, 400, 700, "Weight"), ("HIDD", 0, 10, 20, "Hidden")]
    instances = [
        {"location": {"wght": 700, "HIDD": 8}, "stylename": "Bold A"},
        {"location": {"wght": 700, "HIDD": 12}, "stylename": "Bold B"},
    ]
    variable_font("Hidden Tie Fixture", axes, instances, {"HIDD"}).save(
        os.path.join(out, "hidden-tie.ttf"))

    hint_font("Hint Fixture", "HintFixture-Regular").save(os.path.join(out, "hint.ttf"))
    hint_font("SFNS Fixture", ".SFNSText-Regular").save(os.path.join(out, "hint-sfns.ttf"))
    hint_font("Helvetica Fixture", "Helvetica").save(os.path.join(out, "hint-helvetica.ttf"))
    hint_font("Helvetica Long Fixture", "HelveticaNeue").save(
        os.path.join(out, "hint-helvetica-neue.ttf"))
    hint_font("CFF Fixture", "CFFFixture-Regular", cff=True).save(os.path.join(out, "hint-cff.otf"))
    colour_font().save(os.path.join(out, "colour-layers.ttf"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
