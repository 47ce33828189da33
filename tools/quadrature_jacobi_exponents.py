#!/usr/bin/env python3
"""High-precision Gauss-Jacobi rules with large or very unequal exponents,
for tests/data/quadrature_jacobi_exponents.txt.

Same method as tools/quadrature_rules.py (60-digit Golub-Welsch, each node
checked against the Jacobi polynomial, weights against the zeroth moment);
only the cases differ. Output lines as there: kind alpha beta n index node
weight, nodes descending, each value the nearest double in shortest
round-trip form. Needs python3-mpmath.
Usage: tools/quadrature_jacobi_exponents.py > tests/data/quadrature_jacobi_exponents.txt
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quadrature_rules  # noqa: E402

CASES = [
    ("jacobi", 20, 10, 33),
    ("jacobi", 15.5, 3.25, 60),
    ("jacobi", 300, 300, 40),
    ("jacobi", 800, 20, 30),
    ("jacobi", 0.5, 900, 30),
    ("jacobi", 60, -0.7, 40),
    ("jacobi", 1000, 1000, 20),
    ("jacobi", -0.9, 700, 25),
    ("jacobi", 999, -0.99, 12),
]


def main():
    print("# kind alpha beta n index node weight")
    for kind, a, b, n in CASES:
        for i, (x, w) in enumerate(quadrature_rules.rule(kind, a, b, n)):
            print(kind, repr(float(a)), repr(float(b)), n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
