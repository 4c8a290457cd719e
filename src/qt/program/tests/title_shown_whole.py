#!/usr/bin/env python3
"""Whether a frame's title bar shows its caption whole.

    title_shown_whole.py <reference frame.png> <frame.png> <title bar height>

The reference is a wide window whose frame shows the same caption, drawn
by the same window manager in the same state (active): its caption stands
far from the bar's icon and buttons, whole. The caption's pixels are cut
out of the reference's bar (the columns that differ from its background,
away from both ends) and looked for in the other frame's bar; a caption
cut short or shortened with an ellipsis is not found there. Exit 0 when
found, 1 otherwise, with the widths on standard output.
"""
import subprocess
import sys


def read_bar(path, height):
    """The top `height` rows of the picture, as rows of (r, g, b)."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    fields, offset = [], 0
    while len(fields) < 4:  # P6, width, height, maximum
        while ppm[offset:offset + 1].isspace():
            offset += 1
        end = offset
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[offset:end])
        offset = end
    offset += 1
    width = int(fields[1])
    rows = []
    for y in range(height):
        start = offset + y * width * 3
        line = ppm[start:start + width * 3]
        rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
    return width, rows


def column(rows, x):
    return [row[x] for row in rows]


def differs(a, b, limit):
    return any(max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > limit
               for p, q in zip(a, b))


def main():
    reference, frame, height = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ref_width, ref = read_bar(reference, height)
    width, bar = read_bar(frame, height)
    # The caption of the wide reference: between the icon and the buttons,
    # each well away from it; its background is the column a third of the
    # way along, left of the centred caption.
    left, right = height * 2, ref_width - height * 5
    background = column(ref, left)
    text = [x for x in range(left, right) if differs(column(ref, x), background, 40)]
    if not text:
        print(f"no caption found in {reference}")
        return 1
    first, last = text[0], text[-1]
    caption = [column(ref, x) for x in range(first, last + 1)]
    needed = last - first + 1
    best = None
    for start in range(0, width - needed + 1):
        worst = 0
        for i, col in enumerate(caption):
            here = column(bar, start + i)
            worst = max(worst, max(max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2]))
                                   for p, q in zip(col, here)))
            if best is not None and worst >= best[0]:
                break
        if best is None or worst < best[0]:
            best = (worst, start)
    print(f"caption {needed} px wide; frame {width} px; best match at "
          f"{best[1] if best else '-'} differs by {best[0] if best else '-'}")
    return 0 if best is not None and best[0] <= 24 else 1


sys.exit(main())
