#!/usr/bin/env python3
"""Writes classic.json, the shipped board: python3 classic.py > classic.json"""
import json

N = 15
COLORS = ["red", "green", "yellow", "blue"]


def idx(r, c):
    return r * N + c


def rot(r, c, k):
    """Turns (r, c) by k quarter turns clockwise about the board centre."""
    for _ in range(k):
        r, c = c, N - 1 - r
    return r, c


DIRS = {(-1, 0): "U", (1, 0): "D", (0, 1): "R", (0, -1): "L",
        (-1, 1): "UR", (-1, -1): "UL", (1, 1): "DR", (1, -1): "DL"}


def direction(a, b):
    return DIRS[(b[0] - a[0], b[1] - a[1])]


# One quarter of the shared track, for red (top-left yard), walked clockwise:
# along the top of the left arm, the corner diagonal, up the left column of the top arm,
# across its tip. The other quarters are the same turned by 90 degrees.
quarter = [(6, c) for c in range(0, 6)] + [(r, 6) for r in range(5, -1, -1)] + [(0, 7)]
track = []
for k in range(4):
    track += [rot(r, c, k) for r, c in quarter]

cells = {}


def cell(rc, **kw):
    c = cells.setdefault(idx(*rc), {"index": idx(*rc)})
    c.update(kw)
    return c


for i, rc in enumerate(track):
    cell(rc, kind="track", main=direction(rc, track[(i + 1) % len(track)]))

pieces = []
sides = {}
for k, color in enumerate(COLORS):
    entry = rot(6, 1, k)
    star = rot(2, 6, k)
    turn_off = rot(7, 0, k)
    column = [rot(7, c, k) for c in range(1, 6)]
    final = rot(7, 6, k)
    for s in (entry, star):
        cell(s, kind="star", tag="star")
    toward = direction(turn_off, column[0])
    cell(turn_off, kind="turn", tag=color, home=toward)
    path = column + [final]
    for j, rc in enumerate(column):
        # The home column admits exactly the throws that end on or before the final cell.
        cell(rc, kind="home", tag=color, main=direction(rc, path[j + 1]), max=len(column) - j)
    cell(final, kind="final", tag="final", main=None, color=color)
    yards = [rot(r, c, k) for r, c in [(1, 1), (1, 3), (3, 1), (3, 3)]]
    for n, rc in enumerate(yards, start=1):
        # Classic: a six opens the yard. Prison rule: a five does, and only a five.
        cell(rc, kind="yard", tag=color, entry=idx(*entry), req=6, max=6, req2=5, max2=5)
        pieces.append({"color": color, "name": f"{color} {n}", "yard": idx(*rc)})
    held = [c for c in COLORS if c != color]
    prisons = [rot(r, c, k) for r, c in [(5, 1), (5, 2), (5, 3)]]
    for rc, prisoner in zip(prisons, held):
        cell(rc, kind="prison", tag=prisoner, owner=color, main="U", req=6, max=6)
    sides[color] = {"entry": idx(*entry), "final": idx(*final)}

board = {
    "name": "classic",
    "rowCount": N,
    "cellSize": 68,
    "sides": sides,
    "cells": [cells[i] for i in sorted(cells)],
    "pieces": pieces,
}
print(json.dumps(board, indent=1))
