#!/usr/bin/env python3
"""Diagonal rational interpolants of exp(x) on a four-point table.

For the table of doubles x = 0, 0.5, 1.2, 2 with values exp(x) rounded to
double, solves at 50 digits the linear conditions p(x_i) = y_i q(x_i) for the
(1, 2) rational function through all four points and for the (1, 1) ones
through the first three and the last three points, and evaluates them at
query points. The last correction of the rational tableau is the difference
between the four-point value and one of the three-point values.
Writes tests/data/rational_reference.txt. Needs python3-mpmath.
"""
import math
import mpmath

mpmath.mp.dps = 50

nodes = [0.0, 0.5, 1.2, 2.0]
values = [math.exp(x) for x in nodes]
queries = [-0.2, 0.2, 0.3, 0.8, 1.0, 1.5, 1.7, 2.4]


def rational(xs, ys, num, den):
    """Coefficients of p / q, deg p = num, deg q = den, q(0) = 1."""
    X = [mpmath.mpf(x) for x in xs]
    Y = [mpmath.mpf(y) for y in ys]
    k = num + 1 + den
    A = mpmath.zeros(k, k)
    r = mpmath.zeros(k, 1)
    for i in range(k):
        for j in range(num + 1):
            A[i, j] = X[i] ** j
        for j in range(1, den + 1):
            A[i, num + j] = -Y[i] * X[i] ** j
        r[i] = Y[i]
    c = mpmath.lu_solve(A, r)
    p = [c[j] for j in range(num + 1)]
    q = [mpmath.mpf(1)] + [c[num + j] for j in range(1, den + 1)]
    return lambda x: sum(a * x ** j for j, a in enumerate(p)) / sum(
        b * x ** j for j, b in enumerate(q))


full = rational(nodes, values, 1, 2)
first = rational(nodes[:3], values[:3], 1, 1)
last = rational(nodes[1:], values[1:], 1, 1)
with open("tests/data/rational_reference.txt", "w") as out:
    out.write("# Made by tools/rational_reference.py: table of exp(x), then x, the (1,2)\n")
    out.write("# interpolant, the (1,1) ones without the last and without the first point.\n")
    out.write("%d\n" % len(nodes))
    for x, y in zip(nodes, values):
        out.write("%s %s\n" % (repr(x), repr(y)))
    out.write("%d\n" % len(queries))
    for q in queries:
        x = mpmath.mpf(q)
        out.write("%s %s %s %s\n" % (repr(q), mpmath.nstr(full(x), 20), mpmath.nstr(first(x), 20),
                                     mpmath.nstr(last(x), 20)))
