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

  // x the best point, w the second best, v the previous w; d the last step and
  // e the one before it, whose size decides whether a parabola may be trusted.
  Point x = evaluate(a + kGolden * (b - a));
  Point w = x, v = x;
  double d = 0.0, e = 0.0;
  bool converged = false;
  while (true) {
    const double m = 0.5 * a + 0.5 * b;
    const double tol1 = 0.5 * tol * (std::fabs(x.x) + 1.0);
    const double tol2 = 2.0 * tol1;
    if (std::max(x.x - a, b - x.x) <= tol2) {
      converged = true;
      break;
    }
    if (calls >= fMaxCalls) break;
    bool golden = true;
    if (std::fabs(e) > tol1 && x.f < kInf && w.f < kInf && v.f < kInf) {
      // Minimum of the parabola through x, w, v: x + p / q.
      const double r = (x.x - w.x) * (x.f - v.f);
      double q = (x.x - v.x) * (x.f - w.f);
      double p = (x.x - v.x) * q - (x.x - w.x) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) {
        p = -p;
      } else {
        q = -q;
      }
      const double before = e;
      // Accepted if it moves less than half the step before last and stays
      // inside the bracket.
      if (std::fabs(p) < std::fabs(0.5 * q * before) && p > q * (a - x.x) && p < q * (b - x.x)) {
        e = d;
        d = p / q;
        const double u = x.x + d;
        if (u - a < tol2 || b - u < tol2) d = x.x < m ? tol1 : -tol1;
        golden = false;
      }
    }
    if (golden) {
      e = x.x < m ? b - x.x : a - x.x;
      d = kGolden * e;
    }
    // Never closer than tol1 to x, where values no longer tell points apart.
    const double step = std::fabs(d) >= tol1 ? d : (d > 0.0 ? tol1 : -tol1);
    const Point u = evaluate(x.x + step);
    // A tie keeps x and cuts the bracket at u: where the values are flat to
    // rounding this closes on x instead of walking away from it.
    if (u.f < x.f) {
      if (u.x < x.x) {
        b = x.x;
      } else {
        a = x.x;
      }
      v = w;
      w = x;
      x = u;
    } else {
      if (u.x < x.x) {
        a = u.x;
      } else {
        b = u.x;
      }
      if (u.f <= w.f || w.x == x.x) {
        v = w;
        w = u;
      } else if (u.f <= v.f || v.x == x.x || v.x == w.x) {
        v = u;
      }
    }
  }
  KxMinimumStatus status = KxMinimumStatus::Converged;
  if (!(x.f < kInf)) {
    status = KxMinimumStatus::NotFinite;
    KxException(kOrigin, "Error", KxExceptionSeverity(0), "no finite value on the interval");
  } else if (!converged) {
    status = KxMinimumStatus::CallLimit;
    KxException(kOrigin, "Error", KxExceptionSeverity(0),
                ("call limit of " + std::to_string(fMaxCalls) + " reached").c_str());
  }
  return {x.x, x.raw, calls, status};
}
