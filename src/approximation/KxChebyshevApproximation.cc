#include "KxChebyshevApproximation.hh"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"

namespace {

const char* const kConstructor = "KxChebyshevApproximation::KxChebyshevApproximation()";

void Report(const char* origin, const char* message) {
  KxException(origin, "InvalidCall", KxExceptionSeverity(0), message);
}

std::unique_ptr<double[]> AllocateCoefficients(int n) {
  return n > 0 ? std::unique_ptr<double[]>(new double[n]) : std::unique_ptr<double[]>();
}

// der[0..n-1]: the derivative of the n-coefficient series cof on an interval of
// half-width half, by the downward recurrence c'_j = c'_(j+2) + 2 (j + 1) c_(j+1).
// A single coefficient (a constant) gives 0. Requires n >= 1.
void Differentiate(const double* cof, int n, double half, double* der) {
  if (n == 1) {
    der[0] = 0.0;
    return;
  }
  der[n - 1] = 0.0;
  der[n - 2] = (2.0 * n - 2.0) * cof[n - 1];
  for (int j = n - 3; j >= 0; --j) der[j] = (2.0 * j + 2.0) * cof[j + 1] + der[j + 2];
  const double r = 1.0 / half;
  for (int j = 0; j < n; ++j) der[j] = der[j] * r;
}

// integ[0..n-1]: the integral from a of the n-coefficient series cof, its T_n
// term dropped, C_j = half (c_(j-1) - c_(j+1)) / (2 j); the constant makes the
// written series vanish at y = -1. A single coefficient gives 0. Requires n >= 1.
void Integrate(const double* cof, int n, double half, double* integ) {
  if (n == 1) {
    integ[0] = 0.0;
    return;
  }
  const double con = 0.5 * half;
  double sum = 0.0;
  double sign = 1.0;
  for (int j = 1; j <= n - 2; ++j) {
    integ[j] = ((cof[j - 1] - cof[j + 1]) * con) / j;
    sum = sum + integ[j] * sign;
    sign = -sign;
  }
  integ[n - 1] = (con * cof[n - 2]) / (n - 1);
  // T_j(-1) = (-1)^j: sign is now (-1)^(n-2).
  integ[0] = 2.0 * (sign * integ[n - 1] + sum);
}

}  // namespace

KxChebyshevApproximation::KxChebyshevApproximation(Members, int n, double a, double b)
    : fNumber(std::max(n, 0)),
      fChebyshevCof(AllocateCoefficients(n)),
      fMidPoint((a + b) * 0.5),
      fHalfWidth((b - a) * 0.5) {}

KxChebyshevApproximation::KxChebyshevApproximation(KxCallable pFunction, int n, double a, double b)
    : KxChebyshevApproximation(Members(), n, a, b) {
  if (n < 1) Report(kConstructor, "Invalid arguments !");
  std::vector<double> v(fNumber);
  ComputeCoefficients(pFunction, v.data());
}

KxChebyshevApproximation::KxChebyshevApproximation(KxCallable pFunction, int n, int m, double a,
                                                   double b)
    : KxChebyshevApproximation(Members(), n, a, b) {
  if (n <= m || n < 1) Report(kConstructor, "Invalid arguments !");
  std::vector<double> v(fNumber);
  ComputeCoefficients(pFunction, v.data());
  // Each step needs two coefficients: with n <= m the steps stop after the
  // (n-1)-th, at one coefficient.
  for (int step = 1; step <= m && fNumber >= 2; ++step) {
    Differentiate(fChebyshevCof.get(), fNumber, fHalfWidth, v.data());
    fNumber = fNumber - 1;  // the highest derivative coefficient is 0
    std::copy(v.begin(), v.begin() + fNumber, fChebyshevCof.get());
  }
}

KxChebyshevApproximation::KxChebyshevApproximation(KxCallable pFunction, double a, double b, int n)
    : KxChebyshevApproximation(Members(), n, a, b) {
  if (n < 2) Report(kConstructor, "Invalid arguments !");
  std::vector<double> v(fNumber);
  ComputeCoefficients(pFunction, v.data());
  if (fNumber < 2) {
    fNumber = 0;
    return;
  }
  Integrate(fChebyshevCof.get(), fNumber, fHalfWidth, v.data());
  std::copy(v.begin(), v.end(), fChebyshevCof.get());
}

