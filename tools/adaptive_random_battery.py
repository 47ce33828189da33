#!/usr/bin/env python3
"""Random battery of the adaptive integrator: peaks, steps, algebraic and
logarithmic singularities at random places on [0, 1].

Draws 250 cases of each of four kinds from a fixed seed and computes their
integrals over [0, 1] with mpmath at 40 digits from closed forms in the
exact double parameters:
  peak   normal density, centre c, width s:  (erf((1 - c)/(s sqrt 2)) + erf(c/(s sqrt 2)))/2
  step   0 below c, e^x from c on:           e - e^c
  power  |x - c|^p:                          (c^(p+1) + (1 - c)^(p+1))/(p + 1)
  log    log|x - c|:                         c log c + (1 - c) log(1 - c) - 1
Each closed form is checked against tanh-sinh quadrature split at c (in
v = |x - c|^(1/10) for the singular kinds) to 1e-25, which catches a wrong formula.
Writes bench/integration_random_battery.hh; the benchmark integrates each
case with and without the break point c.
Needs python3-mpmath (/usr/bin/python3); takes about half a minute.
"""
import os
import random
import mpmath as mp

mp.mp.dps = 40
rng = random.Random(20270104)
KINDS = ["peak", "step", "power", "log"]


def f(kind, c, p, x):
    if kind == "peak":
        z = (x - c) / p
        return mp.exp(-z * z / 2) / (p * mp.sqrt(2 * mp.pi))
    if kind == "step":
        return mp.exp(x) if x >= c else mp.mpf(0)
    if kind == "power":
        return abs(x - c) ** p
    return mp.log(abs(x - c))


def closed(kind, c, p):
    if kind == "peak":
        r = p * mp.sqrt(2)
        return (mp.erf((1 - c) / r) + mp.erf(c / r)) / 2
    if kind == "step":
        return mp.e - mp.exp(c)
    if kind == "power":
        return (c ** (p + 1) + (1 - c) ** (p + 1)) / (p + 1)
    return c * mp.log(c) + (1 - c) * mp.log(1 - c) - 1


cases = []
for kind in KINDS:
    for _ in range(250):
        c = rng.uniform(0.02, 0.98)
        if kind == "peak":
            p = 10.0 ** rng.uniform(-4.0, -1.5)
        elif kind == "power":
            p = rng.uniform(-0.9, 1.5)
        else:
            p = 0.0
        cm, pm = mp.mpf(c), mp.mpf(p)
        ref = closed(kind, cm, pm)
        if kind in ("power", "log"):
            # In u = |x - c| = v^10, bounded in v, so no digit is lost near c.
            g = (lambda u: u**pm) if kind == "power" else mp.log
            h = lambda v: g(v**10) * 10 * v**9
            check = mp.quad(h, [0, mp.root(cm, 10)]) + mp.quad(h, [0, mp.root(1 - cm, 10)])
        else:
            pts = [0, cm, 1]
            if kind == "peak":  # resolve the peak
                pts = sorted(set([0, 1] + [cm + k * pm for k in range(-40, 41)
                                           if 0 < cm + k * pm < 1]))
            check = mp.quad(lambda x: f(kind, cm, pm, x), pts)
        assert abs(check - ref) <= 1e-25 * max(1, abs(ref)), (kind, c, p, ref, check)
        cases.append((kind, c, p, ref))

out = os.path.join(os.path.dirname(__file__), "..", "bench", "integration_random_battery.hh")
with open(out, "w") as h:
    h.write("// Random battery of the adaptive integrator: kind, place c, parameter p and\n")
    h.write("// the integral over [0, 1], from tools/adaptive_random_battery.py (mpmath,\n")
    h.write("// 40 digits, closed forms). Do not edit.\n")
    h.write("#ifndef KxIntegrationRandomBattery_hh\n#define KxIntegrationRandomBattery_hh\n\n")
    h.write("enum class KxRandomKind { Peak, Step, Power, Log };\n\n")
    h.write("struct KxRandomCase {\n  KxRandomKind kind;\n  double c;\n  double p;\n"
            "  double value;\n};\n\n")
    h.write("const KxRandomCase kRandomCases[] = {\n")
    for kind, c, p, ref in cases:
        h.write("    {KxRandomKind::%s, %r, %r, %s},\n"
                % (kind.capitalize(), c, p, mp.nstr(ref, 25, min_fixed=-5, max_fixed=5)))
    h.write("};\n\n#endif\n")
print("wrote", len(cases), "cases to", os.path.normpath(out))
