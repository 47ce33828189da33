#!/usr/bin/env python3
"""Reference figures of the convergence tester for a reproducible score stream.

Scores come from a 31-bit linear congruential generator, so the C++ test makes
exactly the same doubles: one event in four scores 0, the others
(s mod 100000) / 1000, and one in 997 of those is multiplied by 50. Every event
takes 0.75 s of CPU time. The figures are computed with 50 significant digits
from those doubles. Each tolerance is 8 N eps times the condition of the figure
(sum of the magnitudes of its terms over the magnitude of the result), a bound
on the error of the N-term recursive sums in double precision.

Writes tests/data/convergence_reference.txt: lines "name value tolerance".
"""
import os

from mpmath import mp, mpf, sqrt

mp.dps = 50
EVENTS = 20000
STEP = mpf("0.75")
EPS = mpf(2) ** -52


def scores():
    s = 12345
    out = []
    for _ in range(EVENTS):
        s = (s * 1103515245 + 12345) % 2**31
        if s % 4 == 0:
            out.append(0.0)
            continue
        x = (s % 100000) / 1000.0
        if s % 997 == 0:
            x = x * 50.0
        out.append(x)
    return out


def main():
    xs = scores()
    nz = [(e, mpf(x)) for e, x in enumerate(xs) if x != 0.0]
    n = mpf(EVENTS)
    k = mpf(len(nz))
    z = n - k
    S = sum(x for _, x in nz)
    T = n * STEP
    m = S / n
    Q = sum(x * x for _, x in nz)
    D2 = sum((x - m) ** 2 for _, x in nz) + z * m**2
    D3 = sum((x - m) ** 3 for _, x in nz) - z * m**3
    A3 = sum(abs(x - m) ** 3 for _, x in nz) + z * abs(m) ** 3
    D4 = sum((x - m) ** 4 for _, x in nz) + z * m**4
    eff = k / n
    var = D2 / (n - 1)
    r = sqrt(var) / m / sqrt(n)
    vov = D4 / D2**2 - 1 / n
    r2int = Q / S**2 - 1 / (n * eff)
    shift = D3 / (2 * var * n)
    L, e = max((x, -e) for e, x in nz)
    t = STEP
    ma = (S + L) / (n + 1)
    E2 = sum((x - ma) ** 2 for _, x in nz) + (L - ma) ** 2 + z * ma**2
    E3 = sum((x - ma) ** 3 for _, x in nz) + (L - ma) ** 3 - z * ma**3
    B3 = sum(abs(x - ma) ** 3 for _, x in nz) + abs(L - ma) ** 3 + z * abs(ma) ** 3
    E4 = sum((x - ma) ** 4 for _, x in nz) + (L - ma) ** 4 + z * ma**4
    avar = E2 / n
    avov = E4 / E2**2 - 1 / (n + 1)
    # A deviation sum of odd power also moves with the error of the mean.
    shift_cond = (A3 + 3 * D2 * abs(m)) / abs(D3)
    ashift_cond = (B3 + 3 * E2 * abs(ma)) / abs(E3)
    figures = [
        ("efficiency", eff, 1),
        ("mean", m, 1),
        ("variance", var, 1),
        ("sd", sqrt(var), 1),
        ("r", r, 1),
        ("r2eff", (1 - eff) / (eff * n), 1 / (1 - eff)),
        ("r2int", r2int, (Q / S**2 + 1 / (n * eff)) / abs(r2int)),
        ("shift", shift, shift_cond),
        ("vov", vov, (D4 / D2**2 + 1 / n) / abs(vov)),
        ("fom", 1 / r**2 / T, 1),
        ("largest", L, 0),
        ("largest_event", -e, 0),
        ("aff_mean", ma, 1),
        ("aff_variance", avar, 1),
        ("aff_sd", sqrt(avar), 1),
        ("aff_r", sqrt(avar) / ma / sqrt(n + 1), 1),
        ("aff_shift", E3 / (2 * avar * (n + 1)), ashift_cond),
        ("aff_vov", avov, (E4 / E2**2 + 1 / (n + 1)) / abs(avov)),
        ("aff_fom", 1 / r**2 / (t + T), 1),
    ]
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                        "convergence_reference.txt")
    with open(path, "w") as f:
        f.write(f"# made by tools/convergence_reference.py: {EVENTS} events\n")
        for name, value, cond in figures:
            tol = 8 * n * EPS * cond
            f.write(f"{name} {mp.nstr(value, 20)} {mp.nstr(tol, 3)}\n")


if __name__ == "__main__":
    main()
