/*
 * Integrates a stored callable with fixed-step rules or with adaptive two-point Gauss. The public
 * methods return 0, or leave the sum alone, when the callable is empty, and otherwise hand it to a
 * rule template. The fixed rules split the range into n equal panels and give 0 for n <= 0 without
 * evaluating anything. The adaptive path adds into a sum and a count owned by the caller.
 */
#include "KxSimpleIntegration.hh"

#include <climits>
#include <cmath>
#include <utility>

#include "KxException.hh"

namespace {

// 1/sqrt(3): the node of the two-point Gauss rule on [-1, 1].
constexpr double kNode = 0.5773502691896258;

// The rules on a callable f; the members forward to them through
// KxCallable::Apply, so a plain function is called directly.

template <class F>
double TrapezoidalRule(F f, double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  const double fa = f(a);
  const double fb = f(b);
  double sum = (fb + fa) * 0.5;
  double x = a;
  // Only interior points are added here: for 0 to 1 with n = 4 these are 0.25, 0.5 and 0.75.
  for (int i = 1; i < n; ++i) {
    x = x + h;
    sum = f(x) + sum;
  }
  return sum * h;
}

template <class F>
double MidPointRule(F f, double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  double x = a + h * 0.5;
  double sum = f(x);
  for (int i = 1; i < n; ++i) {
    x = x + h;
    sum = f(x) + sum;
  }
  return sum * h;
}

// Here n counts panels, each with its own midpoint, so it may be odd. For x^2 from 0 to 1 with n =
// 1, ends is 0.5 and mids 0.25, giving (0.25 + 0.25 + 0.5) / 3 = 1/3.
template <class F>
double SimpsonRule(F f, double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double h = (b - a) / double(n);
  double xm = 0.5 * h + a;
  const double fa = f(a);
  const double fb = f(b);
  double ends = 0.5 * (fb + fa);
  double mids = f(xm);
  double x = a;
  for (int i = 1; i < n; ++i) {
    x = x + h;
    xm = xm + h;
    ends += f(x);
    mids += f(xm);
  }
  // (h/6)(f(a) + 4 sum f(xm) + 2 sum f(x) + f(b)) with ends holding half the outer sum.
  return (mids + mids + ends) * h / 3.0;
}

template <class F>
double CompositeGauss(F f, double a, double b, int n) {
  if (n <= 0) return 0.0;
  const double nn = double(n);
  const double hh = (b - a) / (nn + nn);
  const double d = hh * kNode;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // Each centre is computed from i, so rounding does not build up across panels. From 0 to 1
    // with n = 2, hh is 0.25 and the centres are 0.25 and 0.75.
    const double c = a + (2.0 * i + 1.0) * hh;
    const double fp = f(d + c);
    const double fm = f(c - d);
    sum += fp + fm;
  }
  return sum * hh;
}

template <class F>
double TwoPointGauss(F f, double a, double b) {
  const double half = 0.5 * (b - a);
  const double mid = (a + b) * 0.5;
  const double d = half * kNode;
  const double fp = f(d + mid);
  const double fm = f(mid - d);
  return (fm + fp) * half;
}

// AdaptGauss that subdivides only while count < limit.
template <class F>
void AdaptBounded(F f, double tolerance, double a, double b, double& sum, int& count, int limit) {
  // The left half recurses and the right half reuses this frame. The count is shared by all
  // frames, so it totals halvings rather than depth.
  for (;;) {
    if (count > KxSimpleIntegration::fMaxDepth) {
      KxException("KxSimpleIntegration::AdaptGauss()", "Error", KxExceptionSeverity(0),
                  "Function varies too rapidly !");
    }
    const double mid = (a + b) * 0.5;
    const double left = TwoPointGauss(f, a, mid);
    const double right = TwoPointGauss(f, mid, b);
    const double whole = TwoPointGauss(f, a, b);
    const double diff = left + right - whole;
    // Every interval gets the full tolerance, undivided. For x^4 from 0 to 1 at 0.0001, the
    // differences are about 0.0052, then 0.00016 on halves, then 0.000005 on quarters, so the
    // quarters are accepted after three halvings.
    if (tolerance > std::fabs(diff)) {
      sum += whole;
      return;
    }
    if (!std::isfinite(diff)) {
      // No halving makes the estimates agree; keep the non-finite one.
      sum += std::isfinite(whole) ? left + right : whole;
      return;
    }
    // Stops when the interval is too narrow to split in double precision or the halvings are used
    // up; adding the estimate keeps this piece of the range in the sum.
    if (mid == a || mid == b || count >= limit) {
      sum += whole;
      return;
    }
    ++count;
    AdaptBounded(f, tolerance, a, mid, sum, count, limit);
    a = mid;
  }
}

}  // namespace

KxSimpleIntegration::KxSimpleIntegration(KxCallable pFunction)
    : fFunction(std::move(pFunction)), fTolerance(0.0001) {}

KxSimpleIntegration::KxSimpleIntegration(KxCallable pFunction, double tolerance)
    : fFunction(std::move(pFunction)), fTolerance(tolerance) {}

KxSimpleIntegration::~KxSimpleIntegration() = default;

double KxSimpleIntegration::Trapezoidal(double a, double b, int n) {
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return TrapezoidalRule(f, a, b, n); });
}

double KxSimpleIntegration::MidPoint(double a, double b, int n) {
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return MidPointRule(f, a, b, n); });
}

double KxSimpleIntegration::Simpson(double a, double b, int n) {
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return SimpsonRule(f, a, b, n); });
}

double KxSimpleIntegration::Gauss(double a, double b, int n) {
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return CompositeGauss(f, a, b, n); });
}

double KxSimpleIntegration::Gauss(double a, double b) {
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return TwoPointGauss(f, a, b); });
}

// Both sum and count continue from the caller's values, so set them first; the subdivision
// allowance is counted from the incoming count.
void KxSimpleIntegration::AdaptGauss(double a, double b, double& sum, int& count) {
  if (!fFunction) return;
  // The limit saturates, so count never overflows.
  const int limit = count > INT_MAX - fMaxSubdivisions ? INT_MAX : count + fMaxSubdivisions;
  fFunction.Apply([&](auto f) { AdaptBounded(f, fTolerance, a, b, sum, count, limit); });
}

double KxSimpleIntegration::AdaptGaussIntegration(double a, double b) {
  double sum = 0.0;
  int count = 0;
  AdaptGauss(a, b, sum, count);
  return sum;
}
