#!/usr/bin/env python3
"""Positive nodes and weights of the Gauss-Legendre rules of orders 10, 100
and 1000 at 40 digits, for the accuracy figures of bench/quadrature.cc.

Newton iteration on P_n in 40-digit arithmetic to |dx| < 1e-35, weights
2 / ((1 - x^2) P_n'(x)^2) at the converged root; checked by the weight sum 2.
Output lines: n index node weight (ascending in the node), each value the
nearest double in shortest round-trip form. Needs python3-mpmath.
Usage: tools/legendre_reference.py > tests/data/legendre_reference.txt
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 40


def legendre(n, x):
    p0, p1 = mpf(1), x
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    return p1, n * (x * p1 - p0) / (x * x - 1)


def rule(n):
    rows = []
    for j in range(1, n // 2 + 1):
        x = mpmath.cos(mpmath.pi * (j - mpf(0.25)) / (n + mpf(0.5)))
        for _ in range(100):
            p, dp = legendre(n, x)
            dx = p / dp
            x -= dx
            if abs(dx) < mpf(10) ** -35:
                break
        p, dp = legendre(n, x)
        rows.append((x, 2 / ((1 - x * x) * dp * dp)))
    rows.sort()
    assert abs(2 * sum(w for _, w in rows) - 2) < mpf(10) ** -30
    assert all(rows[i][0] < rows[i + 1][0] for i in range(len(rows) - 1))
    return rows


def main():
    print("# n index node weight")
    for n in (10, 100, 1000):
        for i, (x, w) in enumerate(rule(n)):
            print(n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
