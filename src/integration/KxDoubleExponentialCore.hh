// The double-exponential levels, shared by KxDoubleExponentialIntegration and
// the end pieces of the weighted forms of KxAdaptiveIntegration.
#ifndef KxDoubleExponentialCore_hh
#define KxDoubleExponentialCore_hh

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "KxAdaptiveIntegration.hh"

namespace kxde {

constexpr double kHalfPi = 1.5707963267948966;

// The tables hold t = j / 2^kStored for |j| <= kJ, i.e. |t| <= 6.5.
constexpr int kStored = 7;
constexpr int kJ = 832;
constexpr int kRow = 2 * kJ + 1;
constexpr double kTMax = 6.5;
constexpr int kMaxLevel = 12;
// Level 0 has the nodes t = -6 ... 6.
constexpr int kLevel0 = 13;

enum Map { TanhSinh = 0, ExpSinh = 1, SinhSinh = 2 };

// d is the distance factor (tanh-sinh: 1 - |tanh u|; exp-sinh: e^u;
// sinh-sinh: x itself) and w the weight dx/dt, for u = pi/2 sinh t.
struct Node {
  double d;
  double w;
};

inline Node MapNode(int map, double t) {
  const double ch = std::cosh(t);
  const double u = kHalfPi * std::sinh(t);
  switch (map) {
    case TanhSinh: {
      // 1 - tanh|u| = 2e/(1 + e) and sech^2 u = 4e/(1 + e)^2 with e = exp(-2|u|).
      const double e = std::exp(-2.0 * std::fabs(u));
      return {2.0 * e / (1.0 + e), kHalfPi * ch * 4.0 * e / ((1.0 + e) * (1.0 + e))};
    }
    case ExpSinh: {
      const double eu = std::exp(u);
      return {eu, kHalfPi * ch * eu};
    }
    default:
      return {std::sinh(u), kHalfPi * ch * std::cosh(u)};
  }
}

// Outermost two nodes evaluated on one side (|t| largest first) and their |terms|.
struct Side {
  double t1 = 0.0, g1 = 0.0;
  double t2 = 0.0, g2 = 0.0;
  double significant = 0.0;  // largest |t| whose term was not negligible
  double limit = kTMax;      // no node beyond |t| = limit is evaluated

