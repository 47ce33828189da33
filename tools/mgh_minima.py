#!/usr/bin/env python3
"""Nonzero minimum values of the Moré–Garbow–Hillstrom problems in
bench/minimiser_battery.hh, to 40 digits with mpmath: Newton's method on the
gradient (derivatives by mpmath.diff) from an approximate minimiser, then the
value there. Bard's local minimum lies at infinity (x2, x3 -> -inf), where
f -> sum (y_i - mean y)^2, taken in closed form. Prints the values to 16
significant digits, as kept in the battery.

    python3 tools/mgh_minima.py
"""
import mpmath as mp

mp.mp.dps = 40


def sq(v):
    return v * v


def freudenstein_roth(x):
    return sq(-13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1]) + \
        sq(-29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1])


def jennrich_sampson(x):
    return sum(sq(2 + 2 * i - (mp.exp(i * x[0]) + mp.exp(i * x[1]))) for i in range(1, 11))


BARD_Y = ['0.14', '0.18', '0.22', '0.25', '0.29', '0.32', '0.35', '0.39',
          '0.37', '0.58', '0.73', '0.96', '1.34', '2.10', '4.39']


def bard(x):
    s = 0
    for i in range(1, 16):
        u, v = mp.mpf(i), mp.mpf(16 - i)
        w = min(u, v)
        s += sq(mp.mpf(BARD_Y[i - 1]) - (x[0] + u / (v * x[1] + w * x[2])))
    return s


GAUSS_Y = ['0.0009', '0.0044', '0.0175', '0.0540', '0.1295', '0.2420', '0.3521', '0.3989',
           '0.3521', '0.2420', '0.1295', '0.0540', '0.0175', '0.0044', '0.0009']


def gaussian(x):
    return sum(sq(x[0] * mp.exp(-x[1] * sq(mp.mpf(8 - i) / 2 - x[2]) / 2) - mp.mpf(GAUSS_Y[i - 1]))
               for i in range(1, 16))


MEYER_Y = [34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
           8261, 7030, 6005, 5147, 4427, 3820, 3307, 2872]


def meyer(x):
    return sum(sq(x[0] * mp.exp(x[1] / (45 + 5 * i + x[2])) - MEYER_Y[i - 1]) for i in range(1, 17))


KO_Y = ['0.1957', '0.1947', '0.1735', '0.1600', '0.0844', '0.0627',
        '0.0456', '0.0342', '0.0323', '0.0235', '0.0246']
KO_U = ['4', '2', '1', '0.5', '0.25', '0.167', '0.125', '0.1', '0.0833', '0.0714', '0.0625']


def kowalik_osborne(x):
    s = 0
    for yy, uu in zip(KO_Y, KO_U):
        y, u = mp.mpf(yy), mp.mpf(uu)
        s += sq(y - x[0] * (u * u + u * x[1]) / (u * u + u * x[2] + x[3]))
    return s


def brown_dennis(x):
    s = 0
    for i in range(1, 21):
        t = mp.mpf(i) / 5
        s += sq(sq(x[0] + t * x[1] - mp.exp(t)) + sq(x[2] + x[3] * mp.sin(t) - mp.cos(t)))
    return s


def biggs_exp6(x):
    s = 0
    for i in range(1, 14):
        t = mp.mpf(i) / 10
        y = mp.exp(-t) - 5 * mp.exp(-10 * t) + 3 * mp.exp(-4 * t)
        s += sq(x[2] * mp.exp(-t * x[0]) - x[3] * mp.exp(-t * x[1]) + x[5] * mp.exp(-t * x[4]) - y)
    return s


def biggs_reduced(x):
    # Biggs EXP6 on its local manifold x5 = x1, x6 = x3 (the two terms of rate
    # x1 merge into one of amplitude a = x3 + x6), where the full Hessian is
    # singular: f(x1, x2, a, x4) = sum (a e^(-t x1) - x4 e^(-t x2) - y)^2.
    s = 0
    for i in range(1, 14):
        t = mp.mpf(i) / 10
        y = mp.exp(-t) - 5 * mp.exp(-10 * t) + 3 * mp.exp(-4 * t)
        s += sq(x[2] * mp.exp(-t * x[0]) - x[3] * mp.exp(-t * x[1]) - y)
    return s


def watson(x):
    n = len(x)
    s = 0
    for i in range(1, 30):
        t = mp.mpf(i) / 29
        s1 = sum(j * x[j] * t ** (j - 1) for j in range(1, n))
        s2 = sum(x[j] * t ** j for j in range(n))
        s += sq(s1 - s2 * s2 - 1)
    return s + sq(x[0]) + sq(x[1] - x[0] * x[0] - 1)


def newton(f, x0, steps=40):
    x = [mp.mpf(v) for v in x0]
    n = len(x)

    def g(*a):
        return f(list(a))

    for _ in range(steps):
        grad = mp.matrix([mp.diff(g, x, tuple(1 if k == j else 0 for k in range(n))) for j in range(n)])
        hess = mp.matrix(n, n)
        for j in range(n):
            for k in range(j, n):
                order = [0] * n
                order[j] += 1
                order[k] += 1
                hess[j, k] = hess[k, j] = mp.diff(g, x, tuple(order))
        dx = mp.lu_solve(hess, grad)
        x = [x[j] - dx[j] for j in range(n)]
        if mp.norm(dx) < mp.mpf(10) ** (-30):
            return x, f(x)
    raise RuntimeError("Newton did not converge")


# Approximate minimisers (from a tight Nelder–Mead run; Biggs' local one as
# the literature describes it, on the reduced model).
PROBLEMS = [
    ("Freudenstein-Roth (local)", freudenstein_roth, [11.4128, -0.896805]),
    ("Jennrich-Sampson", jennrich_sampson, [0.257825, 0.257825]),
    ("Bard", bard, [0.0824106, 1.13304, 2.34370]),
    ("Gaussian", gaussian, [0.398956, 1.00002, 0.0]),
    ("Meyer", meyer, [0.00560964, 6181.35, 345.224]),
    ("Kowalik-Osborne", kowalik_osborne, [0.192807, 0.191282, 0.123057, 0.136062]),
    ("Brown-Dennis", brown_dennis, [-11.5944, 13.2036, -0.403440, 0.236779]),
    ("Biggs EXP6 (local)", biggs_reduced, [1.71142, 17.6832, 2.32628, 5.18656]),
    ("Watson (n = 6)", watson, [-0.0157251, 1.01243, -0.232992, 1.26043, -1.51373, 0.992996]),
]

if __name__ == "__main__":
    for name, f, x0 in PROBLEMS:
        x, v = newton(f, x0)
        if f is biggs_reduced:
            x = [x[0], x[1], x[2] / 2, x[3], x[0], x[2] / 2]
            assert abs(biggs_exp6(x) - v) < mp.mpf(10) ** -35
        print(f"{name:28s} {mp.nstr(v, 16):>24s}   at {[mp.nstr(c, 10) for c in x]}")
    y = [mp.mpf(v) for v in BARD_Y]
    mean = sum(y) / len(y)
    print(f"{'Bard (local, at infinity)':28s} {mp.nstr(sum(sq(v - mean) for v in y), 16):>24s}")
