#!/usr/bin/python3
"""Zeros of cubics and quartics with double coefficients and zeros spread
over six decades (1e-3 ... 1e3 in one polynomial), to 40 digits with mpmath,
rounded to double: the references of AnalyticalRoots.SpreadRootsToTheLastBits.
Run with /usr/bin/python3 (mpmath); prints the C++ table."""
import mpmath

mpmath.mp.dps = 60

CASES = [
    [1, 21.078947166742889, -0.1603229688354432, 0.00030478665908766794],
    [1, 43.987716643435938, 0.383025449066, 0.00083388192177580517],
    [1, -369.37979980924842, -1.522445607621524, -0.0015686792686374828],
    [1, -34.764456173701234, -0.18848394090010664, -0.00025542455067807305],
    [1, 55.489860608238104, -0.21390926934703577, 0.00027106865006973167, -1.1320715516440384e-07],
    [1, 0.76930014407068037, -428.26629953493995, 3.2564076933338155, -0.0061901094632900644],
    [1, -728.44369377785642, -15541.47933889279, 52.675052525391962, -0.04462923462528854],
    [1, -139.62869759275537, -3.1174719923996315, -0.023016661291233861,
     -5.6248443951883286e-05],
]


def main():
    for c in CASES:
        exact = [mpmath.mpf(float(x)) for x in c]  # the doubles as written
        roots = mpmath.polyroots(exact, maxsteps=400, extraprec=400)
        parts = []
        for z in sorted(roots, key=lambda z: (float(mpmath.re(z)), float(mpmath.im(z)))):
            parts.append("{%r, %r}" % (float(mpmath.re(z)), float(mpmath.im(z))))
        print("    {{%s}, {%s}}," % (", ".join(repr(float(x)) for x in c), ", ".join(parts)))


if __name__ == "__main__":
    main()
