/*
 * Interpolates, differentiates and integrates a table of y against x whose intervals are grouped
 * into ranges, each with its own law. The constructors lead to Build, which checks the caller's
 * arrays, stores them in increasing x and has slopes fitted for the Hermite laws. A query finds
 * the interval holding x, looks up its law and applies a closed formula, while points beyond the
 * table go by the out-of-range policy. Two equal neighbouring abscissae mark a jump, and that
 * zero-width interval is kept out of the formulas. Whenever a table is marked invalid, fX is left
 * empty as well.
 */
#include "KxTabulatedFunction.hh"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "KxException.hh"
#include "KxHermiteSlopes.hh"
#include "KxTableSearch.hh"

using kxinterp::HermiteDerivative;
using kxinterp::HermiteValue;
using kxinterp::IsHermite;
using kxinterp::SplineEnd;

namespace {

const char* const kConstructor = "KxTabulatedFunction::KxTabulatedFunction()";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = std::numeric_limits<double>::epsilon();
// Points per block of a sparse sorted batch.
constexpr int kBlock = 32;

void Reject(const char* message) {
  KxException(kConstructor, "InvalidCall", KxExceptionSeverity(0), message);
}

// The format must hold exactly one %zu for index, and snprintf cuts a text longer than 95
// characters.
void RejectAt(const char* format, std::size_t index) {
  char text[96];
  std::snprintf(text, sizeof text, format, index);
  Reject(text);
}

bool NeedsPositiveX(KxInterpolationLaw law) {
  return law == KxInterpolationLaw::LinLog || law == KxInterpolationLaw::LogLog;
}

bool NeedsPositiveY(KxInterpolationLaw law) {
  return law == KxInterpolationLaw::LogLin || law == KxInterpolationLaw::LogLog;
}

// log1p(t) - t without the cancellation of the difference for small t.
double Log1pMinus(double t) {
  if (std::fabs(t) > 0.0625) return std::log1p(t) - t;
  // -t^2/2 + t^3/3 - ...: 20 terms leave 0.0625^19 / 20 relative, below eps.
  double sum = 0.0;
  // Horner's scheme from the 1/21 term down to -1/2, with t^2 factored out until the return. For t
  // = 0.01 the result is about -0.00005 + 0.00000033 = -0.00004967.
  for (int k = 21; k >= 2; --k) sum = sum * t + ((k % 2 == 0) ? -1.0 : 1.0) / k;
  return sum * t * t;
}

// expm1(z) / z, 1 at z = 0.
double Expm1Ratio(double z) {
  // A constant y under LogLin gives z = 0 exactly, where the quotient would be 0 / 0.
  return z == 0.0 ? 1.0 : std::expm1(z) / z;
}

// Neumaier's compensated sum.
struct CompensatedSum {
  double sum = 0.0;
  double carry = 0.0;
  void Add(double v) {
    const double t = sum + v;
    // The rounding error of t is recovered by subtracting t from the larger operand first. Adding
    // 1e16, 1 and -1e16 leaves sum = 0 but carry = 1, so Value() gives 1. Reassociating these
    // operations, as fast-math modes allow, would lose the carry.
    carry += std::fabs(sum) >= std::fabs(v) ? (sum - t) + v : (v - t) + sum;
    sum = t;
  }
  double Value() const { return sum + carry; }
};

// The value laws of one interval [x0, x1], set up once and applied to any
// number of points, so that one point and a run give the same bits.
struct LinLinPiece {
  // Needs x1 != x0, as do the log pieces below. From (1, 10) to (3, 20), x = 2 gives 10 + 0.5 * 10
  // = 15.
  LinLinPiece(double x0_, double x1, double y0_, double y1)
      : x0(x0_), h(x1 - x0_), y0(y0_), dy(y1 - y0_) {}
  double operator()(double x) const { return y0 + (x - x0) / h * dy; }
  double x0, h, y0, dy;
};

struct LinLogPiece {
  // y is linear in ln x, so both abscissae must be positive. From (1, 0) to (100, 2), x = 10 is
  // halfway in the logarithm and gives 1.
  LinLogPiece(double x0_, double x1, double y0_, double y1)
      : x0(x0_), lx(std::log(x1 / x0_)), y0(y0_), dy(y1 - y0_) {}
  double operator()(double x) const { return y0 + dy * (std::log(x / x0) / lx); }
  double x0, lx, y0, dy;
};

struct LogLinPiece {
  // ln y is linear in x, so y0 and y1 must be positive. From (0, 1) to (2, 100), x = 1 gives
  // exp(0.5 * ln 100) = 10.
  LogLinPiece(double x0_, double x1, double y0_, double y1)
      : x0(x0_), h(x1 - x0_), y0(y0_), ly(std::log(y1 / y0_)) {}
  double operator()(double x) const { return y0 * std::exp((x - x0) / h * ly); }
  double x0, h, y0, ly;
};

struct LogLogPiece {
  // A power law with exponent ly / lx. From (1, 1) to (10, 100) the exponent is 2, so x = 3 gives
  // 9.
  LogLogPiece(double x0_, double x1, double y0_, double y1)
      : x0(x0_), lx(std::log(x1 / x0_)), y0(y0_), ly(std::log(y1 / y0_)) {}
  double operator()(double x) const { return y0 * std::exp(ly * (std::log(x / x0) / lx)); }
  double x0, lx, y0, ly;
};

struct HermitePiece {
  HermitePiece(double x0_, double x1_, double y0_, double y1_, double d0_, double d1_)
      : x0(x0_), x1(x1_), y0(y0_), y1(y1_), d0(d0_), d1(d1_) {}
  double operator()(double x) const { return HermiteValue(x0, x1, y0, y1, d0, d1, x); }
  double x0, x1, y0, y1, d0, d1;
};

template <class Piece>
void ApplyPiece(const Piece& piece, const double* xs, double* ys, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) ys[k] = piece(xs[k]);
}

}  // namespace

