#!/usr/bin/env python3
"""Reference values of cubic splines through an irregular table.

The table holds doubles (nodes and values of sin(x) + x/3). The spline's
second derivatives are found exactly for those doubles by solving the full
continuity system (not the tridiagonal recurrence) at 50 digits, once with
natural ends and once with the ends clamped to the given first derivatives;
each piece is then evaluated at query points inside and beyond the table.
Writes tests/data/spline_reference.txt. Needs python3-mpmath.
"""
import math
import mpmath

mpmath.mp.dps = 50

nodes = [-1.5, -0.8, -0.05, 0.3, 1.1, 1.25, 2.4, 3.0, 4.7]
values = [math.sin(x) + x / 3 for x in nodes]
d1 = math.cos(nodes[0]) + 1 / 3
dn = math.cos(nodes[-1]) + 1 / 3
queries = [-2.0, -1.5, -1.2, -0.8, -0.3, 0.0, 0.2, 0.3, 0.7, 1.17, 1.25, 1.9, 2.4, 2.75,
           3.0, 3.9, 4.7, 5.2]

X = [mpmath.mpf(x) for x in nodes]
Y = [mpmath.mpf(y) for y in values]
n = len(X)
h = [X[i + 1] - X[i] for i in range(n - 1)]
slope = [(Y[i + 1] - Y[i]) / h[i] for i in range(n - 1)]


def second_derivatives(clamped):
    A = mpmath.zeros(n, n)
    r = mpmath.zeros(n, 1)
    for i in range(1, n - 1):
        A[i, i - 1] = h[i - 1]
        A[i, i] = 2 * (h[i - 1] + h[i])
        A[i, i + 1] = h[i]
        r[i] = 6 * (slope[i] - slope[i - 1])
    if clamped:
        A[0, 0], A[0, 1] = 2 * h[0], h[0]
        r[0] = 6 * (slope[0] - mpmath.mpf(d1))
        A[n - 1, n - 2], A[n - 1, n - 1] = h[n - 2], 2 * h[n - 2]
        r[n - 1] = 6 * (mpmath.mpf(dn) - slope[n - 2])
    else:
        A[0, 0] = A[n - 1, n - 1] = 1
    return mpmath.lu_solve(A, r)


def evaluate(M, x):
    k = 0
    while k < n - 2 and x >= X[k + 1]:
        k += 1
    a = (X[k + 1] - x) / h[k]
    b = (x - X[k]) / h[k]
    return a * Y[k] + b * Y[k + 1] + ((a ** 3 - a) * M[k] + (b ** 3 - b) * M[k + 1]) * h[k] ** 2 / 6


natural = second_derivatives(False)
clamped = second_derivatives(True)
with open("tests/data/spline_reference.txt", "w") as out:
    out.write("# Made by tools/spline_reference.py: table of sin(x) + x/3, first derivatives\n")
    out.write("# at the ends, then x, natural spline, clamped spline at each query point.\n")
    out.write("%d\n" % n)
    for x, y in zip(nodes, values):
        out.write("%s %s\n" % (repr(x), repr(y)))
    out.write("%s %s\n" % (repr(d1), repr(dn)))
    out.write("%d\n" % len(queries))
    for q in queries:
        x = mpmath.mpf(q)
        out.write("%s %s %s\n" % (repr(q), mpmath.nstr(evaluate(natural, x), 20),
                                  mpmath.nstr(evaluate(clamped, x), 20)))
