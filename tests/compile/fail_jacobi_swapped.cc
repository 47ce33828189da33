// Order given first: (f, 12, 0.5, -0.5) must not compile.
#include "KxGaussJacobiQ.hh"

int main() {
  KxGaussJacobiQ rule([](double x) { return x; }, 12, 0.5, -0.5);
  return rule.GetNumber();
}
