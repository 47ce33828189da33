#!/usr/bin/env python3
"""Sampled nodes and weights of Gauss-Laguerre rules of orders 4000 to 10^5
at 40 digits, for tests/data/laguerre_large_orders.txt.

For each (alpha, n), a sample of the roots (the six smallest, the four
largest and a spread between) is found by Newton iteration on the
orthonormal Laguerre polynomial q_n for x^alpha e^(-x), evaluated by its
three-term recurrence in 40-digit arithmetic (independent of the Taylor
marching the library uses at these orders), from the first-order WKB guess
nu cos^2(u/2), nu (u - sin u)/4 = pi (i - 1/4), nu = 4n + 2 alpha + 2
(Bessel zeros j^2/nu for the ten smallest, Airy zeros for the ten largest), to
|dx| < 1e-25 x; weights 1 / (x q_n'(x)^2) with
x q_n' = n q_n - sqrt(n (n + alpha)) q_(n-1). The index of each root is its count of roots below (a Sturm sequence), as
the guesses for large alpha may lead Newton to a neighbouring root; the
sample is then the roots found. Output lines:
alpha n index node weight, index as the library stores the rule (ascending),
each value the nearest double in shortest round-trip form (weights below the
double range print as 0.0). Needs python3-mpmath.
Usage: tools/laguerre_large_orders.py > tests/data/laguerre_large_orders.txt
"""
import sys

import mpmath
from mpmath import mpf

mpmath.mp.dps = 40

CASES = [(0.5, 4000), (20.0, 4000), (0.5, 100000), (5.0, 20001), (100.0, 1000), (160.0, 300)]


def values(a, n, x):
    a = mpf(a)
    q0, q1 = mpf(0), 1 / mpmath.sqrt(mpmath.gamma(a + 1))
    b_prev = mpf(0)
    for k in range(n):
        b_next = mpmath.sqrt((k + 1) * (k + 1 + a))
        q0, q1 = q1, ((2 * k + a + 1 - x) * q1 - b_prev * q0) / b_next
        b_prev = b_next
    return q1, n * q1 - b_prev * q0  # q_n, x q_n'


def roots_below(a, n, x):
    """Roots of q_n below x: n less the sign changes of (-1)^k q_k(x), k = 0..n
    (a Sturm sequence), so a root is labelled by count, not by its guess."""
    a = mpf(a)
    q0, q1 = mpf(0), 1 / mpmath.sqrt(mpmath.gamma(a + 1))
    b_prev = mpf(0)
    changes = 0
    for k in range(n):
        b_next = mpmath.sqrt((k + 1) * (k + 1 + a))
        q0, q1 = q1, ((2 * k + a + 1 - x) * q1 - b_prev * q0) / b_next
        b_prev = b_next
        if (q1 > 0) == (q0 > 0):  # (-1)^k q_k and (-1)^(k+1) q_(k+1) differ in sign
            changes += 1
    return n - changes


def guess(a, n, i):
    nu = 4 * n + 2 * mpf(a) + 2
    if i > n - 10:  # the smallest roots: Bessel zeros
        return mpmath.besseljzero(a, n + 1 - i) ** 2 / nu
    if i <= 10:  # the largest roots: Airy zeros
        return nu + mpf(2) ** (mpf(2) / 3) * mpmath.cbrt(nu) * mpmath.airyaizero(i)
    c = mpmath.pi * (4 * i - 1) / nu
    u = mpmath.findroot(lambda t: t - mpmath.sin(t) - c, mpmath.cbrt(6 * c))
    return nu * mpmath.cos(u / 2) ** 2


def sample(n):
    js = set(range(n - 5, n + 1)) | set(range(1, 5))
    js |= {max(1, n * k // 8) for k in range(1, 8)}
    return sorted(js, reverse=True)


def main():
    print("# alpha n index node weight")
    for a, n in CASES:
        for i in sample(n):
            x = guess(a, n, i)
            for _ in range(60):
                q, xdq = values(a, n, x)
                dx = x * q / xdq
                x -= dx
                if abs(dx) < mpf(10) ** -25 * x:
                    break
            else:
                raise RuntimeError("no convergence at alpha=%s n=%d i=%d" % (a, n, i))
            q, xdq = values(a, n, x)
            index = roots_below(a, n, x * (1 - mpf(10) ** -30))
            print(repr(float(a)), n, index, repr(float(x)), repr(float(x / (xdq * xdq))))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
