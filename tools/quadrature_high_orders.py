#!/usr/bin/env python3
"""Reference Gauss-Hermite and Gauss-Laguerre rules of high order at 40
digits, for tests/data/quadrature_high_orders.txt.

The 60-digit eigenvalue method of tools/quadrature_rules.py costs O(n^3) in
multiple precision and is too slow at these orders, so each root is found by
Newton iteration on the orthonormal recurrence in 40-digit arithmetic from a
WKB first guess, to |dx| < 1e-35, and its weight taken as the Christoffel
number 1 / sum_k p_k(x)^2 (a different formula from the library's, which uses
the derivative). Checked: every |p_n / p_n'| < 1e-35, nodes strictly ordered,
and the weights sum to the zeroth moment within 1e-30, which a missing or
repeated root would break. Output lines as in quadrature_rules.txt:
kind alpha beta n index node weight, in the library's storage order
(Hermite: non-negative half, descending; Laguerre: ascending), each value the
nearest double in shortest round-trip form (weights below the double range
print as 0.0 or as subnormals). Needs python3-mpmath.
Usage: tools/quadrature_high_orders.py > tests/data/quadrature_high_orders.txt
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 40

CASES = [
    ("hermite", 0, 200),
    ("hermite", 0, 1000),
    ("laguerre", 0.5, 500),
    ("laguerre", 0.5, 1000),
]


def kepler(c):
    """u in (0, pi] with u - sin u = c."""
    u = mpmath.cbrt(6 * c)
    for _ in range(60):
        u = min(mpmath.pi, u - (u - mpmath.sin(u) - c) / (1 - mpmath.cos(u)))
    return u


def hermite(n, x):
    """p_n, p_n' and sum_{k<n} p_k^2 of the orthonormal Hermite polynomials."""
    p0, p1 = mpf(0), mpmath.pi ** mpf(-0.25)
    s = mpf(0)
    for j in range(1, n + 1):
        s += p1 * p1
        p0, p1 = p1, mpmath.sqrt(mpf(2) / j) * x * p1 - mpmath.sqrt(mpf(j - 1) / j) * p0
    return p1, mpmath.sqrt(2 * n) * p0, s


def laguerre(n, a, x):
    """The same for the orthonormal Laguerre polynomials of x^a e^-x."""
    q0, q1 = mpf(0), 1 / mpmath.sqrt(mpmath.gamma(a + 1))
    s = mpf(0)
    b = [mpmath.sqrt(k * (k + a)) for k in range(n + 1)]
    for k in range(n):
        s += q1 * q1
        q0, q1 = q1, ((2 * k + a + 1 - x) * q1 - b[k] * q0) / b[k + 1]
    return q1, (n * q1 - b[n] * q0) / x, s


def newton(f, x):
    for _ in range(100):
        p, dp, _ = f(x)
        dx = p / dp
        x -= dx
        if abs(dx) < mpf(10) ** -35:
            break
    p, dp, s = f(x)
    assert abs(p / dp) < mpf(10) ** -35
    return x, 1 / s


def hermite_rule(n):
    nu = mpf(2 * n + 1)
    rows = []
    for i in range(1, (n + 1) // 2 + 1):
        x = mpmath.sqrt(nu) * mpmath.cos(kepler(mpmath.pi * (4 * i - 1) / nu) / 2)
        rows.append(newton(lambda t: hermite(n, t), x))
    total = 2 * sum(w for _, w in rows) - (rows[-1][1] if n % 2 else 0)
    assert abs(total / mpmath.sqrt(mpmath.pi) - 1) < mpf(10) ** -30
    assert all(rows[i][0] > rows[i + 1][0] for i in range(len(rows) - 1))
    return rows


def laguerre_rule(a, n):
    a = mpf(a)
    nu = 4 * n + 2 * a + 2
    rows = []
    for i in range(1, n + 1):
        u = kepler(mpmath.pi * (4 * i - 1) / nu)
        x = nu * mpmath.cos(u / 2) ** 2
        rows.append(newton(lambda t: laguerre(n, a, t), x))
    rows.reverse()
    assert abs(sum(w for _, w in rows) / mpmath.gamma(a + 1) - 1) < mpf(10) ** -30
    assert all(rows[i][0] < rows[i + 1][0] for i in range(len(rows) - 1))
    return rows


def main():
    print("# kind alpha beta n index node weight")
    for kind, a, n in CASES:
        rows = hermite_rule(n) if kind == "hermite" else laguerre_rule(a, n)
        for i, (x, w) in enumerate(rows):
            print(kind, repr(float(a)), repr(0.0), n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
