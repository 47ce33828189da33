#!/usr/bin/env python3
"""Sampled nodes and weights of Gauss-Jacobi rules of orders 128 to 10^5 at
32 digits, for tests/data/jacobi_large_orders.txt.

For each (alpha, beta, n), a sample of the roots (the five nearest each end
and a spread between) is found by Newton iteration on the orthonormal Jacobi
polynomial p_n for (1 - x)^alpha (1 + x)^beta, evaluated with its derivative
by the three-term recurrence in 32-digit arithmetic (independent of the
Taylor marching the library uses at these orders), from the first-order guess
cos((i + alpha/2 - 1/4) pi / (n + (alpha + beta + 1)/2)) (for the
large exponents of BISECTED, from the root isolated by 60 bisections of
[-1, 1] on the Sturm count below), to |dx| < 1e-28;
weights 1 / (b_n p_n'(x) p_(n-1)(x)) (Christoffel-Darboux). The index of each
root, as the library stores the rule (descending, entry 0 nearest +1), is its
count of roots above it: the sign changes of p_0 .. p_n just above it (a
Sturm sequence), so a root is labelled by count, not by its guess. Output
lines: alpha beta n index node weight, each value the nearest double in
shortest round-trip form. Needs python3-mpmath.
Usage: tools/jacobi_large_orders.py > tests/data/jacobi_large_orders.txt
"""
import sys

import mpmath
from mpmath import mpf

mpmath.mp.dps = 32

CASES = [(2.0, -0.9, 300), (-0.75, 1.5, 1001), (1.7, 0.3, 20001), (0.25, 2.0, 100000),
         (10.0, -0.5, 128), (3.5, 7.0, 2000), (10.0, 10.0, 20001), (6.0, 0.5, 100000)]
# Large exponents, where the first-order guess is far from the extreme roots:
# each sampled root is isolated by bisection on the Sturm count first.
BISECTED = [(700.0, -0.99, 1000), (300.0, 300.0, 2000), (60.0, -0.7, 4000), (15.5, 1000.0, 500)]


def coefficients(a, b, n):
    """diag[k], off[k] of x p_k = off[k+1] p_(k+1) + diag[k] p_k + off[k] p_(k-1)."""
    a, b = mpf(a), mpf(b)
    s = a + b
    diag = [(b - a) / (s + 2)] + [(b - a) * (b + a) / ((2 * k + s) * (2 * k + s + 2))
                                  for k in range(1, n)]
    off = [mpf(0), mpmath.sqrt(4 * (a + 1) * (b + 1) / ((s + 2) ** 2 * (s + 3)))]
    for k in range(2, n + 1):
        t = 2 * k + s
        off.append(mpmath.sqrt(4 * k * (k + a) * (k + b) * (k + s) / (t * t * (t + 1) * (t - 1))))
    moment = 2 ** (s + 1) * mpmath.gamma(a + 1) * mpmath.gamma(b + 1) / mpmath.gamma(s + 2)
    return diag, off, 1 / mpmath.sqrt(moment)


def values(rec, n, x):
    """p_n(x), p_n'(x), p_(n-1)(x) and the sign changes of p_0 .. p_n."""
    diag, off, p00 = rec
    q0, q1, d0, d1 = mpf(0), p00, mpf(0), mpf(0)
    changes = 0
    for k in range(n):
        q2 = ((x - diag[k]) * q1 - off[k] * q0) / off[k + 1]
        d2 = ((x - diag[k]) * d1 + q1 - off[k] * d0) / off[k + 1]
        if (q2 > 0) != (q1 > 0):
            changes += 1
        q0, q1, d0, d1 = q1, q2, d1, d2
    return q1, d1, q0, changes


def sample(n):
    js = set(range(1, 6)) | set(range(n - 4, n + 1))
    js |= {max(1, n * k // 8) for k in range(1, 8)}
    return sorted(js)


def isolated(rec, n, index):
    """A point within 2^-60 of the root with `index` roots above it."""
    lo, hi = mpf(-1), mpf(1)
    for _ in range(60):
        mid = (lo + hi) / 2
        if values(rec, n, mid)[3] > index:  # more roots above: the root lies above mid
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def polish(rec, n, x, what):
    for _ in range(60):
        p, dp, _, _ = values(rec, n, x)
        dx = p / dp
        x -= dx
        if abs(dx) < mpf(10) ** -28:
            return x
    raise RuntimeError("no convergence at %s" % (what,))


def print_root(rec, a, b, n, x):
    p, dp, pm, _ = values(rec, n, x)
    index = values(rec, n, x + mpf(10) ** -30)[3]
    w = 1 / (rec[1][n] * dp * pm)
    print(repr(float(a)), repr(float(b)), n, index, repr(float(x)), repr(float(w)))
    sys.stdout.flush()


def main():
    print("# alpha beta n index node weight")
    for a, b, n in BISECTED:
        rec = coefficients(a, b, n)
        for i in sample(n):
            print_root(rec, a, b, n, polish(rec, n, isolated(rec, n, i - 1), (a, b, n, i)))
    for a, b, n in CASES:
        rec = coefficients(a, b, n)
        rho = n + (mpf(a) + b + 1) / 2
        for i in sample(n):
            x = mpmath.cos((i + mpf(a) / 2 - mpf(1) / 4) * mpmath.pi / rho)
            for _ in range(60):
                p, dp, _, _ = values(rec, n, x)
                dx = p / dp
                x -= dx
                if abs(dx) < mpf(10) ** -28:
                    break
            else:
                raise RuntimeError("no convergence at %s %s %d %d" % (a, b, n, i))
            p, dp, pm, _ = values(rec, n, x)
            index = values(rec, n, x + mpf(10) ** -30)[3]
            w = 1 / (rec[1][n] * dp * pm)
            print(repr(float(a)), repr(float(b)), n, index, repr(float(x)), repr(float(w)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
