/*
 * Holds what the quadrature rules share: the integrand, the node and weight arrays, their count
 * and the soundness flag. Derived classes call Allocate and then fill the arrays. Both move
 * operations rest on Swap, which therefore has to cover every data member.
 */
#include "KxVGaussianQuadrature.hh"

#include <cmath>
#include <utility>

namespace {
const double cof[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                       -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
}

KxVGaussianQuadrature::KxVGaussianQuadrature(KxCallable pFunction) noexcept
    : fFunction(std::move(pFunction)) {}

KxVGaussianQuadrature::~KxVGaussianQuadrature() = default;

KxVGaussianQuadrature::KxVGaussianQuadrature(KxVGaussianQuadrature&& other) noexcept
    : KxVGaussianQuadrature(KxCallable()) {
  Swap(other);
}

KxVGaussianQuadrature& KxVGaussianQuadrature::operator=(KxVGaussianQuadrature&& other) noexcept {
  // The old contents leave with `taken` at return; a self-move gets its own contents back.
  KxVGaussianQuadrature taken(std::move(other));
  Swap(taken);
  return *this;
}

void KxVGaussianQuadrature::Swap(KxVGaussianQuadrature& other) noexcept {
  std::swap(fFunction, other.fFunction);
  std::swap(fAbscissa, other.fAbscissa);
  std::swap(fWeight, other.fWeight);
  std::swap(fNumber, other.fNumber);
  std::swap(fSound, other.fSound);
}

// Drops any earlier arrays and leaves the new entries uninitialised, so the caller must write all
// n; n <= 0 leaves both arrays null.
void KxVGaussianQuadrature::Allocate(int n) {
  fNumber = n > 0 ? n : 0;
  fAbscissa.reset();
  fWeight.reset();
  if (fNumber == 0) return;
  fAbscissa.reset(new double[fNumber]);
  fWeight.reset(new double[fNumber]);
}

// Lanczos's approximation of ln Gamma(x) for x > 0: the divisors in the loop run from x to x + 5,
// so x = 0 would divide by zero.
double KxVGaussianQuadrature::GammaLogarithm(double x) const {
  double y = x - 1.0;
  double t = y + 5.5;
  t -= (y + 0.5) * std::log(t);
  double s = 1.000000000190015;
  for (int j = 0; j <= 5; ++j) {
    y += 1.0;
    s += cof[j] / y;
  }
  return std::log(2.5066282746310007 * s) - t;
}
