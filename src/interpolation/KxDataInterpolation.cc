#include "KxDataInterpolation.hh"

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "KxException.hh"

namespace {

const char* const kConstructor = "KxDataInterpolation::KxDataInterpolation()";
const char* const kPolynom = "KxDataInterpolation::PolynomInterpolation()";
const char* const kCoefficient = "KxDataInterpolation::PolIntCoefficient()";
const char* const kRational = "KxDataInterpolation::RationalPolInterpolation()";
const char* const kCubic = "KxDataInterpolation::CubicSplineInterpolation()";
const char* const kFast = "KxDataInterpolation::FastCubicSpline()";
const char* const kLocate = "KxDataInterpolation::LocateArgument()";
const char* const kCorrelated = "KxDataInterpolation::CorrelatedSearch()";

// A derivative argument above this asks for a natural spline end.
const double kNaturalEnd = 0.99e30;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

void InvalidCall(const char* origin, const char* message) {
  KxException(origin, "InvalidCall", KxExceptionSeverity(0), message);
}

// True, after a report on behalf of `origin`, when the table is empty.
bool IsEmpty(int n, const char* origin) {
  if (n > 0) return false;
  InvalidCall(origin, "Empty table !");
  return true;
}

// True, after a report on behalf of `origin`, when there are no spline data.
bool LacksSpline(const double* S, const char* origin) {
  if (S) return false;
  InvalidCall(origin, "No spline data !");
  return true;
}

// Spline piece of width h = X[hi] - X[lo] at x.
inline __attribute__((always_inline)) double PieceValue(const double* X, const double* Y,
                                                        const double* S, double x, int lo, int hi,
                                                        double h) {
  const double a = (X[hi] - x) / h;
  const double b = (x - X[lo]) / h;
  return (a * Y[lo] + b * Y[hi]) +
         (((a * a * a - a) * S[lo] + (b * b * b - b) * S[hi]) * h * h) / 6.0;
}

// The piece of zero width, after its report: kept off the evaluation path, so
// that the callers need save no registers for it.
__attribute__((noinline, cold)) double ZeroWidthPiece(const double* X, const double* Y,
                                                      const double* S, double x, int lo, int hi,
                                                      const char* origin) {
  KxException(origin, "Error", KxExceptionSeverity(0), "Bad fArgument input !");
  return PieceValue(X, Y, S, x, lo, hi, 0.0);
}

// Spline piece on [X[lo], X[hi]] at x; a zero width is reported for `origin`.
inline __attribute__((always_inline)) double SplinePiece(const double* X, const double* Y,
                                                         const double* S, double x, int lo, int hi,
                                                         const char* origin) {
  const double h = X[hi] - X[lo];
  if (h == 0.0) return ZeroWidthPiece(X, Y, S, x, lo, hi, origin);
  return PieceValue(X, Y, S, x, lo, hi, h);
}

// The same, out of line: the bisection of the plain evaluation runs faster
// without the piece inlined after it.
__attribute__((noinline)) double SplinePieceCall(const double* X, const double* Y, const double* S,
                                                 double x, int lo, int hi, const char* origin) {
  return SplinePiece(X, Y, S, x, lo, hi, origin);
}

// Narrows lo < hi (lo may be -1, hi may be n) to neighbours with x between
// X[lo] and X[hi] in the table's direction; returns lo.
// The empty asm statement keeps the compiler from turning the branch into a
// conditional move: predicted branches let the loads of successive nearby
// queries overlap, where a chain of conditional moves serialises them.
int Bisect(const double* X, bool asc, double x, int lo, int hi) {
  while (hi - lo > 1) {
    const int mid = (hi + lo) / 2;
    if ((x >= X[mid]) == asc) {
      lo = mid;
      asm("");
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The index Bisect finds, by halving the length of the bracket and choosing
// its start without a branch (a conditional move): for queries far from the
// last one, on tables where "x at or beyond X[j]" holds for a prefix of j.
// Tables up to this size (256 KiB of abscissae) are searched that way.
constexpr int kSelectLimit = 1 << 15;
int BisectSelect(const double* X, bool asc, double x, int lo, int hi) {
  int length = hi - lo;
  while (length > 1) {
    const int half = length / 2;
    lo = ((x >= X[lo + half]) == asc) ? lo + half : lo;
    length -= half;
  }
  return lo;
}

// BisectSelect for tables beyond the caches, where the deep levels miss: each
// step prefetches both probes the next step may make, and the last steps the
// value and second-derivative entries the evaluation may read. Prefetched
// addresses lie within the bracket, so inside the tables.
int BisectPrefetch(const double* X, const double* Y, const double* S, bool asc, double x, int lo,
                   int hi) {
  int length = hi - lo;
  while (length > 1) {
    const int half = length / 2;
    if (length >= 16) {
      __builtin_prefetch(X + lo + half / 2);
      __builtin_prefetch(X + lo + half + (length - half) / 2);
    } else {
      __builtin_prefetch(Y + lo + half);
      __builtin_prefetch(S + lo + half);
    }
    lo = ((x >= X[lo + half]) == asc) ? lo + half : lo;
    length -= half;
  }
  return lo;
}

// Size of the tables x and y, or -1 after a report when they make no table.
int TableSize(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size()) {
    InvalidCall(kConstructor, "Tables differ in size !");
    return -1;
  }
  if (x.size() > static_cast<std::size_t>(INT_MAX)) {
    InvalidCall(kConstructor, "Too many points !");
    return -1;
  }
  return static_cast<int>(x.size());
}

}  // namespace

void KxDataInterpolation::CopyTables(const double* pX, const double* pY, int number,
                                     bool withSpline) {
  if (number <= 0) {
    InvalidCall(kConstructor, "Too few points !");
    return;
  }
  fNumber = number;
  fArgument = std::make_unique<double[]>(number);
  fValue = std::make_unique<double[]>(number);
  if (withSpline) fSecondDerivative = std::make_unique<double[]>(number);
  for (int i = 0; i < number; ++i) {
    fArgument[i] = pX[i];
    fValue[i] = pY[i];
  }
}

KxDataInterpolation::KxDataInterpolation(const double* pX, const double* pY, int number) {
  CopyTables(pX, pY, number, false);
}

KxDataInterpolation::KxDataInterpolation(const std::vector<double>& x,
                                         const std::vector<double>& y) {
  const int n = TableSize(x, y);
  if (n >= 0) CopyTables(x.data(), y.data(), n, false);
}

KxDataInterpolation::KxDataInterpolation(const double* pX, const double* pY, int number,
                                         double deriv1, double derivN) {
  CopyTables(pX, pY, number, true);
  if (number > 0) ComputeSpline(deriv1, derivN);
}

KxDataInterpolation::KxDataInterpolation(const std::vector<double>& x, const std::vector<double>& y,
                                         double deriv1, double derivN) {
  const int n = TableSize(x, y);
  if (n < 0) return;
  CopyTables(x.data(), y.data(), n, true);
  if (n > 0) ComputeSpline(deriv1, derivN);
}

KxDataInterpolation::KxDataInterpolation(const double* pX, const double* pY, std::size_t number,
                                         bool withSpline, double deriv1, double derivN) {
  if (number > static_cast<std::size_t>(INT_MAX)) {
    InvalidCall(kConstructor, "Too many points !");
    return;
  }
  const int n = static_cast<int>(number);
  CopyTables(pX, pY, n, withSpline);
  if (withSpline && n > 0) ComputeSpline(deriv1, derivN);
}

KxDataInterpolation::KxDataInterpolation(KxDataInterpolation&& other) noexcept
    : fArgument(std::move(other.fArgument)),
      fValue(std::move(other.fValue)),
      fSecondDerivative(std::move(other.fSecondDerivative)),
      fNumber(std::exchange(other.fNumber, 0)),
      fMonotone(std::exchange(other.fMonotone, false)) {}

KxDataInterpolation& KxDataInterpolation::operator=(KxDataInterpolation&& other) noexcept {
  if (this != &other) {
    fArgument = std::move(other.fArgument);
    fValue = std::move(other.fValue);
    fSecondDerivative = std::move(other.fSecondDerivative);
    fNumber = std::exchange(other.fNumber, 0);
    fMonotone = std::exchange(other.fMonotone, false);
  }
  return *this;
}

void KxDataInterpolation::ComputeSpline(double deriv1, double derivN) {
  const int n = fNumber;
  const double* X = fArgument.get();
  const double* Y = fValue.get();
  double* S = fSecondDerivative.get();
  if (n < 2) {
    // One point: no interval to fit; S[0] = 0 (set by make_unique).
    InvalidCall(kConstructor, "Too few points !");
    return;
  }
  // One report for a table that cannot give a spline; the data are computed
  // all the same. Equal neighbours (a zero difference) set no direction.
  bool finite = std::isfinite(deriv1) && std::isfinite(derivN);
  bool nanArgument = false;
  bool turns = false;
  int direction = 0;
  for (int i = 0; i < n; ++i) {
    finite = finite && std::isfinite(X[i]) && std::isfinite(Y[i]);
    nanArgument = nanArgument || std::isnan(X[i]);
    if (i == 0) continue;
    const double d = X[i] - X[i - 1];
    const int step = d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
    if (step != 0 && direction != 0 && step != direction) turns = true;
    if (direction == 0) direction = step;
  }
  fMonotone = !turns && !nanArgument;
  if (!finite) {
    InvalidCall(kConstructor, "Non-finite input !");
  } else if (turns) {
    InvalidCall(kConstructor, "Abscissae change direction !");
  }
  std::vector<double> u(n - 1);
  if (deriv1 > kNaturalEnd) {
    S[0] = 0.0;
    u[0] = 0.0;
  } else {
    S[0] = -0.5;
    u[0] = (3.0 / (X[1] - X[0])) * ((Y[1] - Y[0]) / (X[1] - X[0]) - deriv1);
  }
  // Decomposition of the tridiagonal system.
  for (int i = 1; i < n - 1; ++i) {
    const double sig = (X[i] - X[i - 1]) / (X[i + 1] - X[i - 1]);
    const double p = sig * S[i - 1] + 2.0;
    S[i] = (sig - 1.0) / p;
    u[i] = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]) - (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
    u[i] = ((6.0 * u[i]) / (X[i + 1] - X[i - 1]) - sig * u[i - 1]) / p;
  }
  double qn = 0.0;
  double un = 0.0;
  if (!(derivN > kNaturalEnd)) {
    qn = 0.5;
    un = (3.0 / (X[n - 1] - X[n - 2])) * (derivN - (Y[n - 1] - Y[n - 2]) / (X[n - 1] - X[n - 2]));
  }
  S[n - 1] = (un - qn * u[n - 2]) / (qn * S[n - 2] + 1.0);
  for (int k = n - 2; k >= 0; --k) S[k] = S[k] * S[k + 1] + u[k];
}

KxDataInterpolation::~KxDataInterpolation() = default;

double KxDataInterpolation::PolynomInterpolation(double x, double& error) const {
  if (IsEmpty(fNumber, kPolynom)) return kNaN;
  const int n = fNumber;
  const double* X = fArgument.get();
  const double* Y = fValue.get();
  std::vector<double> c(Y, Y + n);
  std::vector<double> d(Y, Y + n);
  int ns = 0;
  double dif = std::fabs(x - X[0]);
  for (int i = 1; i < n; ++i) {
    const double dift = std::fabs(x - X[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
  }
  double y = Y[ns--];
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const double ho = X[i] - x;
      const double hp = X[i + m] - x;
      const double w = c[i + 1] - d[i];
      double den = ho - hp;
      if (den == 0.0) KxException(kPolynom, "Error", KxExceptionSeverity(0), "Coincident nodes !");
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    // Follow the tableau towards its middle: up (c) or down (d).
    const double dy = (2 * ns < n - m - 1) ? c[ns + 1] : d[ns--];
    error = dy;
    y += dy;
  }
  return y;
}

void KxDataInterpolation::PolIntCoefficient(double* cof) const {
  if (IsEmpty(fNumber, kCoefficient)) return;
  const int n = fNumber;
  const double* X = fArgument.get();
  const double* Y = fValue.get();
  // S holds the node polynomial prod (t - X[i]) below its leading 1.
  std::vector<double> S(n, 0.0);
  for (int k = 0; k < n; ++k) cof[k] = 0.0;
  S[n - 1] = -X[0];
  for (int i = 1; i < n; ++i) {
    for (int j = n - 1 - i; j < n - 1; ++j) S[j] -= X[i] * S[j + 1];
    S[n - 1] -= X[i];
  }
  for (int j = 0; j < n; ++j) {
    // phi: derivative of the node polynomial at X[j].
    double phi = n;
    for (int k = n - 1; k >= 1; --k) phi = k * S[k] + phi * X[j];
    const double ff = Y[j] / phi;
    // Synthetic division by (t - X[j]) gives the Lagrange basis polynomial.
    double b = 1.0;
    for (int k = n - 1; k >= 0; --k) {
      cof[k] += b * ff;
      b = S[k] + b * X[j];
    }
  }
}

double KxDataInterpolation::RationalPolInterpolation(double x, double& error) const {
  if (IsEmpty(fNumber, kRational)) return kNaN;
  const int n = fNumber;
  const double* X = fArgument.get();
  const double* Y = fValue.get();
  double hh = std::fabs(x - X[0]);
  if (hh == 0.0) {
    error = 0.0;
    return Y[0];
  }
  std::vector<double> c(n);
  std::vector<double> d(n);
  int ns = 0;
  for (int i = 0; i < n; ++i) {
    const double h = std::fabs(x - X[i]);
    if (h == 0.0) {
      error = 0.0;
      return Y[i];
    }
    if (h < hh) {
      ns = i;
      hh = h;
    }
    c[i] = Y[i];
    // Keeps a zero value from giving 0/0 below.
    d[i] = Y[i] + 1.6e-24;
  }
  double y = Y[ns--];
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      const double w = c[i + 1] - d[i];
      const double h = X[i + m] - x;
      const double t = ((X[i] - x) * d[i]) / h;
      double dd = t - c[i + 1];
      if (dd == 0.0) KxException(kRational, "Error", KxExceptionSeverity(0), "Coincident nodes !");
      dd = w / dd;
      d[i] = c[i + 1] * dd;
      c[i] = t * dd;
    }
    const double dy = (2 * ns < n - m - 1) ? c[ns + 1] : d[ns--];
    error = dy;
    y += dy;
  }
  return y;
}

