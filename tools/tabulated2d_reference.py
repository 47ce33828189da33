#!/usr/bin/python3
"""Reference values for the 2-D tabulated-function tests (tests/data/tabulated2d_reference.txt).

Bilinear and bicubic values from scipy's RegularGridInterpolator (methods
"linear" and "cubic", the latter the tensor product of not-a-knot splines);
log-log bilinear values from its defining formula in mpmath at 40 digits.
Values are written with 17 significant digits.

Lines:  x <x0> <x1> ...
        y <y0> <y1> ...
        z <z00> <z01> ... (x-major: z[i * ny + j] = f(x[i], y[j]))
        value <law> <x> <y> <value>
Run with the Debian python3 (scipy): /usr/bin/python3 tools/tabulated2d_reference.py > tests/data/tabulated2d_reference.txt
"""
import math

import mpmath as mp
import numpy as np
from scipy.interpolate import RegularGridInterpolator

mp.mp.dps = 40


def g(v):
    return "%.17g" % float(v)


def cell(axis, t):
    for i in range(len(axis) - 1):
        if axis[i] <= t < axis[i + 1]:
            return i
    return len(axis) - 2


def loglog(x, y, z, px, py):
    i, j = cell(x, px), cell(y, py)
    lx = [mp.log(mp.mpf(v)) for v in (x[i], x[i + 1])]
    ly = [mp.log(mp.mpf(v)) for v in (y[j], y[j + 1])]
    t = (mp.log(mp.mpf(px)) - lx[0]) / (lx[1] - lx[0])
    u = (mp.log(mp.mpf(py)) - ly[0]) / (ly[1] - ly[0])
    lz = [[mp.log(mp.mpf(z[a][b])) for b in (j, j + 1)] for a in (i, i + 1)]
    return mp.exp((1 - t) * (1 - u) * lz[0][0] + t * (1 - u) * lz[1][0] + (1 - t) * u * lz[0][1] + t * u * lz[1][1])


def main():
    x = [0.5 + 4.0 * (i + 0.3 * math.sin(2.0 * i)) / 6.0 for i in range(7)]
    x[0], x[-1] = 0.5, 4.5
    y = [1.0 + 3.0 * (j + 0.25 * math.cos(3.0 * j)) / 5.0 for j in range(6)]
    y[0], y[-1] = 1.0, 4.0
    z = [[math.exp(0.3 * a) * (1.5 + 0.5 * math.sin(b)) + a * b / 10.0 for b in y] for a in x]
    print("x", " ".join(g(v) for v in x))
    print("y", " ".join(g(v) for v in y))
    print("z", " ".join(g(z[i][j]) for i in range(len(x)) for j in range(len(y))))
    rng = np.random.default_rng(29)
    pts = [(x[0], y[0]), (x[-1], y[-1]), (x[2], y[3]), (x[3], 2.2), (1.7, y[1])]
    pts += [(float(rng.uniform(0.5, 4.5)), float(rng.uniform(1.0, 4.0))) for _ in range(20)]
    for method, law in (("linear", "Bilinear"), ("cubic", "Bicubic")):
        f = RegularGridInterpolator((np.array(x), np.array(y)), np.array(z), method=method)
        for px, py in pts:
            print("value", law, g(px), g(py), g(f([[px, py]])[0]))
    for px, py in pts:
        print("value", "LogLogBilinear", g(px), g(py), g(loglog(x, y, z, px, py)))


if __name__ == "__main__":
    main()