KxTabulatedFunction::KxTabulatedFunction(const std::vector<double>& x, const std::vector<double>& y,
                                         KxInterpolationLaw law,
                                         const KxTabulatedOptions& options) {
  if (x.size() != y.size()) {
    Reject("Tables differ in size !");
    return;
  }
  // For an empty table size() - 1 would wrap. The 0 used instead is not read as a range end, since
  // Check turns away n < 2 first.
  const std::size_t end = x.empty() ? 0 : x.size() - 1;
  Build(x.data(), y.data(), x.size(), &end, &law, 1, options);
}

KxTabulatedFunction::KxTabulatedFunction(const double* x, const double* y, std::size_t n,
                                         KxInterpolationLaw law,
                                         const KxTabulatedOptions& options) {
  const std::size_t end = n == 0 ? 0 : n - 1;
  Build(x, y, n, &end, &law, 1, options);
}

KxTabulatedFunction::KxTabulatedFunction(const std::vector<double>& x, const std::vector<double>& y,
                                         const std::vector<std::size_t>& rangeEnds,
                                         const std::vector<KxInterpolationLaw>& laws,
                                         const KxTabulatedOptions& options) {
  if (x.size() != y.size()) {
    Reject("Tables differ in size !");
    return;
  }
  if (rangeEnds.size() != laws.size()) {
    Reject("Ranges and laws differ in size !");
    return;
  }
  Build(x.data(), y.data(), x.size(), rangeEnds.data(), laws.data(), laws.size(), options);
}

KxTabulatedFunction::KxTabulatedFunction(const double* x, const double* y, std::size_t n,
                                         const std::size_t* rangeEnds,
                                         const KxInterpolationLaw* laws, std::size_t nr,
                                         const KxTabulatedOptions& options) {
  // The arrays must hold n points and nr ranges, as their lengths cannot be compared here.
  Build(x, y, n, rangeEnds, laws, nr, options);
}

KxTabulatedFunction::~KxTabulatedFunction() = default;

