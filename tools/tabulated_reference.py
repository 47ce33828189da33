#!/usr/bin/python3
"""Reference values for the tabulated-function tests (tests/data/tabulated_reference.txt).

The cubic and monotone laws come from scipy (CubicSpline with natural,
not-a-knot, clamped and periodic ends, PchipInterpolator, Akima1DInterpolator);
Makima and Steffen, which this scipy lacks, and the closed-form laws (histogram, lin-lin,
lin-log, log-lin, log-log) are evaluated in mpmath at 40 digits from their
defining formulas, their integrals by mpmath quadrature of those formulas.
Values are written with 17 significant digits.

Lines:  table <name> <x0> <y0> <x1> <y1> ...
        value <law> <table> <x> <value> <derivative>
        integral <law> <table> <a> <b> <value>
Run with the Debian python3 (scipy): /usr/bin/python3 tools/tabulated_reference.py > tests/data/tabulated_reference.txt
"""
import math

import mpmath as mp
import numpy as np
from scipy.interpolate import Akima1DInterpolator, CubicSpline, PchipInterpolator

mp.mp.dps = 40


def smooth_table():
    # Irregular abscissae in [0.5, 5], a smooth positive function.
    x = [0.5 + 4.5 * (i + 0.3 * math.sin(3.0 * i)) / 11.0 for i in range(12)]
    x[0], x[-1] = 0.5, 5.0
    y = [2.0 + math.sin(t) + 0.1 * t * t for t in x]
    return x, y


def periodic_table():
    x = [2 * math.pi * (i + 0.25 * math.sin(2.0 * i)) / 10.0 for i in range(11)]
    x[0], x[-1] = 0.0, 2 * math.pi
    y = [math.exp(math.sin(t)) for t in x]
    y[-1] = y[0]
    return x, y


def segment(x, t):
    for i in range(len(x) - 1):
        if x[i] <= t < x[i + 1]:
            return i
    return len(x) - 2


def closed_form(law, x, y, t):
    """Value of a closed-form law at t (mpmath)."""
    i = segment(x, t)
    x0, x1, y0, y1, t = map(mp.mpf, (x[i], x[i + 1], y[i], y[i + 1], t))
    if law == "Histogram":
        return y0
    if law == "LinLin":
        return y0 + (y1 - y0) * (t - x0) / (x1 - x0)
    if law == "LinLog":
        return y0 + (y1 - y0) * mp.log(t / x0) / mp.log(x1 / x0)
    if law == "LogLin":
        return y0 * mp.exp(mp.log(y1 / y0) * (t - x0) / (x1 - x0))
    if law == "LogLog":
        return y0 * mp.exp(mp.log(y1 / y0) * mp.log(t / x0) / mp.log(x1 / x0))
    raise ValueError(law)


def makima_slopes(x, y):
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    n = len(x)
    m = [(y[i + 1] - y[i]) / (x[i + 1] - x[i]) for i in range(n - 1)]
    mm = [0] * (n + 3)
    for i in range(n - 1):
        mm[i + 2] = m[i]
    mm[1] = 2 * mm[2] - mm[3]
    mm[0] = 2 * mm[1] - mm[2]
    mm[n + 1] = 2 * mm[n] - mm[n - 1]
    mm[n + 2] = 2 * mm[n + 1] - mm[n]
    d = []
    for i in range(n):
        w1 = abs(mm[i + 3] - mm[i + 2]) + abs(mm[i + 3] + mm[i + 2]) / 2
        w2 = abs(mm[i + 1] - mm[i]) + abs(mm[i + 1] + mm[i]) / 2
        d.append((w1 * mm[i + 1] + w2 * mm[i + 2]) / (w1 + w2) if w1 + w2 > 0 else (mm[i + 1] + mm[i + 2]) / 2)
    return x, y, d


def steffen_slopes(x, y):
    """Steffen (1990): interior slopes limited by the two secants and the
    parabola through three points; ends from the parabola of the first (last)
    three points, limited the same way."""
    x = [mp.mpf(v) for v in x]
    y = [mp.mpf(v) for v in y]
    n = len(x)
    h = [x[i + 1] - x[i] for i in range(n - 1)]
    s = [(y[i + 1] - y[i]) / h[i] for i in range(n - 1)]
    sign = lambda v: (v > 0) - (v < 0)
    d = [mp.mpf(0)] * n
    for i in range(1, n - 1):
        p = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i])
        d[i] = (sign(s[i - 1]) + sign(s[i])) * min(abs(s[i - 1]), abs(s[i]), abs(p) / 2)

    def end(h0, h1, s0, s1):
        p = s0 * (1 + h0 / (h0 + h1)) - s1 * h0 / (h0 + h1)
        if p * s0 <= 0:
            return mp.mpf(0)
        return 2 * s0 if abs(p) > 2 * abs(s0) else p

    d[0] = end(h[0], h[1], s[0], s[1])
    d[n - 1] = end(h[n - 2], h[n - 3], s[n - 2], s[n - 3])
    return x, y, d