double KxDataInterpolation::CubicSplineInterpolation(double x) const {
  if (LacksSpline(fSecondDerivative.get(), kCubic)) return kNaN;
  const double* X = fArgument.get();
  int lo = 0;
  int hi = fNumber - 1;
  if (X[hi] >= X[0]) {
    while (hi - lo > 1) {
      const int k = (hi + lo) / 2;
      if (X[k] > x) {
        hi = k;
      } else {
        lo = k;
        asm("");  // keeps the branch; see Bisect
      }
    }
  } else {
    // Decreasing: lo moves while x lies below X[k], as in the searches.
    while (hi - lo > 1) {
      const int k = (hi + lo) / 2;
      if (x < X[k]) {
        lo = k;
        asm("");
      } else {
        hi = k;
      }
    }
  }
  return SplinePieceCall(X, fValue.get(), fSecondDerivative.get(), x, lo, hi, kCubic);
}

// Out of line: see CubicSplineInterpolation(x, hint).
__attribute__((noinline)) double KxDataInterpolation::HuntedSpline(double x, int& hint) const {
  const int n = fNumber;
  const double* S = fSecondDerivative.get();
  if (S == nullptr || n < 2) {
    // The reports of the two calls, from their own origins.
    CorrelatedSearch(x, hint);
    return FastCubicSpline(x, hint);
  }
  const double* X = fArgument.get();
  const double* Y = fValue.get();
  // A NaN x stops the downward hunt at once: only the hunt itself says where.
  const int k = fMonotone && !std::isnan(x) ? MonotoneHunt(x, hint, true) : Hunt(x, hint);
  hint = k;
  const int lo = k < 0 ? 0 : (k > n - 2 ? n - 2 : k);
  return SplinePiece(X, Y, S, x, lo, lo + 1, kFast);
}