KxTabulatedFunction::KxTabulatedFunction(KxTabulatedFunction&& other) noexcept
    : fX(std::move(other.fX)),
      fY(std::move(other.fY)),
      fSlope(std::move(other.fSlope)),
      fRangeEnd(std::move(other.fRangeEnd)),
      fLaw(std::move(other.fLaw)),
      fOutside(other.fOutside),
      fValid(std::exchange(other.fValid, false)) {}

KxTabulatedFunction& KxTabulatedFunction::operator=(KxTabulatedFunction&& other) noexcept {
  if (this != &other) {
    fX = std::move(other.fX);
    fY = std::move(other.fY);
    fSlope = std::move(other.fSlope);
    fRangeEnd = std::move(other.fRangeEnd);
    fLaw = std::move(other.fLaw);
    fOutside = other.fOutside;
    fValid = std::exchange(other.fValid, false);
    // The hinted operator() takes its short path on the size of fX alone, without reading fValid,
    // so a moved-from table must be empty and not just marked invalid.
    other.fX.clear();
    other.fY.clear();
    other.fSlope.clear();
    other.fRangeEnd.clear();
    other.fLaw.clear();
  }
  return *this;
}

// Every check in the caller's order, so that the index reported is the
// caller's; the first fault found is the one reported.
bool KxTabulatedFunction::Check(const double* x, const double* y, std::size_t n,
                                const std::size_t* rangeEnds, const KxInterpolationLaw* laws,
                                std::size_t nr) {
  if (n < 2) {
    Reject("Too few points !");
    return false;
  }
  // Point and interval indices are held as int, with -1 for a point below the table, so n has to
  // fit.
  if (n > static_cast<std::size_t>(INT_MAX)) {
    Reject("Too many points !");
    return false;
  }
  if (nr == 0) {
    Reject("No ranges !");
    return false;
  }
  for (std::size_t r = 0; r < nr; ++r) {
    // Range r covers the points start to rangeEnds[r], and neighbouring ranges share a point. For
    // n = 6 the ends {2, 5} are accepted, while {2, 4} fails at index 1 because the last end must
    // be n - 1.
    const std::size_t start = r == 0 ? 0 : rangeEnds[r - 1];
    if (rangeEnds[r] <= start || rangeEnds[r] > n - 1 || (r == nr - 1 && rangeEnds[r] != n - 1)) {
      RejectAt("Bad range end at index %zu !", r);
      return false;
    }
    if (laws[r] < KxInterpolationLaw::Histogram || laws[r] > KxInterpolationLaw::Makima) {
      RejectAt("Unknown law at index %zu !", r);
      return false;
    }
  }
  int direction = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      RejectAt("Non-finite entry at index %zu !", i);
      return false;
    }
    if (i == 0) continue;
    // The first non-zero step fixes the direction and equal neighbours leave it alone. So 1, 2, 2,
    // 3 passes, 1, 3, 2 fails at index 2, and 1, 2, 2, 2 fails at index 3, because a jump has just
    // a left and a right value.
    const int step = x[i] > x[i - 1] ? 1 : (x[i] < x[i - 1] ? -1 : 0);
    if (step != 0 && direction != 0 && step != direction) {
      RejectAt("Abscissae change direction at index %zu !", i);
      return false;
    }
    if (direction == 0) direction = step;
    if (i >= 2 && x[i] == x[i - 1] && x[i] == x[i - 2]) {
      RejectAt("Three equal abscissae at index %zu !", i);
      return false;
    }
  }
  if (direction == 0) {
    Reject("Abscissae span no interval !");
    return false;
  }
  for (std::size_t r = 0; r < nr; ++r) {
    const std::size_t start = r == 0 ? 0 : rangeEnds[r - 1];
    // Both ends of the range are tested, so a point shared by two ranges must suit the laws on
    // both sides.
    for (std::size_t i = start; i <= rangeEnds[r]; ++i) {
      if (NeedsPositiveX(laws[r]) && !(x[i] > 0.0)) {
        RejectAt("Non-positive abscissa for a log law at index %zu !", i);
        return false;
      }
      if (NeedsPositiveY(laws[r]) && !(y[i] > 0.0)) {
        RejectAt("Non-positive value for a log law at index %zu !", i);
        return false;
      }
    }
  }
  return true;
}

