#!/usr/bin/env python3
"""Reference values of the adaptive-integration battery, to 25 digits.

Each integrand is integrated with mpmath at 40 digits by tanh-sinh, split at
its kinks, steps and singularities (finite ranges also into 32 equal parts per
piece, for the oscillatory ones). Where a closed form is known it is the
reference, and tanh-sinh must meet it to 1e-15 (to 1e-3 for x^-0.9 log(1/x),
whose endpoint defeats it): that catches a wrong formula. Where none is known
the tanh-sinh value is the reference, and Gauss-Legendre on the same pieces
must agree with it to 1e-22. Writes bench/integration_battery.hh: {name,
reference} pairs that the battery in bench/integration_adaptive.cc looks up by
name. Needs python3-mpmath; takes about a minute.
"""
import os
import mpmath as mp

mp.mp.dps = 40
pi, e, inf = mp.pi, mp.e, mp.inf
sech = mp.sech

# name: (integrand, a, b, points where it is not smooth, closed form or None)
B = {}
# The 25 integrands of the doubly adaptive battery.
B["exp"] = (lambda x: mp.exp(x), 0, 1, [], e - 1)
B["step0.3"] = (lambda x: 1 if x >= 0.3 else 0, 0, 1, [mp.mpf(0.3)], 1 - mp.mpf(0.3))
B["sqrt"] = (lambda x: mp.sqrt(x), 0, 1, [], mp.mpf(2) / 3)
B["cosh-cos"] = (lambda x: mp.mpf(23) / 25 * mp.cosh(x) - mp.cos(x), -1, 1, [],
                 mp.mpf(46) / 25 * mp.sinh(1) - 2 * mp.sin(1))
B["quartic"] = (lambda x: 1 / (x**4 + x**2 + mp.mpf(0.9)), -1, 1, [], None)
B["x^1.5"] = (lambda x: mp.sqrt(x**3), 0, 1, [], mp.mpf(2) / 5)
B["x^-0.5"] = (lambda x: 1 / mp.sqrt(x), 0, 1, [], mp.mpf(2))
B["1/(1+x^4)"] = (lambda x: 1 / (1 + x**4), 0, 1, [], None)
B["2/(2+sin)"] = (lambda x: 2 / (2 + mp.sin(10 * pi * x)), 0, 1, [], 2 / mp.sqrt(3))
B["1/(1+x)"] = (lambda x: 1 / (1 + x), 0, 1, [], mp.log(2))
B["1/(1+e^x)"] = (lambda x: 1 / (1 + mp.exp(x)), 0, 1, [], 1 + mp.log(2) - mp.log(1 + e))
B["x/(e^x-1)"] = (lambda x: x / mp.expm1(x), 0, 1, [], None)
B["sin100"] = (lambda x: mp.sin(100 * pi * x) / (pi * x), mp.mpf(0.1), 1, [], None)
B["gauss50"] = (lambda x: mp.sqrt(50) * mp.exp(-50 * pi * x * x), 0, 10, [], None)
B["25e^-25x"] = (lambda x: 25 * mp.exp(-25 * x), 0, 10, [], 1 - mp.exp(-250))
B["lorentz50"] = (lambda x: 50 / (pi * (2500 * x * x + 1)), 0, 10, [], mp.atan(500) / pi)
B["sinc^2"] = (lambda x: 50 * (mp.sin(50 * pi * x) / (50 * pi * x))**2, mp.mpf(0.01), 1, [], None)
B["cos(trig)"] = (lambda x: mp.cos(mp.cos(x) + 3 * mp.sin(x) + 2 * mp.cos(2 * x) + 3 * mp.sin(2 * x)
                                  + 3 * mp.cos(3 * x)), 0, pi, [], None)
B["log"] = (lambda x: mp.log(x), 0, 1, [], mp.mpf(-1))
B["1/(x^2+1.005)"] = (lambda x: 1 / (x * x + mp.mpf(1.005)), -1, 1, [],
                      2 / mp.sqrt(mp.mpf(1.005)) * mp.atan(1 / mp.sqrt(mp.mpf(1.005))))
B["sech peaks"] = (lambda x: sech(10 * (x - mp.mpf(0.2)))**2 + sech(100 * (x - mp.mpf(0.4)))**4
                   + sech(1000 * (x - mp.mpf(0.6)))**6, 0, 1,
                   [mp.mpf(0.2), mp.mpf(0.4), mp.mpf(0.6)], None)
B["kink"] = (lambda x: abs(x - 1 / pi), -1, 1, [1 / pi], ((1 + 1 / pi)**2 + (1 - 1 / pi)**2) / 2)
B["jump e^x"] = (lambda x: 0 if x < mp.mpf(float(1 / e)) else mp.exp(x), 0, 1,
                 [mp.mpf(float(1 / e))], e - mp.exp(mp.mpf(float(1 / e))))