double KxDataInterpolation::CubicSplineInterpolation(double x, int& hint) const {
  // The nearby query in a few comparisons; everything else out of line, so
  // that this path saves no registers.
  const int n = fNumber;
  const double* X = fArgument.get();
  const double* S = fSecondDerivative.get();
  const int k = hint;
  if (S != nullptr && fMonotone && n >= 2 && k >= 0 && k < n - 1) {
    // The query in the hint's own interval (the hunt's first two comparisons)
    // or in the next one (its first three, then the bisection of [k+1, k+3)
    // or [k+1, n), which stops at k+1). Both comparisons fail for a NaN x.
    const bool asc = X[n - 1] >= X[0];
    const bool beyond = (x >= X[k + 1]) == asc;
    int at = -1;
    if (!beyond) {
      if ((x >= X[k]) == asc) at = k;
    } else if (k < n - 2 && (x >= X[k + 2]) != asc) {
      at = k + 1;
    }
    if (at >= 0) {
      // The hunt's end rules, for equal abscissae at either end.
      if (x == X[n - 1]) at = n - 2;
      if (x == X[0]) at = 0;
      hint = at;
      return SplinePiece(X, fValue.get(), S, x, at, at + 1, kFast);
    }
  }
  return HuntedSpline(x, hint);
}