  void Record(double at, double g, double threshold) {
    if (at > t1) {
      t2 = t1;
      g2 = g1;
      t1 = at;
      g1 = g;
    } else if (at > t2) {
      t2 = at;
      g2 = g;
    }
    if (g >= threshold) significant = std::max(significant, at);
  }
  // Bound of the terms beyond the outermost node, summed with step h: the
  // terms decay at least geometrically at the ratio of the last two.
  double Tail(double h, double negligible) const {
    if (g1 < negligible) return 0.0;
    if (!(g2 > g1)) return HUGE_VAL;
    const double r = g1 / g2;
    return h * g1 * r / (1.0 - r);
  }
};

// Node table for t = j / 2^kStored, |j| <= kJ, of the three maps: (d, w) pairs.
inline std::vector<double> Table() {
  std::vector<double> table(size_t(3) * kRow * 2);
  for (int map = 0; map < 3; ++map)
    for (int j = -kJ; j <= kJ; ++j) {
      const Node n = MapNode(map, std::ldexp(double(j), -kStored));
      double* entry = &table[(size_t(map) * kRow + size_t(j + kJ)) * 2];
      entry[0] = n.d;
      entry[1] = n.w;
    }
  return table;
}

// Integral of f(x, d) from a to b (a != b, not NaN) to max(absTol, relTol
// |value|); two tells whether nodes that round onto a finite limit may be
// taken (f then reads d). Makes no report.
template <class F>
KxIntegrationResult Integrate(const double* table, F& f, bool two, double a, double b,
                              double absTol, double relTol, int maxCalls) {
  const double sign = a < b ? 1.0 : -1.0;
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const bool loFinite = std::isfinite(lo);
  const bool hiFinite = std::isfinite(hi);
  const int map = loFinite && hiFinite ? TanhSinh : (loFinite || hiFinite ? ExpSinh : SinhSinh);
  const double hw = 0.5 * hi - 0.5 * lo;  // halves first: no overflow for huge limits

  // Node t = k / 2^level; the term w f(x), or false if x cannot be placed.
  auto node = [&](int level, int k) -> Node {
    if (level <= kStored) {
      const double* entry =
          &table[(size_t(map) * kRow + size_t(k * (1 << (kStored - level)) + kJ)) * 2];
      return {entry[0], entry[1]};
    }
    return MapNode(map, std::ldexp(double(k), -level));
  };
  struct Placed {
    bool ok;
    double x, d, w;
  };
  auto place = [&](const Node& n, bool right) -> Placed {
    double x, d, w;
    switch (map) {
      case TanhSinh:
        d = hw * n.d;
        x = right ? hi - d : lo + d;
        w = hw * n.w;
        if (!(d > 0.0) || !(w > 0.0)) return {false, 0, 0, 0};
        if (!two && !(x > lo && x < hi)) return {false, 0, 0, 0};
        break;
      case ExpSinh:
        // t runs from the finite limit outward.
        d = n.d;
        x = loFinite ? lo + d : hi - d;
        w = n.w;
        if (!(d > 0.0) || !std::isfinite(x) || !(w > 0.0) || !std::isfinite(w))
          return {false, 0, 0, 0};
        if (!two && !(loFinite ? x > lo : x < hi)) return {false, 0, 0, 0};
        break;
      default:
        x = n.d;
        d = HUGE_VAL;
        w = n.w;
        if (!std::isfinite(x) || !std::isfinite(w)) return {false, 0, 0, 0};
        break;
    }
    return {true, x, d, w};
  };

  int calls = 0;
  double acc = 0.0;     // sum of w f over every node so far
  double accAbs = 0.0;  // sum of |w f|
  double previous = 0.0;
  double changePrevious = 0.0;
  double errPrevious = HUGE_VAL;
  double value = 0.0;
  double error = HUGE_VAL;
  int stalls = 0;
  Side sides[2];  // 0: t < 0, 1: t > 0
  double threshold = 0.0;
  bool notFinite = false;
  double level0[2][7] = {};  // |terms| of level 0 by side and |k|
  KxIntegrationStatus status = KxIntegrationStatus::Roundoff;

  // Evaluates the node (level, k) on side s; false once the side is exhausted.
  auto visit = [&](int level, double step, int k, int s) -> bool {
    const double t = double(std::abs(k)) * step;  // exact: step is a power of 2
    if (t > sides[s].limit) return false;
    const Placed p = place(node(level, k), k > 0);
    if (!p.ok) {
      sides[s].limit = std::min(sides[s].limit, t);
      return false;
    }
    const double fx = f(p.x, p.d);
    ++calls;
    const double term = p.w * fx;
    if (!std::isfinite(fx) || !std::isfinite(term)) {
      notFinite = true;
      return false;
    }
    acc += term;
    accAbs += std::fabs(term);
    if (k == 0) return true;
    sides[s].Record(t, std::fabs(term), threshold);
    if (level == 0) level0[s][std::abs(k)] = std::fabs(term);
    return true;
  };

  for (int level = 0;; ++level) {
    const double h = std::ldexp(1.0, -level);
    if (level > 0) {
      // Nodes this level may need: the odd k inside each side's limit.
      int needed = 0;
      for (const Side& s : sides) needed += (int(std::floor(s.limit / h)) + 1) / 2;
      if (needed > maxCalls - calls) {
        status = KxIntegrationStatus::CallLimit;
        break;
      }
    }
    const int stride = level == 0 ? 1 : 2;
    if (level == 0) {
      visit(0, 1.0, 0, 1);
      if (notFinite) break;
    }
    for (int s = 0; s < 2 && !notFinite; ++s)
      for (int k = 1; visit(level, h, s == 0 ? -k : k, s); k += stride) {
      }
    if (notFinite) break;
    const double l1 = h * accAbs;
    if (!std::isfinite(acc) || !std::isfinite(l1)) {
      // Finite terms whose sum overflows. On level 0 the integral itself is
      // out of range; later, the sum of a finer level (about the integral
      // over h): the last level's value and error stand, with Roundoff.
      notFinite = level == 0;
      break;
    }
    // A term is negligible when h |term| < eps l1.
    const double negligible = DBL_EPSILON * l1 / h;
    if (level == 0)
      // Level 0 ran before l1 was known: find its outermost significant nodes now.
      for (int s = 0; s < 2; ++s) {
        sides[s].significant = 0.0;
        for (int k = 1; k <= 6 && k < kLevel0; ++k)
          if (level0[s][k] >= negligible) sides[s].significant = double(k);
      }
    threshold = 2.0 * negligible;  // for the nodes of the next level
    value = h * acc;
    const double tails = sides[0].Tail(h, negligible) + sides[1].Tail(h, negligible);
    value = h * acc;
    const double change = std::fabs(value - previous);
    // Once the levels converge double-exponentially, each change is about
    // the square of the previous one over l1; a change far below that is a
    // coincidence of a sum not yet converging (an interior singularity), so
    // the previous change's square bounds it from below.
    const double expected = level >= 2 && l1 > 0.0 ? changePrevious * (changePrevious / l1) : 0.0;
    error = level == 0 ? HUGE_VAL : std::max(change, expected) + tails + 4.0 * DBL_EPSILON * l1;
    const double tol = std::max(absTol, relTol * std::fabs(value));
    if (level >= 2 && error <= tol) {
      status = KxIntegrationStatus::Converged;
      break;
    }
    stalls = level >= 3 && !(error <= 0.5 * errPrevious) ? stalls + 1 : 0;
    if (stalls >= 2 || level == kMaxLevel) break;
    // Nodes beyond the outermost significant one, plus one step, are skipped from now on.
    for (Side& s : sides) s.limit = std::min(s.limit, s.significant + h);
    previous = value;
    changePrevious = level == 0 ? 0.0 : change;
    errPrevious = error;
  }

  if (notFinite) {
    value = NAN;
    error = HUGE_VAL;
    status = KxIntegrationStatus::NotFinite;
  }
  return {sign * value, error, calls, status};
}

}  // namespace kxde

#endif