void KxTabulatedFunction::Build(const double* x, const double* y, std::size_t n,
                                const std::size_t* rangeEnds, const KxInterpolationLaw* laws,
                                std::size_t nr, const KxTabulatedOptions& options) {
  fOutside = options.outside;
  if (!Check(x, y, n, rangeEnds, laws, nr)) return;
  // Held increasing: a decreasing table is reversed, with its ranges.
  const bool reversed = x[n - 1] < x[0];
  if (reversed) {
    fX.assign(std::reverse_iterator<const double*>(x + n), std::reverse_iterator<const double*>(x));
    fY.assign(std::reverse_iterator<const double*>(y + n), std::reverse_iterator<const double*>(y));
  } else {
    fX.assign(x, x + n);
    fY.assign(y, y + n);
  }
  fRangeEnd.resize(nr);
  fLaw.resize(nr);
  for (std::size_t q = 0; q < nr; ++q) {
    if (reversed) {
      const std::size_t r = nr - 1 - q;
      // The stored end is the mirrored start of the caller's range. With n = 6 and ends {2, 5}
      // this gives 5 - 2 = 3 and 5 - 0 = 5, so the stored ends are {3, 5} with the laws swapped.
      fRangeEnd[q] = static_cast<int>(n - 1 - (r == 0 ? 0 : rangeEnds[r - 1]));
      fLaw[q] = laws[r];
    } else {
      fRangeEnd[q] = static_cast<int>(rangeEnds[q]);
      fLaw[q] = laws[q];
    }
  }
  // Set before the fit because FitSegments takes it back when periodic ends disagree.
  fValid = true;
  FitSegments(options, reversed);
}

// Slopes of the Hermite laws, segment by segment: a segment is a run of
// intervals of non-zero width within one range.
void KxTabulatedFunction::FitSegments(const KxTabulatedOptions& options, bool reversed) {
  if (std::none_of(fLaw.begin(), fLaw.end(), IsHermite)) return;
  const int n = static_cast<int>(fX.size());
  // Two slopes per interval, left at 2i and right at 2i + 1, because a point where two segments
  // meet can have a different slope on each side.
  fSlope.assign(2 * static_cast<std::size_t>(n - 1), 0.0);
  std::vector<double> d;
  // Reversing the table swaps its ends but not the sign of dy/dx, so the given derivatives are
  // exchanged and not negated.
  const double dLow = reversed ? options.lastDerivative : options.firstDerivative;
  const double dHigh = reversed ? options.firstDerivative : options.lastDerivative;
  int start = 0;
  for (std::size_t q = 0; q < fLaw.size(); start = fRangeEnd[q++]) {
    const KxInterpolationLaw law = fLaw[q];
    if (!IsHermite(law)) continue;
    // For stored x = 0, 1, 2, 2, 3 in one range, the segments are points 0 to 2 and points 3 to 4.
    for (int a = start; a < fRangeEnd[q];) {
      if (fX[a + 1] == fX[a]) {
        ++a;
        continue;
      }
      int b = a + 1;
      while (b < fRangeEnd[q] && fX[b + 1] != fX[b]) ++b;
      // Intervals a .. b-1, points a .. b.
      const std::size_t m = static_cast<std::size_t>(b - a + 1);
      if (law == KxInterpolationLaw::CubicPeriodic) {
        double scale = 0.0;
        for (int i = a; i <= b; ++i) scale = std::max(scale, std::fabs(fY[i]));
        // The tolerance follows the largest |y| of the segment, about 8.9e-16 when that is 1, so
        // ends that differ by rounding pass.
        if (std::fabs(fY[b] - fY[a]) > 4.0 * kEps * scale) {
          RejectAt("Periodic ends differ at index %zu !",
                   static_cast<std::size_t>(reversed ? n - 1 - a : b));
          fValid = false;
          // Earlier segments may be fitted already, but the whole table is dropped, and an empty
          // fX keeps the hinted operator() off its short path.
          fX.clear();
          fY.clear();
          fSlope.clear();
          return;
        }
      }
      const bool clamped = law == KxInterpolationLaw::CubicClamped;
      const SplineEnd inner =
          law == KxInterpolationLaw::CubicNotAKnot ? SplineEnd::NotAKnot : SplineEnd::Natural;
      // The caller's end derivatives apply only where a segment touches an end of the whole table.
      // At a jump or a range border a clamped law falls back to a natural end.
      const SplineEnd first = clamped && a == 0 ? SplineEnd::Clamped : inner;
      const SplineEnd last = clamped && b == n - 1 ? SplineEnd::Clamped : inner;
      d.resize(m);
      kxinterp::HermiteSlopes(law, &fX[a], &fY[a], m, first, dLow, last, dHigh, d.data());
      for (int i = a; i < b; ++i) {
        fSlope[2 * i] = d[i - a];
        fSlope[2 * i + 1] = d[i + 1 - a];
      }
      a = b;
    }
  }
}

