#!/usr/bin/env python3
"""Positive nodes and weights of every even Gauss-Legendre rule of orders 2
to 100 at 40 digits, for tests/data/legendre_all_orders.txt (the weight
accuracy at every order, not only at the tabled ones).

Same method as tools/legendre_reference.py: Newton iteration on P_n in
40-digit arithmetic, weights 2 / ((1 - x^2) P_n'(x)^2), checked by the weight
sum 2. Output lines: n index node weight (ascending in the node), each value
the nearest double in shortest round-trip form. Needs python3-mpmath.
Usage: tools/legendre_all_orders.py > tests/data/legendre_all_orders.txt
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import legendre_reference  # noqa: E402


def main():
    print("# n index node weight")
    for n in range(2, 101, 2):
        for i, (x, w) in enumerate(legendre_reference.rule(n)):
            print(n, i, repr(float(x)), repr(float(w)))


if __name__ == "__main__":
    main()
