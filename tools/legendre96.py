#!/usr/bin/env python3
"""Positive nodes and weights of the 96-point Gauss-Legendre rule.

Prints the 48 (node, weight) pairs, ascending in the node, as C++ initialisers
each the double nearest the exact value, in its shortest round-trip form. Used for the
table of KxGaussLegendreQ::AccurateIntegral in src/quadrature/KxGaussLegendreQ.cc.
Needs python3-mpmath.
"""
import mpmath

mpmath.mp.dps = 60
N = 96


def legendre_and_derivative(x):
    p0, p1 = mpmath.mpf(1), x
    for k in range(2, N + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    dp = N * (x * p1 - p0) / (x * x - 1)
    return p1, dp


rows = []
for j in range(1, N // 2 + 1):
    x = mpmath.cos(mpmath.pi * (j - mpmath.mpf(0.25)) / (N + mpmath.mpf(0.5)))
    for _ in range(100):
        p, dp = legendre_and_derivative(x)
        dx = p / dp
        x -= dx
        if abs(dx) < mpmath.mpf(10) ** -55:
            break
    p, dp = legendre_and_derivative(x)
    w = 2 / ((1 - x * x) * dp * dp)
    rows.append((x, w))

rows.sort()
assert abs(sum(2 * w for _, w in rows) - 2) < mpmath.mpf(10) ** -50
print("  static const double abscissa[48] = {")
for x, _ in rows:
    print("      " + repr(float(x)) + ",")
print("  };")
print("  static const double weight[48] = {")
for _, w in rows:
    print("      " + repr(float(w)) + ",")
print("  };")
