#!/usr/bin/env python3
"""Chebyshev coefficients of exp on [0, 1] at the n Chebyshev nodes, 40 digits.

c_j = (2/n) sum_k exp(x_k) cos(pi j (k + 1/2) / n),
x_k = cos(pi (k + 1/2) / n) / 2 + 1/2, for n = 12 and n = 50.
Writes tests/data/chebyshev_exp_coefficients.txt: one "n j c_j" per line.
"""
import os

from mpmath import mp, mpf, cos, exp, pi, nstr

mp.dps = 40
out = os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                   "chebyshev_exp_coefficients.txt")
with open(out, "w") as f:
    f.write("# n j c_j  (exp on [0, 1]; tools/chebyshev_exp_coefficients.py)\n")
    for n in (12, 50):
        v = [exp(cos(pi * (k + mpf(1) / 2) / n) / 2 + mpf(1) / 2) for k in range(n)]
        for j in range(n):
            c = 2 * sum(v[k] * cos(pi * j * (k + mpf(1) / 2) / n) for k in range(n)) / n
            f.write("%d %d %s\n" % (n, j, nstr(c, 25)))
