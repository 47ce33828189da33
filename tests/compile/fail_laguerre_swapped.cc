// Order and exponent swapped: (f, 30, 0.5) must not compile.
#include "KxGaussLaguerreQ.hh"

double Integrand(double x) {
  return x;
}

int main() {
  KxGaussLaguerreQ rule(&Integrand, 30, 0.5);
  return rule.GetNumber();
}