KxInterpolationLaw KxTabulatedFunction::LawOf(int i) const {
  if (fLaw.size() == 1) return fLaw[0];
  // The first range end above i owns interval i: with ends {3, 5}, interval 2 is in range 0 and
  // interval 3 in range 1. Since i is at most n - 2, below the last end, the search finds an
  // entry.
  return fLaw[std::upper_bound(fRangeEnd.begin(), fRangeEnd.end(), i) - fRangeEnd.begin()];
}

int KxTabulatedFunction::Locate(double x, int hint) const {
  // Callers read the result as the largest j with fX[j] <= x: -1 below the table, n - 1 from the
  // last abscissa on.
  return kxinterp::HuntUpper(fX.data(), static_cast<int>(fX.size()), x, hint);
}

double KxTabulatedFunction::IntervalValue(int i, double x) const {
  const double x0 = fX[i], x1 = fX[i + 1], y0 = fY[i], y1 = fY[i + 1];
  switch (LawOf(i)) {
    // The value at the lower abscissa holds. In a table given in decreasing order that is the
    // caller's later point.
    case KxInterpolationLaw::Histogram:
      return y0;
    case KxInterpolationLaw::LinLin:
      return LinLinPiece(x0, x1, y0, y1)(x);
    case KxInterpolationLaw::LinLog:
      return LinLogPiece(x0, x1, y0, y1)(x);
    case KxInterpolationLaw::LogLin:
      return LogLinPiece(x0, x1, y0, y1)(x);
    case KxInterpolationLaw::LogLog:
      return LogLogPiece(x0, x1, y0, y1)(x);
    default:
      return HermitePiece(x0, x1, y0, y1, fSlope[2 * i], fSlope[2 * i + 1])(x);
  }
}

// ys[k] = IntervalValue(i, xs[k]) for k < m, the piece set up once.
void KxTabulatedFunction::IntervalRun(int i, const double* xs, double* ys, std::size_t m) const {
  const double x0 = fX[i], x1 = fX[i + 1], y0 = fY[i], y1 = fY[i + 1];
  // These cases must stay in step with IntervalValue, or Evaluate and operator() would disagree at
  // the same point.
  switch (LawOf(i)) {
    case KxInterpolationLaw::Histogram:
      std::fill(ys, ys + m, y0);
      return;
    case KxInterpolationLaw::LinLin:
      return ApplyPiece(LinLinPiece(x0, x1, y0, y1), xs, ys, m);
    case KxInterpolationLaw::LinLog:
      return ApplyPiece(LinLogPiece(x0, x1, y0, y1), xs, ys, m);
    case KxInterpolationLaw::LogLin:
      return ApplyPiece(LogLinPiece(x0, x1, y0, y1), xs, ys, m);
    case KxInterpolationLaw::LogLog:
      return ApplyPiece(LogLogPiece(x0, x1, y0, y1), xs, ys, m);
    default:
      return ApplyPiece(HermitePiece(x0, x1, y0, y1, fSlope[2 * i], fSlope[2 * i + 1]), xs, ys, m);
  }
}

