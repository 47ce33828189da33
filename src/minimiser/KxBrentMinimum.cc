#include "KxBrentMinimum.hh"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "KxException.hh"

namespace {

const char* const kOrigin = "KxBrentMinimum::Minimize()";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kEps = std::numeric_limits<double>::epsilon();
// (3 - sqrt 5) / 2: the golden-section fraction of the larger part.
const double kGolden = 0.3819660112501051;

double Rank(double v) {
  return std::isfinite(v) ? v : kInf;
}

// A point of the search: abscissa, value as returned, value as ranked.
struct Point {
  double x;
  double raw;
  double f;
};

const char* BadArguments(double tolerance, int maxCalls, double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return "interval end NaN or infinite";
  if (!(tolerance >= 0.0)) return "tolerance NaN or negative";
  if (maxCalls < 1) return "maxCalls below 1";
  return nullptr;
}

// The bracket [a, b]; x the best point, w the second best, v the previous w;
// d the last step and e the one before it, whose size decides whether a
// parabola may be trusted.
struct Search {
  double a;
  double b;
  Point x;
  Point w;
  Point v;
  double d;
  double e;
};

// Takes the step to the minimum of the parabola through x, w, v, x + p / q,
// if it moves less than half the step before last and stays inside the
// bracket; false, and nothing changed, if not.
bool ParabolicStep(Search& s, double m, double tol1, double tol2) {
  const Point& x = s.x;
  if (!(std::fabs(s.e) > tol1 && x.f < kInf && s.w.f < kInf && s.v.f < kInf)) return false;
  const double r = (x.x - s.w.x) * (x.f - s.v.f);
  double q = (x.x - s.v.x) * (x.f - s.w.f);
  double p = (x.x - s.v.x) * q - (x.x - s.w.x) * r;
  q = 2.0 * (q - r);
  if (q > 0.0) {
    p = -p;
  } else {
    q = -q;
  }
  if (!(std::fabs(p) < std::fabs(0.5 * q * s.e) && p > q * (s.a - x.x) && p < q * (s.b - x.x)))
    return false;
  s.e = s.d;
  s.d = p / q;
  const double u = x.x + s.d;
  if (u - s.a < tol2 || s.b - u < tol2) s.d = x.x < m ? tol1 : -tol1;
  return true;
}

// The step from x to the next point: parabolic where trusted, otherwise the
// golden section of the larger part of the bracket; never shorter than tol1,
// where values no longer tell points apart.
double NextStep(Search& s, double tol1, double tol2) {
  const double m = 0.5 * s.a + 0.5 * s.b;
  if (!ParabolicStep(s, m, tol1, tol2)) {
    s.e = s.x.x < m ? s.b - s.x.x : s.a - s.x.x;
    s.d = kGolden * s.e;
  }
  return std::fabs(s.d) >= tol1 ? s.d : (s.d > 0.0 ? tol1 : -tol1);
}

// Narrows the bracket by the new point u and ranks it among x, w, v. A tie
// keeps x and cuts the bracket at u: where the values are flat to rounding
// this closes on x instead of walking away from it.
void Take(Search& s, const Point& u) {
  if (u.f < s.x.f) {
    if (u.x < s.x.x) {
      s.b = s.x.x;
    } else {
      s.a = s.x.x;
    }
    s.v = s.w;
    s.w = s.x;
    s.x = u;
  } else {
    if (u.x < s.x.x) {
      s.a = u.x;
    } else {
      s.b = u.x;
    }
    if (u.f <= s.w.f || s.w.x == s.x.x) {
      s.v = s.w;
      s.w = u;
    } else if (u.f <= s.v.f || s.v.x == s.x.x || s.v.x == s.w.x) {
      s.v = u;
    }
  }
}

// The result at the best point x, with the report of a search that did not
// converge.
KxMinimum1D Finish(const Point& x, int calls, bool converged, int maxCalls) {
  KxMinimumStatus status = KxMinimumStatus::Converged;
  if (!(x.f < kInf)) {
    status = KxMinimumStatus::NotFinite;
    KxException(kOrigin, "Error", KxExceptionSeverity(0), "no finite value on the interval");
  } else if (!converged) {
    status = KxMinimumStatus::CallLimit;
    KxException(kOrigin, "Error", KxExceptionSeverity(0),
                ("call limit of " + std::to_string(maxCalls) + " reached").c_str());
  }
  return {x.x, x.raw, calls, status};
}

}  // namespace

KxBrentMinimum::KxBrentMinimum(double tolerance, int maxCalls)
    : fTolerance(tolerance), fMaxCalls(maxCalls) {}

KxMinimum1D KxBrentMinimum::Run(FunctionRef f, double a, double b) const {
  if (const char* fault = BadArguments(fTolerance, fMaxCalls, a, b)) {
    KxException(kOrigin, "InvalidCall", KxExceptionSeverity(0), fault);
    return {kNaN, kNaN, 0, KxMinimumStatus::BadInput};
  }
  if (a > b) std::swap(a, b);
  const double tol = std::max(fTolerance, 4.0 * kEps);
  int calls = 0;
  auto evaluate = [&f, &calls](double x) {
    const double raw = f(x);
    ++calls;
    return Point{x, raw, Rank(raw)};
  };

  const Point first = evaluate(a + kGolden * (b - a));
  Search s{a, b, first, first, first, 0.0, 0.0};
  bool converged = false;
  while (true) {
    const double tol1 = 0.5 * tol * (std::fabs(s.x.x) + 1.0);
    const double tol2 = 2.0 * tol1;
    if (std::max(s.x.x - s.a, s.b - s.x.x) <= tol2) {
      converged = true;
      break;
    }
    if (calls >= fMaxCalls) break;
    const double step = NextStep(s, tol1, tol2);
    Take(s, evaluate(s.x.x + step));
  }
  return Finish(s.x, calls, converged, fMaxCalls);
}
