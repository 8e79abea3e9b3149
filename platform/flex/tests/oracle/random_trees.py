#!/usr/bin/env python3
"""Writes seeded random flexbox, block or grid trees as oracle fixtures.

flex (the default): every node is display:flex and the root is
position:relative, as in the hand-written fixtures. The trees mix directions
and their reverses, wrapping, grow/shrink/basis in px, % and auto, px and %
sizes with min/max, px/%/auto margins, padding, borders, gaps, every justify
and align keyword, and relatively and absolutely positioned children.

block: nested blocks (some of them flow-roots) with px/% sizes, min/max,
positive, negative and auto margins that collapse or not, padding, borders
and positioned children.

grid: grid containers with px, %, fr, auto and minmax tracks (some
repeated), gaps, implicit tracks, row or column auto-flow (dense too), items
placed by line, by span or automatically, every justify/align keyword for
items and content, sized or auto items, nested grids and positioned children.

No text. Pixel values are whole numbers, so Chromium's 1/64 px units only
round percentages and shares.

    random_trees.py SEED COUNT OUTDIR [flex|block|grid]
      ->  OUTDIR/random_<SEED>_<i>.html (flex)
          OUTDIR/random_<KIND>_<SEED>_<i>.html (block, grid)

The same seed always gives the same trees.
"""
import random
import sys

PCTS = ["10%", "25%", "40%", "50%", "75%", "100%"]
JUSTIFY = ["flex-start", "flex-end", "center", "space-between", "space-around",
           "space-evenly", "start", "end"]
ALIGN = ["stretch", "flex-start", "flex-end", "center", "baseline", "start", "end"]
CONTENT = ["stretch", "flex-start", "flex-end", "center", "space-between",
           "space-around", "space-evenly", "start", "end"]


def px(r, lo, hi):
    return f"{r.randint(lo, hi)}px"


def length(r, lo, hi, pct=0.3, auto=0.0):
    x = r.random()
    if x < auto:
        return "auto"
    if x < auto + pct:
        return r.choice(PCTS)
    return px(r, lo, hi)


def container_style(r, s):
    if r.random() < 0.6:
        s.append("flex-direction:" + r.choice(["row", "row-reverse", "column", "column-reverse"]))
    if r.random() < 0.35:
        s.append("flex-wrap:" + r.choice(["wrap", "wrap-reverse"]))
    if r.random() < 0.4:
        s.append("justify-content:" + r.choice(JUSTIFY))
    if r.random() < 0.4:
        s.append("align-items:" + r.choice(ALIGN))
    if r.random() < 0.25:
        s.append("align-content:" + r.choice(CONTENT))
    if r.random() < 0.25:
        s.append("gap:" + px(r, 1, 20))


def box_style(r, s, is_root):
    for prop, lo, hi in (("width", 10, 300), ("height", 10, 200)):
        if r.random() < (0.7 if is_root else 0.45):
            s.append(f"{prop}:" + length(r, lo, hi, pct=0 if is_root else 0.35))
    if not is_root:
        for prop in ("min-width", "min-height", "max-width", "max-height"):
            if r.random() < 0.1:
                hi = 150 if prop.startswith("min") else 250
                s.append(f"{prop}:" + length(r, 5, hi, pct=0.3))
        if r.random() < 0.35:
            sides = ["margin-left", "margin-right", "margin-top", "margin-bottom"]
            for side in r.sample(sides, r.randint(1, 4)):
                s.append(f"{side}:" + length(r, 1, 20, pct=0.2, auto=0.25))
    if r.random() < 0.3:
        s.append("padding:" + (r.choice(["5%", "10%"]) if r.random() < 0.2 else px(r, 1, 15)))
    if r.random() < 0.2:
        s.append(f"border:{r.randint(1, 6)}px solid")


def item_style(r, s):
    if r.random() < 0.4:
        s.append("flex-grow:" + r.choice(["0", "0.5", "1", "2"]))
    if r.random() < 0.3:
        s.append("flex-shrink:" + r.choice(["0", "0.5", "1", "2"]))
    if r.random() < 0.35:
        s.append("flex-basis:" + length(r, 0, 150, pct=0.3, auto=0.2))
    if r.random() < 0.3:
        s.append("align-self:" + r.choice(ALIGN + ["auto"]))


def positioned_style(r, s):
    x = r.random()
    if x < 0.12:
        s.append("position:absolute")
        for side in r.sample(["left", "right", "top", "bottom"], r.randint(0, 3)):
            s.append(f"{side}:" + length(r, 0, 40, pct=0.3))
    elif x < 0.22:
        s.append("position:relative")
        for side in r.sample(["left", "top", "right", "bottom"], r.randint(1, 2)):
            s.append(f"{side}:" + px(r, -10, 20))


def node(r, depth, is_root, budget):
    s = ["display:flex"]
    if is_root:
        s.append("position:relative")
    else:
        positioned_style(r, s)
        item_style(r, s)
    box_style(r, s, is_root)
    container_style(r, s)
    kids = []
    if depth < 3:
        n = r.choice([0, 1, 2, 2, 3, 3, 4]) if not is_root else r.randint(1, 4)
        for _ in range(n):
            if budget[0] <= 0:
                break
            budget[0] -= 1
            kids.append(node(r, depth + 1, False, budget))
    # The engine places an absolutely positioned box against its parent, as
    # a browser does when that parent is positioned.
    if any("position:absolute" in k.split(">", 1)[0] for k in kids) and not any(
            d.startswith("position:") for d in s):
        s.insert(1, "position:relative")
    return f'<div style="{";".join(s)}">' + "".join(kids) + "</div>"


