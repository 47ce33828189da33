#!/usr/bin/env python3
"""Sampled nodes and weights of Gauss-Hermite rules of orders 4000 to 10^5 at
32 digits, for tests/data/hermite_large_orders.txt.

For each order, a sample of the non-negative roots (the four nearest 0, the
six largest and a spread between) is found by Newton iteration on the
orthonormal Hermite polynomial p_n, evaluated by its three-term recurrence in
32-digit arithmetic (independent of the Taylor marching the library uses at
these orders), from the WKB guess sqrt(2n + 1) cos(u/2),
(2n + 1)(u - sin u)/4 = pi (i - 1/4), to |dx| < 1e-28 max(|x|, 1); weights
1 / (n p_(n-1)(x)^2). Output lines: n index node weight, index as the library
stores the half rule (descending from the largest root, index 0), each value
the nearest double in shortest round-trip form (weights below the double
range print as 0.0). Needs python3-mpmath.
Usage: tools/hermite_large_orders.py > tests/data/hermite_large_orders.txt
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 32

ORDERS = [4000, 20001, 100000]


def values(n, x):
    c1 = [mpf(0)] + [mpmath.sqrt(mpf(2) / j) for j in range(1, n + 1)]
    c2 = [mpf(0)] + [mpmath.sqrt(mpf(j - 1) / j) for j in range(1, n + 1)]
    p0, p1 = mpf(0), mpmath.pi ** (-mpf(1) / 4)
    for j in range(1, n + 1):
        p0, p1 = p1, c1[j] * x * p1 - c2[j] * p0
    return p1, p0  # p_n, p_(n-1)


def guess(n, i):
    nu = 2 * n + 1
    c = mpmath.pi * (4 * i - 1) / nu
    u = mpmath.findroot(lambda t: t - mpmath.sin(t) - c, mpmath.cbrt(6 * c))
    return mpmath.sqrt(nu) * mpmath.cos(u / 2)


def sample(n):
    half = (n + 1) // 2
    js = set(range(1, 7)) | set(range(half - 3, half + 1))
    js |= {max(1, half * k // 8) for k in range(1, 8)}
    return sorted(js)


def main():
    print("# n index node weight")
    for n in ORDERS:
        half = (n + 1) // 2
        for i in sample(n):
            if n % 2 == 1 and i == half:
                x = mpf(0)
            else:
                x = guess(n, i)
                for _ in range(50):
                    p, pm = values(n, x)
                    dx = p / (mpmath.sqrt(2 * n) * pm)
                    x -= dx
                    if abs(dx) < mpf(10) ** -28 * max(abs(x), 1):
                        break
                else:
                    raise RuntimeError("no convergence at n=%d i=%d" % (n, i))
            p, pm = values(n, x)
            print(n, i - 1, repr(float(x)), repr(float(1 / (n * pm * pm))))
            sys.stdout.flush()


if __name__ == "__main__":
    import sys
    main()