double KxDataInterpolation::FastCubicSpline(double x, int k) const {
  if (LacksSpline(fSecondDerivative.get(), kFast)) return kNaN;
  // The searches' outside indices stand for the end intervals.
  if (k == -1) {
    k = 0;
  } else if (k == fNumber - 1) {
    k = fNumber - 2;
  }
  if (k < 0 || k > fNumber - 2) {
    InvalidCall(kFast, "Index out of range !");
    return kNaN;
  }
  return SplinePiece(fArgument.get(), fValue.get(), fSecondDerivative.get(), x, k, k + 1, kFast);
}

int KxDataInterpolation::LocateArgument(double x) const {
  if (IsEmpty(fNumber, kLocate)) return -1;
  const int n = fNumber;
  const double* X = fArgument.get();
  const bool asc = (X[n - 1] >= X[0]);
  const int lo = Bisect(X, asc, x, -1, n);
  if (x == X[0]) return 0;
  if (x == X[n - 1]) return n - 2;
  return lo;
}

void KxDataInterpolation::CorrelatedSearch(double x, int& index) const {
  if (IsEmpty(fNumber, kCorrelated)) {
    index = -1;
    return;
  }
  index = fMonotone && !std::isnan(x) ? MonotoneHunt(x, index, false) : Hunt(x, index);
}