KxChebyshevApproximation::~KxChebyshevApproximation() = default;

KxChebyshevApproximation::KxChebyshevApproximation(KxChebyshevApproximation&& other) noexcept
    : fNumber(std::exchange(other.fNumber, 0)),
      fChebyshevCof(std::move(other.fChebyshevCof)),
      fMidPoint(other.fMidPoint),
      fHalfWidth(other.fHalfWidth) {}

KxChebyshevApproximation& KxChebyshevApproximation::operator=(
    KxChebyshevApproximation&& other) noexcept {
  if (this != &other) {
    fNumber = std::exchange(other.fNumber, 0);
    fChebyshevCof = std::move(other.fChebyshevCof);
    fMidPoint = other.fMidPoint;
    fHalfWidth = other.fHalfWidth;
  }
  return *this;
}

void KxChebyshevApproximation::ComputeCoefficients(const KxCallable& f, double* v) {
  const int n = fNumber;
  if (n < 1) return;
  const double pi = 3.141592653589793;
  const double fac = 2.0 / n;
  const double t = (0.5 * fac) * pi;
  f.Apply([&](auto g) {
    for (int k = 0; k < n; ++k) v[k] = g(std::cos((k + 0.5) * t) * fHalfWidth + fMidPoint);
  });
  // Row 0 has cos(0) = 1 exactly: the plain sum is the same to the last bit.
  double s0 = 0.0;
  for (int k = 0; k < n; ++k) s0 = s0 + v[k];
  fChebyshevCof[0] = s0 * fac;
  for (int j = 1; j < n; ++j) {
    const double u = j * t;
    double s = 0.0;
    for (int k = 0; k < n; ++k) s = s + std::cos((k + 0.5) * u) * v[k];
    fChebyshevCof[j] = s * fac;
  }
}

double KxChebyshevApproximation::GetChebyshevCof(int i) const {
  if (i < 0 || i >= fNumber) {
    Report("KxChebyshevApproximation::GetChebyshevCof()", "Argument out of range !");
    return 0.0;
  }
  return fChebyshevCof[i];
}

double KxChebyshevApproximation::ChebyshevEvaluation(double x) const {
  const double y0 = x - fMidPoint;
  const bool outside = (y0 + fHalfWidth) * (y0 - fHalfWidth) > 0.0;
  double value = 0.0;
  if (fNumber >= 1) {
    const double y = y0 / fHalfWidth;
    const double y2 = y + y;
    const double* cof = fChebyshevCof.get();
    double d = 0.0;
    double dd = 0.0;
    int j = fNumber - 1;
    // Two steps of d <- (y2 d - dd) + cof[j], dd <- d per turn, the roles of d
    // and dd swapped in between: the same operations, without the copies.
    for (; j >= 2; j -= 2) {
      dd = (y2 * d - dd) + cof[j];
      d = (y2 * dd - d) + cof[j - 1];
    }
    if (j == 1) {
      const double sv = d;
      d = (y2 * d - dd) + cof[1];
      dd = sv;
    }
    value = 0.5 * cof[0] + (y * d - dd);
  }
  // Reported after the sum, which the report cannot change: keeps the call off
  // the path of every evaluation inside the interval.
  if (outside) Report("KxChebyshevApproximation::ChebyshevEvaluation()", "Invalid argument !");
  return value;
}

void KxChebyshevApproximation::DerivativeChebyshevCof(double* der) const {
  if (fNumber < 2)
    Report("KxChebyshevApproximation::DerivativeChebyshevCof()", "Too few coefficients !");
  if (fNumber > 0) Differentiate(fChebyshevCof.get(), fNumber, fHalfWidth, der);
}

void KxChebyshevApproximation::IntegralChebyshevCof(double* integ) const {
  if (fNumber < 2)
    Report("KxChebyshevApproximation::IntegralChebyshevCof()", "Too few coefficients !");
  if (fNumber > 0) Integrate(fChebyshevCof.get(), fNumber, fHalfWidth, integ);
}