double KxTabulatedFunction::IntervalDerivative(int i, double x) const {
  const double x0 = fX[i], x1 = fX[i + 1], y0 = fY[i], y1 = fY[i + 1];
  switch (LawOf(i)) {
    case KxInterpolationLaw::Histogram:
      return 0.0;
    case KxInterpolationLaw::LinLin:
      return (y1 - y0) / (x1 - x0);
    case KxInterpolationLaw::LinLog:
      return (y1 - y0) / (std::log(x1 / x0) * x);
    case KxInterpolationLaw::LogLin:
      return IntervalValue(i, x) * (std::log(y1 / y0) / (x1 - x0));
    case KxInterpolationLaw::LogLog:
      // This is y p / x with p the exponent: for y = x^2 at x = 3 it gives 9 * 2 / 3 = 6.
      return IntervalValue(i, x) * (std::log(y1 / y0) / std::log(x1 / x0)) / x;
    default:
      return HermiteDerivative(x0, x1, y0, y1, fSlope[2 * i], fSlope[2 * i + 1], x);
  }
}

// Integral over [a, b] of interval i's law (a <= b; outside the interval for
// extrapolation).
double KxTabulatedFunction::IntervalIntegral(int i, double a, double b) const {
  const double x0 = fX[i], x1 = fX[i + 1], y0 = fY[i], y1 = fY[i + 1];
  const double d = b - a;
  switch (LawOf(i)) {
    case KxInterpolationLaw::Histogram:
      return y0 * d;
    case KxInterpolationLaw::LinLin:
      return 0.5 * d * (IntervalValue(i, a) + IntervalValue(i, b));
    case KxInterpolationLaw::LinLog: {
      // y = y0 + c ln(x/x0): the integral is d y(b) + c a (ln(1 + d/a) - d/a).
      const double c = (y1 - y0) / std::log(x1 / x0);
      // For y = ln x from 1 to 2 this is 0.6931 + (0.6931 - 1) = 0.3863. Log1pMinus keeps the
      // second term accurate when [a, b] is narrow.
      return d * IntervalValue(i, b) + c * a * Log1pMinus(d / a);
    }
    case KxInterpolationLaw::LogLin: {
      const double k = std::log(y1 / y0) / (x1 - x0);
      return IntervalValue(i, a) * d * Expm1Ratio(k * d);
    }
    case KxInterpolationLaw::LogLog: {
      // y = y(a) (x/a)^p: the integral is y(a) a q E((p+1) q), q = ln(b/a).
      const double p = std::log(y1 / y0) / std::log(x1 / x0);
      const double q = std::log(b / a);
      // With p = -1 the argument is 0 and the result is y(a) a ln(b/a), so no division by p + 1
      // needs a special case: y = 1/x from 1 to e gives 1.
      return IntervalValue(i, a) * a * q * Expm1Ratio((p + 1.0) * q);
    }
    default: {
      // Simpson's rule is exact for the cubic.
      const double fa = IntervalValue(i, a);
      const double fm = IntervalValue(i, 0.5 * (a + b));
      const double fb = IntervalValue(i, b);
      return d / 6.0 * (fa + 4.0 * fm + fb);
    }
  }
}

double KxTabulatedFunction::Outside(double x) const {
  const int n = static_cast<int>(fX.size());
  if (std::isnan(x) || fOutside == KxOutOfRange::NaN) return kNaN;
  const bool below = x < fX[0];
  if (fOutside == KxOutOfRange::Constant) return below ? fY[0] : fY[n - 1];
  const int i = below ? 0 : n - 2;
  // A jump at the very end leaves no slope to continue, so the end value is held.
  if (fX[i + 1] == fX[i]) return below ? fY[0] : fY[n - 1];
  return IntervalValue(i, x);
}

double KxTabulatedFunction::OutsideDerivative(double x) const {
  const int n = static_cast<int>(fX.size());
  if (std::isnan(x) || fOutside == KxOutOfRange::NaN) return kNaN;
  if (fOutside == KxOutOfRange::Constant) return 0.0;
  const int i = x < fX[0] ? 0 : n - 2;
  if (fX[i + 1] == fX[i]) return 0.0;
  return IntervalDerivative(i, x);
}

