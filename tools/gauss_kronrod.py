#!/usr/bin/env python3
"""Nodes and weights of the Gauss-Kronrod pairs 7/15, 10/21, 15/31, 20/41, 25/51
and 30/61 on [-1, 1].

For the n-point Gauss-Legendre rule the Kronrod extension adds the n + 1 zeros
of the Stieltjes polynomial E, the polynomial of degree n + 1 orthogonal to
P_n(x) x^k for k = 0..n. The 2n + 1 Kronrod weights make the rule exact for
every polynomial of degree <= 3n + 1; they are solved from the moment equations
sum_i w_i P_k(x_i) = int P_k for k = 0..2n. All in 120-digit arithmetic; the
script checks exactness up to degree 3n + 1 before printing.

Prints, for each pair, the non-negative Kronrod nodes in descending order (the
odd positions 1, 3, ... are the Gauss nodes, the last is 0), their Kronrod
weights and the Gauss weights, each the double nearest the exact value in its
shortest round-trip form. Used for the tables in src/integration/KxAdaptiveIntegration.cc.
Needs python3-mpmath.
"""
import mpmath

mpmath.mp.dps = 120


def legendre(k, x):
    p0, p1 = mpmath.mpf(1), x
    if k == 0:
        return p0
    for j in range(2, k + 1):
        p0, p1 = p1, ((2 * j - 1) * x * p1 - (j - 1) * p0) / j
    return p1


def legendre_coefficients(n):
    """Monomial coefficients of P_n, lowest power first."""
    p0, p1 = [mpmath.mpf(1)], [mpmath.mpf(0), mpmath.mpf(1)]
    if n == 0:
        return p0
    for j in range(2, n + 1):
        xp1 = [mpmath.mpf(0)] + p1
        q = [((2 * j - 1) * xp1[i] - (j - 1) * (p0[i] if i < len(p0) else 0)) / j
             for i in range(len(xp1))]
        p0, p1 = p1, q
    return p1


def moment(m):
    """Integral of x^m over [-1, 1]."""
    return mpmath.mpf(2) / (m + 1) if m % 2 == 0 else mpmath.mpf(0)


def gauss(n):
    nodes = []
    for j in range(1, n + 1):
        x = mpmath.cos(mpmath.pi * (j - mpmath.mpf(0.25)) / (n + mpmath.mpf(0.5)))
        for _ in range(200):  # Newton from the asymptotic guess
            dp = n * (x * legendre(n, x) - legendre(n - 1, x)) / (x * x - 1)
            dx = legendre(n, x) / dp
            x -= dx
            if abs(dx) < mpmath.mpf(10) ** -110:
                break
        nodes.append(x)
    weights = []
    for x in nodes:
        dp = n * (x * legendre(n, x) - legendre(n - 1, x)) / (x * x - 1)
        weights.append(2 / ((1 - x * x) * dp * dp))
    return nodes, weights


def stieltjes(n):
    """Monomial coefficients (lowest first) of the monic Stieltjes polynomial of degree n + 1."""
    pn = legendre_coefficients(n)

    def inner(j, k):  # int P_n x^j x^k
        return sum(c * moment(i + j + k) for i, c in enumerate(pn))

    free = [j for j in range(n + 1) if (n + 1 - j) % 2 == 0]  # parity of degree n + 1
    rows = [k for k in range(n + 1) if (k + n + 1 + n) % 2 == 0][: len(free)]
    A = mpmath.matrix(len(rows), len(free))
    r = mpmath.matrix(len(rows), 1)
    for a, k in enumerate(rows):
        for b, j in enumerate(free):
            A[a, b] = inner(j, k)
        r[a] = -inner(n + 1, k)
    c = mpmath.lu_solve(A, r)
    e = [mpmath.mpf(0)] * (n + 2)
    e[n + 1] = mpmath.mpf(1)
    for b, j in enumerate(free):
        e[j] = c[b]
    return e


def kronrod(n):
    gx, gw = gauss(n)
    e = stieltjes(n)
    ex = mpmath.polyroots(list(reversed(e)), maxsteps=500, extraprec=400)
    ex = [mpmath.re(z) for z in ex]
    for z in ex:
        assert abs(z) < 1
    nodes = sorted(gx + ex, reverse=True)
    m = len(nodes)
    A = mpmath.matrix(m, m)
    r = mpmath.matrix(m, 1)
    for k in range(m):
        for i, x in enumerate(nodes):
            A[k, i] = legendre(k, x)
        r[k] = 2 if k == 0 else 0
    w = mpmath.lu_solve(A, r)
    for deg in range(3 * n + 2):
        s = sum(w[i] * nodes[i] ** deg for i in range(m))
        assert abs(s - moment(deg)) < mpmath.mpf(10) ** -90, (n, deg)
    gauss_weight = {mpmath.nstr(x, 60): wt for x, wt in zip(gx, gw)}
    half = [i for i in range(m) if nodes[i] >= -mpmath.mpf(10) ** -100]
    out = []
    for i in half:
        x = nodes[i] if abs(nodes[i]) > mpmath.mpf(10) ** -100 else mpmath.mpf(0)
        key = mpmath.nstr(nodes[i], 60)
        out.append((x, w[i], gauss_weight.get(key)))
    return out


for n in (7, 10, 15, 20, 25, 30):
    rows = kronrod(n)
    print("// %d-point Gauss, %d-point Kronrod." % (n, 2 * n + 1))
    print("const double kXk%d[%d] = {" % (2 * n + 1, len(rows)))
    for x, _, _ in rows:
        print("    " + repr(float(x)) + ",")
    print("};")
    print("const double kWk%d[%d] = {" % (2 * n + 1, len(rows)))
    for _, w, _ in rows:
        print("    " + repr(float(w)) + ",")
    print("};")
    gw = [g for _, _, g in rows if g is not None]
    print("const double kWg%d[%d] = {" % (n, len(gw)))
    for g in gw:
        print("    " + repr(float(g)) + ",")
    print("};")
