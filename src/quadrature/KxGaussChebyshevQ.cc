/*
 * Integrates f over [a, b] with a Gauss-Chebyshev rule whose nodes are computed once on [-1, 1]
 * and mapped linearly at each call.
 */
#include "KxGaussChebyshevQ.hh"

#include <cmath>
#include <utility>

KxGaussChebyshevQ::KxGaussChebyshevQ(KxCallable pFunction, int n)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  Allocate(n);
  const double pi = 3.141592653589793;
  const double step = pi / n;
  for (int i = 0; i < fNumber; ++i) {
    const double x = std::cos((i + 0.5) * step);
    fAbscissa[i] = x;
    // The root cancels the Chebyshev weight 1/sqrt(1 - x^2), so f goes in unweighted; for n = 2
    // both weights are pi/2 * 0.7071 = 1.1107.
    fWeight[i] = step * std::sqrt(1.0 - x * x);
  }
}

KxGaussChebyshevQ::~KxGaussChebyshevQ() = default;

double KxGaussChebyshevQ::Integral(double a, double b) const {
  const double half = (b - a) * 0.5;
  const double mid = (a + b) * 0.5;
  return fFunction.Apply([&](auto f) {
    double sum = 0.0;
    for (int i = 0; i < fNumber; ++i) sum += f(half * fAbscissa[i] + mid) * fWeight[i];
    return sum * half;
  });
}