double KxTabulatedFunction::operator()(double x) const {
  int hint = -1;
  return (*this)(x, hint);
}

double KxTabulatedFunction::operator()(double x, int& hint) const {
  const int n = static_cast<int>(fX.size());
  const double* X = fX.data();
  const int k = hint;
  // The hint's own interval or the next, chosen without a branch (k + 1 is
  // checked against n - 1 by the interval test); a jump fails the test.
  if (k >= 0 && k < n - 1) {
    const int j = k + (X[k + 1] <= x ? 1 : 0);
    // A NaN x fails both comparisons and goes on to Search.
    if (j < n - 1 && (X[j] <= x) & (x < X[j + 1])) {
      hint = j;
      return IntervalValue(j, x);
    }
  }
  return Search(x, hint);
}

// The hinted call beyond its short path: hunt or bisect, ends and outside.
double KxTabulatedFunction::Search(double x, int& hint) const {
  const int n = static_cast<int>(fX.size());
  const double* X = fX.data();
  if (!fValid || std::isnan(x)) return kNaN;
  const int j = Locate(x, hint);
  if (j < 0) {
    hint = -1;
    return Outside(x);
  }
  if (j == n - 1) {
    // The hint has to name an interval, and n - 2 is the last, so later calls near the upper end
    // can take the short path.
    hint = n - 2;
    if (x > X[n - 1]) return Outside(x);
    // On the last abscissa: a jump there gives its right-hand value.
    return X[n - 2] == X[n - 1] ? fY[n - 1] : IntervalValue(n - 2, x);
  }
  hint = j;
  // At an inner jump j is the second of the equal points, which gives the right-hand value: for x
  // = 0, 1, 1, 2 the abscissa 1 lands in interval 2.
  return IntervalValue(j, x);
}

// Ascending runs are walked interval by interval: a gallop forward to the
// next point's interval, then every following point of that interval in one
// loop over the piece. Any other point takes the hinted call.
void KxTabulatedFunction::Evaluate(const double* x, double* y, std::size_t n) const {
  const int np = static_cast<int>(fX.size());
  const double* X = fX.data();
  int hint = -1;
  std::size_t k = 0;
  while (k < n) {
    const double xk = x[k];
    int i = hint;
    bool inside = i >= 0 && i < np - 1 && X[i] <= xk;
    if (inside && !(xk < X[i + 1])) {
      // The gallop starts from X[i] <= xk, which the test above ensures. A result of np - 1 means
      // the last abscissa or beyond, which the hinted call handles.
      i = kxinterp::GallopUpper(X, np, xk, i);
      inside = i < np - 1;
    }
    if (!inside) {
      // The first point comes here because hint starts at -1. So do NaN and points left of the
      // current interval.
      y[k] = (*this)(xk, hint);
      ++k;
      continue;
    }
    hint = i;
    // Points of a run need not ascend among themselves, they only have to stay in [x0, x1). A NaN
    // ends the run.
    const double x0 = X[i], x1 = X[i + 1];
    std::size_t e = k + 1;
    while (e < n && x[e] >= x0 && x[e] < x1) ++e;
    // Tried only when the next point already leaves the interval, as a longer run shows that the
    // batch is dense here.
    if (e - k == 1 && SparseBlock(i, x + k, y + k, n - k, hint)) {
      k += kBlock;
      continue;
    }
    IntervalRun(i, x + k, y + k, e - k);
    k = e;
  }
}