B["gauss200"] = (lambda x: mp.exp(-200 * (x - mp.mpf(0.4))**2), 0, 1, [mp.mpf(0.4)], None)
B["lorentz230"] = (lambda x: 1 / (1 + (230 * x - 30)**2), 0, 1, [mp.mpf(30) / 230],
                   (mp.atan(200) + mp.atan(30)) / 230)
# The QUADPACK families.
for al in ("-0.9", "-0.5", "0.5", "2"):
    a = mp.mpf(al)
    B["x^%s log(1/x)" % al] = (lambda x, a=a: x**a * mp.log(1 / x), 0, 1, [], 1 / (a + 1)**2)
for al in (0, 2, 5):
    B["peak 4^-%d" % al] = (lambda x, al=al: mp.mpf(4)**-al / ((x - pi / 4)**2 + mp.mpf(16)**-al),
                            0, 1, [pi / 4],
                            mp.atan((1 - pi / 4) * 4**al) + mp.atan(pi / 4 * 4**al))
for al in (0, 3, 6):
    B["cos(2^%d sin x)" % al] = (lambda x, al=al: mp.cos(2**al * mp.sin(x)), 0, pi, [pi / 2],
                                 pi * mp.besselj(0, 2**al))
B["abs(x-1/3)^-0.5"] = (lambda x: 1 / mp.sqrt(abs(x - mp.mpf(1) / 3)), 0, 1, [mp.mpf(1) / 3],
                     2 * (mp.sqrt(mp.mpf(2) / 3) + mp.sqrt(mp.mpf(1) / 3)))
# Infinite ranges.
B["e^-x [0,inf)"] = (lambda x: mp.exp(-x), 0, inf, [], mp.mpf(1))
B["log/(1+100x^2) [0,inf)"] = (lambda x: mp.log(x) / (1 + 100 * x * x), 0, inf, [mp.mpf(0.1)],
                               -pi * mp.log(10) / 20)
B["1/(sqrt x (1+x)) [0,inf)"] = (lambda x: 1 / (mp.sqrt(x) * (1 + x)), 0, inf, [1], pi)
B["e^-x^2 (-inf,inf)"] = (lambda x: mp.exp(-x * x), -inf, inf, [0], mp.sqrt(pi))
B["1/(1+x^2) (-inf,inf)"] = (lambda x: 1 / (1 + x * x), -inf, inf, [0], pi)
B["1/x^2 [1,inf)"] = (lambda x: 1 / (x * x), 1, inf, [], mp.mpf(1))
B["e^x (-inf,0]"] = (lambda x: mp.exp(x), -inf, 0, [], mp.mpf(1))
B["x^2 e^-x [0,inf)"] = (lambda x: x * x * mp.exp(-x), 0, inf, [], mp.mpf(2))
B["e^-x cos x [0,inf)"] = (lambda x: mp.exp(-x) * mp.cos(x), 0, inf, [], mp.mpf(1) / 2)


def quad(f, a, b, pts, method):
    nodes = [a] + sorted(p for p in pts) + [b]
    # Oscillatory integrands: split finite ranges finely as well.
    if a != -inf and b != inf:
        fine = []
        for lo, hi in zip(nodes[:-1], nodes[1:]):
            fine += [lo + (hi - lo) * k / 32 for k in range(32)]
        nodes = fine + [b]
    return mp.quad(f, nodes, method=method, maxdegree=10)


rows = []
for name, (f, a, b, pts, exact) in B.items():
    q1 = quad(f, a, b, pts, "tanh-sinh")
    q2 = quad(f, a, b, pts, "gauss-legendre") if a != -inf and b != inf else q1
    ref = exact if exact is not None else q1
    # tanh-sinh must meet every closed form to 1e-15 (it catches typos; the strong
    # endpoint singularities keep it from doing better); without a closed form,
    # Gauss-Legendre must agree to 1e-22.
    check = mp.mpf(10)**(-3 if name.startswith("x^-0.9") else -15)
    if abs(q1 - ref) > check * abs(ref) or (
            exact is None and abs(q2 - ref) > mp.mpf(10)**-22 * abs(ref)):
        raise SystemExit("%s: %s %s %s" % (name, ref, q1, q2))
    rows.append((name, ref))

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench",
                   "integration_battery.hh")
with open(out, "w") as fh:
    fh.write("// Reference values of the adaptive-integration battery, from\n")
    fh.write("// tools/adaptive_battery.py (mpmath, 40 digits). Do not edit.\n")
    fh.write("#ifndef KxIntegrationBattery_hh\n#define KxIntegrationBattery_hh\n\n")
    fh.write("struct KxBatteryReference {\n  const char* name;\n  double value;\n};\n\n")
    fh.write("const KxBatteryReference kBatteryReferences[] = {\n")
    for name, ref in rows:
        fh.write('    {"%s", %s},\n' % (name, mp.nstr(ref, 25, strip_zeros=False)))
    fh.write("};\n\n#endif\n")
print("%d references written to %s" % (len(rows), out))
