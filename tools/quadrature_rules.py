#!/usr/bin/env python3
"""High-precision nodes and weights of Gauss-Hermite, Gauss-Laguerre and
Gauss-Jacobi rules, for tests/data/quadrature_rules.txt.

Independent of the library's Newton iteration: nodes and weights come from
the eigen-decomposition of the symmetric tridiagonal Jacobi matrix of the
three-term recurrence (Golub-Welsch) at 60 digits. Every node is checked
against the polynomial itself (|p/p'| < 1e-40) and the weights against the
zeroth moment. Output lines: kind alpha beta n index node weight, nodes in
the order the library stores them (Hermite: non-negative half, descending;
Laguerre: ascending; Jacobi: descending), each value the nearest double in
shortest round-trip form. Needs python3-mpmath.
Usage: tools/quadrature_rules.py > tests/data/quadrature_rules.txt
"""
import mpmath
from mpmath import mpf

mpmath.mp.dps = 60

CASES = [
    ("hermite", 0, 0, 10),
    ("hermite", 0, 0, 11),
    ("hermite", 0, 0, 64),
    ("hermite", 0, 0, 150),
    ("laguerre", 0, 0, 10),
    ("laguerre", -0.5, 0, 25),
    ("laguerre", 2.5, 0, 40),
    ("laguerre", 10, 0, 100),
    ("jacobi", 1, 2, 4),
    ("jacobi", -0.5, 1.5, 20),
    ("jacobi", 2, -0.3, 50),
    ("jacobi", 0.5, 0.5, 100),
]


def recurrence(kind, a, b, n):
    """Diagonal, off-diagonal and zeroth moment of the orthonormal recurrence."""
    if kind == "hermite":
        diag = [mpf(0)] * n
        off = [mpmath.sqrt(mpf(k) / 2) for k in range(1, n)]
        mu0 = mpmath.sqrt(mpmath.pi)
    elif kind == "laguerre":
        diag = [2 * k + a + 1 for k in range(n)]
        off = [mpmath.sqrt(k * (k + a)) for k in range(1, n)]
        mu0 = mpmath.gamma(a + 1)
    else:
        s = a + b
        diag = []
        for k in range(n):
            if k == 0:
                diag.append((b - a) / (s + 2))
            else:
                diag.append((b * b - a * a) / ((2 * k + s) * (2 * k + s + 2)))
        off = []
        for k in range(1, n):
            t = 2 * k + s
            off.append(mpmath.sqrt(4 * k * (k + a) * (k + b) * (k + s) / (t * t * (t + 1) * (t - 1))))
        mu0 = 2 ** (s + 1) * mpmath.gamma(a + 1) * mpmath.gamma(b + 1) / mpmath.gamma(s + 2)
    return diag, off, mu0


def value_and_derivative(kind, a, b, n, x):
    if kind == "hermite":
        return mpmath.hermite(n, x), 2 * n * mpmath.hermite(n - 1, x)
    if kind == "laguerre":
        return mpmath.laguerre(n, a, x), -mpmath.laguerre(n - 1, a + 1, x)
    return mpmath.jacobi(n, a, b, x), (n + a + b + 1) / 2 * mpmath.jacobi(n - 1, a + 1, b + 1, x)


def rule(kind, a, b, n):
    a, b = mpf(a), mpf(b)
    diag, off, mu0 = recurrence(kind, a, b, n)
    m = mpmath.zeros(n, n)
    for k in range(n):
        m[k, k] = diag[k]
    for k in range(n - 1):
        m[k, k + 1] = m[k + 1, k] = off[k]
    e, q = mpmath.eigsy(m)
    pairs = [(e[k], mu0 * q[0, k] ** 2) for k in range(n)]
    assert abs(sum(w for _, w in pairs) / mu0 - 1) < mpf(10) ** -45
    for x, _ in pairs:
        p, dp = value_and_derivative(kind, a, b, n, x)
        assert abs(p / dp) < mpf(10) ** -40, (kind, n, x)
    if kind == "hermite":
        pairs = sorted([(x, w) for x, w in pairs if x > -mpf(10) ** -40], reverse=True)
        if n % 2 == 1:
            pairs[-1] = (mpf(0), pairs[-1][1])
    elif kind == "laguerre":
        pairs.sort()
    else:
        pairs.sort(reverse=True)
    return pairs


def main():
    print("# kind alpha beta n index node weight")
    for kind, a, b, n in CASES:
        for i, (x, w) in enumerate(rule(kind, a, b, n)):
            print(kind, repr(float(a)), repr(float(b)), n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
