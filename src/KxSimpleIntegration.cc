/*
 * Integrates a stored function over [a, b], either by composite rules on n equal steps or by
 * adaptive bisection. The composite rules return 0 for n <= 0, and swapped limits make the step
 * negative and so flip the sign. AdaptGaussIntegration starts sum and count at 0 and passes them
 * by reference through AdaptGauss to AdaptGaussBounded, which compares two-point Gauss estimates
 * and adds each accepted piece to sum.
 */
#include "KxSimpleIntegration.hh"

#include <climits>
#include <cmath>

#include "KxException.hh"

namespace {

// 1/sqrt(3): the node of the two-point Gauss rule on [-1, 1].
constexpr double kNode = 0.5773502691896258;

}  // namespace

KxSimpleIntegration::KxSimpleIntegration(KxFunction pFunction)
    : fFunction(pFunction), fTolerance(0.0001) {}

KxSimpleIntegration::KxSimpleIntegration(KxFunction pFunction, double tolerance)
    : fFunction(pFunction), fTolerance(tolerance) {}

KxSimpleIntegration::~KxSimpleIntegration() = default;

double KxSimpleIntegration::Trapezoidal(double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  const double fa = fFunction(a);
  const double fb = fFunction(b);
  // The ends carry half weight, the n - 1 inner points full weight: x*x on [0, 2] with n = 2 has h
  // = 1 and gives 2 + 1 = 3.
  double sum = (fb + fa) * 0.5;
  double x = a;
  for (int i = 1; i < n; ++i) {
    x = x + h;
    sum = fFunction(x) + sum;
  }
  return sum * h;
}

double KxSimpleIntegration::MidPoint(double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  double x = a + h * 0.5;
  double sum = fFunction(x);
  for (int i = 1; i < n; ++i) {
    x = x + h;
    sum = fFunction(x) + sum;
  }
  return sum * h;
}

double KxSimpleIntegration::Simpson(double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  double xm = 0.5 * h + a;
  const double fa = fFunction(a);
  const double fb = fFunction(b);
  double ends = 0.5 * (fb + fa);
  double mids = fFunction(xm);
  double x = a;
  for (int i = 1; i < n; ++i) {
    x = x + h;
    xm = xm + h;
    ends += fFunction(x);
    mids += fFunction(xm);
  }
  // (h/6)(f(a) + 4 sum f(xm) + 2 sum f(x) + f(b)) with ends holding half the outer sum.
  return (mids + mids + ends) * h / 3.0;
}

double KxSimpleIntegration::Gauss(double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double nn = double(n);
  const double hh = (b - a) / (nn + nn);
  const double d = hh * kNode;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // Computed from i rather than by repeated addition, so rounding does not build up; on [0, 4]
    // with n = 2, hh is 1 and the centres are 1 and 3.
    const double c = a + (2.0 * i + 1.0) * hh;
    const double fp = fFunction(d + c);
    const double fm = fFunction(c - d);
    sum += fp + fm;
  }
  return sum * hh;
}

double KxSimpleIntegration::Gauss(double a, double b) {
  const double half = 0.5 * (b - a);
  const double mid = (a + b) * 0.5;
  const double d = half * kNode;
  const double fp = fFunction(d + mid);
  const double fm = fFunction(mid - d);
  return (fm + fp) * half;
}

void KxSimpleIntegration::AdaptGauss(double a, double b, double& sum, int& count) {
  // The limit saturates, so count never overflows.
  const int limit = count > INT_MAX - fMaxSubdivisions ? INT_MAX : count + fMaxSubdivisions;
  AdaptGaussBounded(a, b, sum, count, limit);
}

void KxSimpleIntegration::AdaptGaussBounded(double a, double b, double& sum, int& count,
                                            int limit) {
  for (;;) {
    if (count > fMaxDepth) {
      KxException("KxSimpleIntegration::AdaptGauss()", "Error", KxExceptionSeverity(0),
                  "Function varies too rapidly !");
    }
    const double mid = (a + b) * 0.5;
    const double left = Gauss(a, mid);
    const double right = Gauss(mid, b);
    const double whole = Gauss(a, b);
    const double diff = left + right - whole;
    // The tolerance is absolute and tested on each piece alone, so the errors of many accepted
    // pieces can add up to more.
    if (fTolerance > std::fabs(diff)) {
      sum += whole;
      return;
    }
    if (!std::isfinite(diff)) {
      // No halving makes the estimates agree; keep the non-finite one.
      sum += std::isfinite(whole) ? left + right : whole;
      return;
    }
    // Gives up where the midpoint rounds onto an end or the bisection budget is spent, keeping the
    // unsettled estimate.
    if (mid == a || mid == b || count >= limit) {
      sum += whole;
      return;
    }
    ++count;
    // Only the left half recurses; the next turn of the loop takes the right half, with the same
    // count and limit.
    AdaptGaussBounded(a, mid, sum, count, limit);
    a = mid;
  }
}

double KxSimpleIntegration::AdaptGaussIntegration(double a, double b) {
  double sum = 0.0;
  int count = 0;
  AdaptGauss(a, b, sum, count);
  return sum;
}
