#!/usr/bin/env python3
"""Writes seeded random flexbox trees as oracle fixtures.

Every node is display:flex and the root is position:relative, as in the
hand-written fixtures. The trees mix directions and their reverses, wrapping,
grow/shrink/basis in px, % and auto, px and % sizes with min/max, px/%/auto
margins, padding, borders, gaps, every justify and align keyword, and
relatively and absolutely positioned children; no text. Pixel values are
whole numbers, so Chromium's 1/64 px units only round percentages.

    random_trees.py SEED COUNT OUTDIR   ->  OUTDIR/random_<SEED>_<i>.html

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


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    for i in range(count):
        r = random.Random(f"{seed}/{i}")
        tree = node(r, 0, True, [r.randint(2, 12)])
        with open(f"{out}/random_{seed}_{i:03d}.html", "w") as f:
            f.write(f"<!-- random tree {i} of seed {seed} (oracle/random_trees.py) -->\n")
            f.write(tree + "\n")


if __name__ == "__main__":
    main()