// Hunt's index on a monotone table, for x not NaN. In a monotone table "x at
// or beyond X[j]" holds for a prefix of j, so any bracket narrowed by
// bisection gives the index of the full hunt. The hunt's two immediate stops
// come first. The hunt doubles its step as the full one does (O(log d) for a
// query d entries away) or, with `shortHunt`, gives up after about 20
// intervals (11 on tables beyond the caches) for the whole table (O(log n));
// a short bracket is bisected with branches, a long one (a far query, whose
// branches would mispredict) by conditional moves, prefetching on tables
// beyond the caches.
int KxDataInterpolation::MonotoneHunt(double x, int k, bool shortHunt) const {
  const int n = fNumber;
  const int reach = !shortHunt ? INT_MAX : (n <= kSelectLimit ? 8 : 4);
  const double* X = fArgument.get();
  const bool asc = (X[n - 1] >= X[0]);
  // Brackets (lo, hi): lo = -1 or x at or beyond X[lo]; hi = n or x before X[hi].
  auto bisect = [&](int lo, int hi) {
    constexpr int kShortBracket = 16;
    if (hi - lo <= kShortBracket) return Bisect(X, asc, x, lo, hi);
    return n <= kSelectLimit || fSecondDerivative == nullptr
               ? BisectSelect(X, asc, x, lo, hi)
               : BisectPrefetch(X, fValue.get(), fSecondDerivative.get(), asc, x, lo, hi);
  };
  if (k < 0 || k > n - 1) {
    k = bisect(-1, n);
  } else if ((x >= X[k]) == asc) {
    if (k == n - 1) return k;
    int lo = k;
    int hi = k + 1;
    for (int inc = 1; hi < n && (x >= X[hi]) == asc; inc += inc) {
      lo = hi;
      hi = inc <= reach && inc < n - lo ? lo + inc + 1 : n;
    }
    k = bisect(lo, hi);
  } else {
    if (k == 0) return -1;
    int hi = k;
    int lo = k - 1;
    for (int inc = 1; lo >= 0 && (x >= X[lo]) != asc; inc += inc) {
      hi = lo;
      lo = inc <= reach && inc <= hi ? hi - inc - 1 : -1;
    }
    k = bisect(lo, hi);
  }
  if (x == X[n - 1]) k = n - 2;
  if (x == X[0]) k = 0;
  return k;
}

int KxDataInterpolation::Hunt(double x, int index) const {
  const int n = fNumber;
  const double* X = fArgument.get();
  const bool asc = (X[n - 1] >= X[0]);
  int lo = index;
  int hi = 0;
  if (lo < 0 || lo > n - 1) {
    lo = -1;
    hi = n;
  } else {
    int inc = 1;
    if ((x >= X[lo]) == asc) {
      if (lo == n - 1) return lo;
      hi = lo + 1;
      while ((x >= X[hi]) == asc) {
        lo = hi;
        inc += inc;
        hi = lo + inc;
        if (hi > n - 1) {
          hi = n;
          break;
        }
      }
    } else {
      if (lo == 0) return -1;
      hi = lo--;
      while ((x < X[lo]) == asc) {
        hi = lo;
        inc += inc;
        if (inc >= hi) {
          lo = -1;
          break;
        }
        lo = hi - inc;
      }
    }
  }
  lo = Bisect(X, asc, x, lo, hi);
  if (x == X[n - 1]) lo = n - 2;
  if (x == X[0]) lo = 0;
  return lo;
}