def hermite(x, y, d, t, deriv=False):
    i = segment(x, t)
    t = mp.mpf(t)
    h = x[i + 1] - x[i]
    s = (t - x[i]) / h
    if deriv:
        return (6 * s * s - 6 * s) * (y[i] - y[i + 1]) / h + (3 * s * s - 4 * s + 1) * d[i] + (3 * s * s - 2 * s) * d[i + 1]
    h00 = 2 * s**3 - 3 * s**2 + 1
    h10 = s**3 - 2 * s**2 + s
    h01 = -2 * s**3 + 3 * s**2
    h11 = s**3 - s**2
    return h00 * y[i] + h10 * h * d[i] + h01 * y[i + 1] + h11 * h * d[i + 1]


def piecewise_quad(f, x, a, b):
    pts = [mp.mpf(a)] + [mp.mpf(v) for v in x if a < v < b] + [mp.mpf(b)]
    return mp.quad(f, pts)


def g(v):
    return "%.17g" % float(v)


def main():
    tables = {"smooth": smooth_table(), "periodic": periodic_table()}
    for name, (x, y) in tables.items():
        print("table", name, " ".join("%s %s" % (g(a), g(b)) for a, b in zip(x, y)))
    xs, ys = tables["smooth"]
    queries = [0.5, 0.61, 0.83, 1.0, 1.37, xs[3], 2.0, 2.22, 2.718281828459045, xs[6], 3.3, 3.9,
               4.25, 4.6, 4.99, 5.0]
    intervals = [(0.5, 5.0), (0.7, 3.3), (1.234, 1.3), (2.5, 4.75)]
    derivative_at_ends = (0.4, -0.7)

    scipy_laws = {
        "CubicNatural": CubicSpline(xs, ys, bc_type="natural"),
        "CubicNotAKnot": CubicSpline(xs, ys, bc_type="not-a-knot"),
        "CubicClamped": CubicSpline(xs, ys, bc_type=((1, derivative_at_ends[0]), (1, derivative_at_ends[1]))),
        "Pchip": PchipInterpolator(xs, ys),
        "Akima": Akima1DInterpolator(xs, ys),
    }
    for law, f in scipy_laws.items():
        for t in queries:
            print("value", law, "smooth", g(t), g(f(t)), g(f(t, 1)))
        for a, b in intervals:
            print("integral", law, "smooth", g(a), g(b), g(f.integrate(a, b)))

    xp, yp = tables["periodic"]
    fp = CubicSpline(xp, yp, bc_type="periodic")
    for t in [0.0, 0.3, 1.1, 2.0, 3.14, 4.4, 5.0, 6.0, 2 * math.pi]:
        print("value", "CubicPeriodic", "periodic", g(t), g(fp(t)), g(fp(t, 1)))
    for a, b in [(0.0, 2 * math.pi), (0.4, 5.5)]:
        print("integral", "CubicPeriodic", "periodic", g(a), g(b), g(fp.integrate(a, b)))

    for law, slopes in [("Makima", makima_slopes), ("Steffen", steffen_slopes)]:
        mx, my, md = slopes(xs, ys)
        for t in queries:
            print("value", law, "smooth", g(t), g(hermite(mx, my, md, t)), g(hermite(mx, my, md, t, True)))
        for a, b in intervals:
            print("integral", law, "smooth", g(a), g(b),
                  g(piecewise_quad(lambda t: hermite(mx, my, md, t), xs, a, b)))

    for law in ["Histogram", "LinLin", "LinLog", "LogLin", "LogLog"]:
        for t in queries:
            v = closed_form(law, xs, ys, t)
            dv = mp.diff(lambda u: closed_form(law, xs, ys, u), mp.mpf(t)) if t not in xs else None
            if dv is None:
                # On a node the right-hand derivative: differentiate the next interval's law.
                i = min(xs.index(t), len(xs) - 2)
                sub_x, sub_y = xs[i:i + 2], ys[i:i + 2]
                dv = mp.diff(lambda u: closed_form(law, sub_x, sub_y, u), mp.mpf(t))
            print("value", law, "smooth", g(t), g(v), g(dv))
        for a, b in intervals:
            print("integral", law, "smooth", g(a), g(b),
                  g(piecewise_quad(lambda u: closed_form(law, xs, ys, u), xs, a, b)))


if __name__ == "__main__":
    main()
