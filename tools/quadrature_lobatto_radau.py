#!/usr/bin/env python3
"""High-precision Gauss-Lobatto and Gauss-Radau (Legendre) rules for
tests/data/quadrature_lobatto_radau.txt.

Independent of the library's construction: the free nodes are bracketed by
sign changes on a fine grid in theta = arccos x and refined by the Illinois
method at 50 digits, then
  Lobatto: roots of P'_(n-1), w = 2 / (n (n - 1) P_(n-1)(x)^2), w(+-1) = 2 / (n (n - 1));
  Radau:   roots of (P_(n-1) + P_n) / (1 + x), w = (1 - x) / (n^2 P_(n-1)(x)^2), w(-1) = 2 / n^2.
Each rule is checked to have n distinct nodes and weights summing to 2.
Output lines: kind n index node weight, nodes ascending, each value the
nearest double in shortest round-trip form. Needs python3-mpmath.
Usage: tools/quadrature_lobatto_radau.py > tests/data/quadrature_lobatto_radau.txt
"""
import mpmath as mp

mp.mp.dps = 50

CASES = [("lobatto", 5), ("lobatto", 12), ("lobatto", 33), ("lobatto", 100),
         ("radau", 4), ("radau", 11), ("radau", 32), ("radau", 100)]


def free_nodes(g, count, n):
    grid = 40 * n
    roots = []
    prev_x = mp.mpf(1) - mp.mpf(10) ** -40
    prev = g(prev_x)
    for k in range(1, grid + 1):
        x = mp.cos(mp.pi * k / grid)
        if k == grid:
            x = -1 + mp.mpf(10) ** -40
        v = g(x)
        if v == 0 or prev * v < 0:
            roots.append(mp.findroot(g, (x, prev_x), solver="illinois", tol=mp.mpf(10) ** -45))
        prev_x, prev = x, v
    assert len(roots) == count, (len(roots), count)
    return sorted(roots)


def rule(kind, n):
    p = lambda m, x: mp.legendre(m, x)
    if kind == "lobatto":
        inner = free_nodes(lambda x: mp.diff(lambda t: p(n - 1, t), x), n - 2, n)
        xs = [mp.mpf(-1)] + inner + [mp.mpf(1)]
        ws = [2 / (n * (n - 1) * p(n - 1, x) ** 2) for x in xs]
    else:
        inner = free_nodes(lambda x: p(n - 1, x) + p(n, x), n - 1, n)
        xs = [mp.mpf(-1)] + inner
        ws = [mp.mpf(2) / n ** 2] + [(1 - x) / (n ** 2 * p(n - 1, x) ** 2) for x in inner]
    assert abs(sum(ws) - 2) < mp.mpf(10) ** -40
    return xs, ws


def main():
    print("# kind n index node weight")
    for kind, n in CASES:
        xs, ws = rule(kind, n)
        for i, (x, w) in enumerate(zip(xs, ws)):
            x = 0 if abs(x) < mp.mpf(10) ** -40 else x  # the middle root of a symmetric rule
            print(kind, n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
