#!/usr/bin/env python3
"""Sampled nodes and weights of Gauss-Legendre rules of orders 10^3 to 10^6
at 32 digits, for tests/data/legendre_large_orders.txt.

For each order, a sample of the positive roots (the six nearest 1, the four
nearest 0 and a spread between) is found by Newton iteration on P_n, evaluated
by the three-term recurrence in 32-digit arithmetic (rounding noise about
n 1e-32, independent of the asymptotic series the library uses at these
orders), from cos(pi (j - 1/4) / (n + 1/2)) to |dx| < 1e-28 max(|x|, 1e-6);
weights 2 / ((1 - x^2) P_n'(x)^2) with
P_n' = n (x P_n - P_(n-1)) / (x^2 - 1). Output lines: n index node weight,
index as the library stores the half rule (ascending from the root nearest
0), each value the nearest double in shortest round-trip form.
Needs python3-mpmath.
Usage: tools/legendre_large_orders.py > tests/data/legendre_large_orders.txt
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 32

ORDERS = [1000, 4096, 100000, 1000000]


def value_and_derivative(n, x):
    p0, p1 = mpf(1), x
    for k in range(2, n + 1):
        p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
    return p1, n * (x * p1 - p0) / (x * x - 1)


def sample(n):
    half = n // 2
    js = set(range(1, 7)) | set(range(half - 3, half + 1))
    js |= {max(1, half * k // 8) for k in range(1, 8)}
    return sorted(js)


def main():
    print("# n index node weight")
    for n in ORDERS:
        half = n // 2
        for j in sample(n):
            x = mpmath.cos(mpmath.pi * (j - mpf(0.25)) / (n + mpf(0.5)))
            for _ in range(50):
                p, dp = value_and_derivative(n, x)
                dx = p / dp
                x -= dx
                if abs(dx) < mpf(10) ** -28 * max(abs(x), mpf(10) ** -6):
                    break
            else:
                raise RuntimeError("no convergence at n=%d j=%d" % (n, j))
            p, dp = value_and_derivative(n, x)
            w = 2 / ((1 - x * x) * dp * dp)
            print(n, half - j, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