def block_node(r, depth, is_root, budget):
    s = []
    if is_root:
        s += ["display:flow-root", "position:relative", f"width:{px(r, 100, 400)}"]
    else:
        if r.random() < 0.15:
            s.append("display:flow-root")
        positioned_style(r, s)
        for prop, lo, hi in (("width", 10, 300), ("height", 0, 80)):
            if r.random() < 0.35:
                s.append(f"{prop}:" + length(r, lo, hi, pct=0.3 if prop == "width" else 0.1))
        for prop in ("min-width", "min-height", "max-width", "max-height"):
            if r.random() < 0.08:
                s.append(f"{prop}:" + length(r, 5, 150, pct=0.25))
        for side in ("margin-top", "margin-bottom"):
            if r.random() < 0.5:
                s.append(f"{side}:" + px(r, -15, 30))
        for side in ("margin-left", "margin-right"):
            if r.random() < 0.3:
                s.append(f"{side}:" + length(r, -10, 30, pct=0.2, auto=0.3))
    if r.random() < 0.25:
        s.append("padding:" + (r.choice(["5%", "10%"]) if r.random() < 0.2 else px(r, 1, 15)))
    if r.random() < 0.2:
        s.append(f"border:{r.randint(1, 6)}px solid")
    if not is_root and r.random() < 0.1:
        s.append("box-sizing:content-box")
    kids = []
    if depth < 3:
        n = r.choice([0, 0, 1, 2, 3, 3, 4]) if not is_root else r.randint(1, 5)
        for _ in range(n):
            if budget[0] <= 0:
                break
            budget[0] -= 1
            kids.append(block_node(r, depth + 1, False, budget))
    if any("position:absolute" in k.split(">", 1)[0] for k in kids) and not any(
            d.startswith("position:") for d in s):
        s.append("position:relative")
    return f'<div style="{";".join(s)}">' + "".join(kids) + "</div>"


def track(r):
    x = r.random()
    if x < 0.3:
        return px(r, 10, 120)
    if x < 0.45:
        return r.choice(PCTS[:4])
    if x < 0.65:
        return r.choice(["1fr", "2fr", "0.5fr"])
    if x < 0.8:
        return "auto"
    return f"minmax({px(r, 0, 60)}, {r.choice(['1fr', 'auto', px(r, 60, 150)])})"


def track_list(r):
    tracks = [track(r) for _ in range(r.randint(1, 4))]
    if r.random() < 0.2:
        tracks.insert(r.randrange(len(tracks) + 1), f"repeat({r.randint(2, 3)}, {track(r)})")
    return " ".join(tracks)


def placement(r):
    x = r.random()
    if x < 0.5:
        return None
    if x < 0.7:
        return f"span {r.randint(1, 3)}"
    if x < 0.85:
        return str(r.randint(1, 4))
    return f"{r.randint(1, 3)} / span {r.randint(1, 2)}"


def grid_node(r, depth, is_root, budget):
    s = []
    is_grid = is_root or (depth < 3 and r.random() < 0.4)
    s.append("display:grid" if is_grid else "display:flex")
    if is_root:
        s.append("position:relative")
    else:
        positioned_style(r, s)
        for prop in ("grid-column", "grid-row"):
            p = placement(r)
            if p:
                s.append(f"{prop}:{p}")
        if r.random() < 0.3:
            s.append("justify-self:" + r.choice(ALIGN))
        if r.random() < 0.3:
            s.append("align-self:" + r.choice(ALIGN))
    box_style(r, s, is_root)
    if is_grid:
        if r.random() < 0.8:
            s.append("grid-template-columns:" + track_list(r))
        if r.random() < 0.5:
            s.append("grid-template-rows:" + track_list(r))
        if r.random() < 0.3:
            s.append("grid-auto-flow:" + r.choice(["row", "column", "row dense", "column dense"]))
        if r.random() < 0.25:
            s.append("grid-auto-rows:" + track(r))
        if r.random() < 0.15:
            s.append("grid-auto-columns:" + track(r))
        if r.random() < 0.3:
            s.append("gap:" + px(r, 1, 20))
        if r.random() < 0.3:
            s.append("justify-items:" + r.choice(ALIGN))
        if r.random() < 0.3:
            s.append("align-items:" + r.choice(ALIGN))
        if r.random() < 0.25:
            s.append("justify-content:" + r.choice(CONTENT))
        if r.random() < 0.25:
            s.append("align-content:" + r.choice(CONTENT))
    kids = []
    if is_grid:
        n = r.randint(1, 6)
        for _ in range(n):
            if budget[0] <= 0:
                break
            budget[0] -= 1
            kids.append(grid_node(r, depth + 1, False, budget))
    if any("position:absolute" in k.split(">", 1)[0] for k in kids) and not any(
            d.startswith("position:") for d in s):
        s.insert(1, "position:relative")
    return f'<div style="{";".join(s)}">' + "".join(kids) + "</div>"


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    kind = sys.argv[4] if len(sys.argv) > 4 else "flex"
    make = {"flex": node, "block": block_node, "grid": grid_node}.get(kind)
    if make is None:
        sys.exit(f"random_trees: KIND is flex, block or grid, not {kind}")
    prefix = f"random_{seed}" if kind == "flex" else f"random_{kind}_{seed}"
    for i in range(count):
        r = random.Random(f"{seed}/{i}" if kind == "flex" else f"{kind}/{seed}/{i}")
        tree = make(r, 0, True, [r.randint(2, 12)])
        with open(f"{out}/{prefix}_{i:03d}.html", "w") as f:
            f.write(f"<!-- random {kind} tree {i} of seed {seed} (oracle/random_trees.py) -->\n"
                    if kind != "flex" else
                    f"<!-- random tree {i} of seed {seed} (oracle/random_trees.py) -->\n")
            f.write(tree + "\n")


if __name__ == "__main__":
    main()
