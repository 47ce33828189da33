#!/usr/bin/env python3
"""Reference values of the weighted integrals (oscillatory, Fourier, Cauchy,
algebraic-logarithmic) tested in tests/integration_weighted.cc, with mpmath
at 40 digits. Writes tests/data/weighted_reference.txt: one line per case,
`form name value`."""
import os
import mpmath as mp

mp.mp.dps = 40
pi = mp.pi


def osc(f, a, b, w, sine):
    # Split at the zeros of the trigonometric factor so each piece is smooth.
    n = int(mp.ceil((b - a) * w / pi)) + 1
    pts = [a + (b - a) * mp.mpf(i) / n for i in range(n + 1)]
    trig = mp.sin if sine else mp.cos
    return mp.quad(lambda x: f(x) * trig(w * x), pts)


def cauchy(f, a, b, c):
    # PV = int (f(x) - f(c)) / (x - c) + f(c) log((b - c)/(c - a)).
    fc = f(c)
    g = lambda x: (f(x) - fc) / (x - c) if x != c else mp.diff(f, c)
    return mp.quad(g, [a, c, b]) + fc * mp.log((b - c) / (c - a))


def alglog(f, a, b, al, be, mu, nu):
    # x = a + u^(1/(1+al)) on the left half and x = b - u^(1/(1+be)) on the
    # right take the power off each end: (x - a)^al dx = du/(1+al).
    m = (a + b) / 2
    pa, pb = 1 / (1 + al), 1 / (1 + be)

    def lft(u):
        if u == 0:
            return 0
        x = a + u ** pa
        v = pa * (b - x) ** be * f(x)
        return v * (pa * mp.log(u)) ** mu * mp.log(b - x) ** nu

    def rgt(u):
        if u == 0:
            return 0
        x = b - u ** pb
        v = pb * (x - a) ** al * f(x)
        return v * mp.log(x - a) ** mu * (pb * mp.log(u)) ** nu

    return mp.quad(lft, [0, (m - a) ** (1 + al)]) + mp.quad(rgt, [0, (b - m) ** (1 + be)])


rows = []
# Oscillatory over [a, b].
rows.append(("osc", "log x sin(10 pi x)", osc(mp.log, 0, 1, 10 * pi, True)))
for w in [10, 100, 1000, 10 ** 4, 10 ** 5, 10 ** 6]:
    rows.append(("osc", "log x cos(%gx)" % w, -mp.si(w) / w))  # closed form
rows.append(("osc", "e^-x cos(50x) [0,2]", osc(lambda x: mp.exp(-x), 0, 2, 50, False)))
rows.append(("osc", "x^2 sin(200x) [-1,3]", osc(lambda x: x * x, -1, 3, 200, True)))
rows.append(("osc", "1/(1+x^2) cos(3x) [0,1]", osc(lambda x: 1 / (1 + x * x), 0, 1, 3, False)))
rows.append(("osc", "sqrt x sin(1000x) [0,1]", osc(mp.sqrt, 0, 1, 1000, True)))
# Fourier over [a, inf): closed forms.
rows.append(("fourier", "e^-x cos 2x", mp.mpf(1) / 5))
rows.append(("fourier", "sin x / x", pi / 2))
rows.append(("fourier", "cos x/(1+x^2)", pi / (2 * mp.e)))
rows.append(("fourier", "x^-1/2 cos x", mp.sqrt(pi / 2)))
rows.append(("fourier", "e^-x sin(10x) [1,inf)",
             mp.quad(lambda x: mp.exp(-x) * mp.sin(10 * x), [1, mp.inf])))
rows.append(("fourier", "cos(pi x/2)/(1+x)^2 [0,inf)",
             mp.quadosc(lambda x: mp.cos(pi * x / 2) / (1 + x) ** 2, [0, mp.inf], omega=pi / 2)))
# Cauchy principal values.
rows.append(("cauchy", "1/(5x^3+6) c=0 [-1,5]", mp.log(mp.mpf(125) / 631) / 18))
rows.append(("cauchy", "e^x c=0.5 [0,1]", mp.exp(0.5) * (mp.ei(0.5) - mp.ei(-0.5))))
rows.append(("cauchy", "peak c=0.5 [0,1]",
             cauchy(lambda x: 1 / ((x - mp.mpf(0.6)) ** 2 + mp.mpf(1e-3)), 0, 1, mp.mpf(0.5))))
rows.append(("cauchy", "cos x c=0.001 [0,1]", cauchy(mp.cos, 0, 1, mp.mpf(0.001))))
for c in ["1e-12", "1e-30"]:  # a pole far closer to an end than eps times the range
    cc = mp.mpf(float(c))
    rows.append(("cauchy", "e^x c=%s [0,1]" % c, mp.exp(cc) * (mp.ei(1 - cc) - mp.ei(-cc))))
rows.append(("cauchy", "x^2 c=2.9999 [1,3]", cauchy(lambda x: x * x, 1, 3, mp.mpf(2.9999))))
# Algebraic-logarithmic end weights.
fs = {"1/(1+x)": lambda x: 1 / (1 + x), "cos 3x": lambda x: mp.cos(3 * x)}
for fname, f in fs.items():
    for al, be in [(-0.9, -0.9), (-0.5, 0), (0, 5), (1.5, -0.5), (5, 5)]:
        for mu, nu in [(0, 0), (1, 0), (0, 1), (1, 1)]:
            name = "%s %g %g %d %d" % (fname, al, be, mu, nu)
            rows.append(("alglog", name, alglog(f, mp.mpf(0), mp.mpf(1), mp.mpf(al), mp.mpf(be), mu, nu)))
rows.append(("alglog", "1/(1+x) on [1,3] -0.5 -0.5 1 1",
             alglog(lambda x: 1 / (1 + x), mp.mpf(1), mp.mpf(3), mp.mpf(-0.5), mp.mpf(-0.5), 1, 1)))

out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "weighted_reference.txt")
with open(out, "w") as fh:
    fh.write("# form | name | value (tools/weighted_reference.py, mpmath 40 digits)\n")
    for form, name, v in rows:
        fh.write("%s|%s|%s\n" % (form, name, mp.nstr(v, 25)))
print(len(rows), "rows")