// A sorted batch sparser than the table: when the next kBlock points (from
// xs[0], in interval i) ascend, end below the last abscissa and span more
// than kBlock intervals, their intervals are found by bisections of the
// block's bracket run side by side, so that their loads overlap instead of
// each search waiting for the previous one. False (nothing written) otherwise.
bool KxTabulatedFunction::SparseBlock(int i, const double* xs, double* ys, std::size_t m,
                                      int& hint) const {
  const int np = static_cast<int>(fX.size());
  const double* X = fX.data();
  if (m < static_cast<std::size_t>(kBlock)) return false;
  for (int q = 1; q < kBlock; ++q) {
    // The negated <= also turns away a block with a NaN in it.
    if (!(xs[q - 1] <= xs[q])) return false;
  }
  // This keeps last at np - 2 or less, so X[last + 1] exists.
  if (!(xs[kBlock - 1] < X[np - 1])) return false;
  const int last = kxinterp::GallopUpper(X, np, xs[kBlock - 1], i);
  if (last - i <= kBlock) return false;
  // Largest j in [i, last] with X[j] <= xs[q]: X[i] <= xs[q] < X[last + 1].
  int base[kBlock];
  std::fill(base, base + kBlock, i);
  // length counts the candidates from base[q] upwards and is the same for the whole block, so its
  // points finish together: 100 candidates shrink to 50, 25, 13, 7, 4, 2 and 1.
  for (int length = last + 1 - i; length > 1;) {
    const int half = length / 2;
    for (int q = 0; q < kBlock; ++q)
      base[q] = X[base[q] + half] <= xs[q] ? base[q] + half : base[q];
    length -= half;
  }
  for (int q = 0; q < kBlock; ++q) ys[q] = IntervalValue(base[q], xs[q]);
  // The interval of the block's final point, from which Evaluate gallops on.
  hint = last;
  return true;
}

double KxTabulatedFunction::Derivative(double x) const {
  if (!fValid || std::isnan(x)) return kNaN;
  const int n = static_cast<int>(fX.size());
  const int j = Locate(x, -1);
  if (j < 0 || x > fX[n - 1]) return OutsideDerivative(x);
  if (j == n - 1) {
    // A jump at the last abscissa has no interval on its right, so the policy supplies the
    // derivative there.
    return fX[n - 2] == fX[n - 1] ? OutsideDerivative(x) : IntervalDerivative(n - 2, x);
  }
  return IntervalDerivative(j, x);
}

// Integral over [a, b] (a < b) beyond one end, by the out-of-range policy.
double KxTabulatedFunction::ExtendedIntegral(double a, double b) const {
  const int n = static_cast<int>(fX.size());
  // One part beyond the table is enough to make the whole integral NaN, as the sum in Integral
  // carries it through.
  if (fOutside == KxOutOfRange::NaN) return kNaN;
  const bool below = b <= fX[0];
  const double end = below ? fY[0] : fY[n - 1];
  if (fOutside == KxOutOfRange::Constant) return end * (b - a);
  const int i = below ? 0 : n - 2;
  if (fX[i + 1] == fX[i]) return end * (b - a);
  return IntervalIntegral(i, a, b);
}

double KxTabulatedFunction::Integral(double a, double b) const {
  if (!fValid || std::isnan(a) || std::isnan(b)) return kNaN;
  if (a == b) return 0.0;
  if (a > b) return -Integral(b, a);
  const int n = static_cast<int>(fX.size());
  const double xLow = fX[0], xHigh = fX[n - 1];
  CompensatedSum sum;
  // For a table from 0 to 3 and bounds -1 and 5, [-1, 0] and [3, 5] go by the policy and [0, 3] by
  // the laws. With both bounds on one side, min and max keep the part within them and lo < hi
  // fails below.
  if (a < xLow) sum.Add(ExtendedIntegral(a, std::min(b, xLow)));
  if (b > xHigh) sum.Add(ExtendedIntegral(std::max(a, xHigh), b));
  const double lo = std::max(a, xLow), hi = std::min(b, xHigh);
  if (lo < hi) {
    const int first = std::min(Locate(lo, -1), n - 2);
    // Locate gives n - 1 when hi is the last abscissa, so it is held to the last interval.
    const int last = std::min(Locate(hi, first), n - 2);
    for (int i = first; i <= last; ++i) {
      if (fX[i + 1] == fX[i]) continue;
      const double u = std::max(lo, fX[i]), v = std::min(hi, fX[i + 1]);
      // When hi falls on an inner abscissa, its interval has u = v and adds nothing.
      if (u < v) sum.Add(IntervalIntegral(i, u, v));
    }
  }
  return sum.Value();
}
