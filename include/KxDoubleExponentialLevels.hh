/// \file KxDoubleExponentialLevels.hh
/// The level loop of KxDoubleExponentialIntegration (and of the end pieces of
/// the weighted forms of KxAdaptiveIntegration): a template on the integrand,
/// so that a call of Integrate inlines the integrand into the loop. Not an
/// interface of its own: everything here may change between releases; the
/// behaviour is documented in KxDoubleExponentialIntegration.hh.
#ifndef KxDoubleExponentialLevels_hh
#define KxDoubleExponentialLevels_hh

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>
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
// Nodes evaluated before their terms are summed.
constexpr int kChunk = 32;

// The integrand's value as a double, without a cast where it is one already.
template <class R>
double ToDouble(R&& r) {
  if constexpr (std::is_same<std::decay_t<R>, double>::value)
    return r;
  else
    return static_cast<double>(r);
}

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

// Nodes per side added by a level: t = 1 ... 6 on level 0, the odd k with
// t = k / 2^level <= kTMax on the later ones.
constexpr int LevelCount(int level) {
  return level == 0 ? kLevel0 / 2 : ((13 << (level - 1)) + 1) / 2;
}
constexpr int LevelOffset(int level) {
  int offset = 0;
  for (int l = 0; l < level; ++l) offset += LevelCount(l);
  return offset;
}
static_assert(LevelOffset(kStored + 1) == kJ, "the stored levels fill the table");

// Outermost two nodes evaluated on one side (|t| largest first) and their |terms|.
struct Side {
  double t1 = 0.0, g1 = 0.0;
  double t2 = 0.0, g2 = 0.0;
  double significant = 0.0;  // largest |t| whose term was not negligible
  double limit = kTMax;      // no node beyond |t| = limit is evaluated

  void Record(double at, double g) {
    if (at > t1) {
      t2 = t1;
      g2 = g1;
      t1 = at;
      g1 = g;
    } else if (at > t2) {
      t2 = at;
      g2 = g;
    }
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

// Node table of the three maps, (d, w) pairs: per map the centre t = 0, then
// side t < 0 and side t > 0, each in the order the levels 0 ... kStored add
// their nodes, so that a level reads its nodes in sequence.
inline std::vector<double> Table() {
  std::vector<double> table(size_t(3) * kRow * 2);
  for (int map = 0; map < 3; ++map) {
    double* row = &table[size_t(map) * kRow * 2];
    const Node centre = MapNode(map, 0.0);
    row[0] = centre.d;
    row[1] = centre.w;
    for (int s = 0; s < 2; ++s)
      for (int level = 0; level <= kStored; ++level)
        for (int i = 0; i < LevelCount(level); ++i) {
          const int k = level == 0 ? i + 1 : 2 * i + 1;
          const Node n = MapNode(map, std::ldexp(double(s == 0 ? -k : k), -level));
          double* entry = row + 2 * (1 + s * kJ + LevelOffset(level) + i);
          entry[0] = n.d;
          entry[1] = n.w;
        }
  }
  return table;
}

// A node placed in the range: x, its distance factor d and its weight w, or
// !ok if x cannot be placed.
struct Placed {
  bool ok;
  double x, d, w;
};

// The levels of one integration of f(x, d) from a to b: the map chosen from
// the limits, the running sums and the two sides' limits.
template <class F>
class Levels {
 public:
  Levels(const double* table, F& f, bool two, double a, double b, int maxCalls)
      : fTable(table),
        fF(f),
        fTwo(two),
        fMaxCalls(maxCalls),
        fSign(a < b ? 1.0 : -1.0),
        fLo(std::min(a, b)),
        fHi(std::max(a, b)),
        fLoFinite(std::isfinite(fLo)),
        fMap(fLoFinite && std::isfinite(fHi)
                 ? TanhSinh
                 : (fLoFinite || std::isfinite(fHi) ? ExpSinh : SinhSinh)),
        fHw(0.5 * fHi - 0.5 * fLo) {  // halves first: no overflow for huge limits
    // x = origin + direction d: tanh-sinh from the lower limit for t < 0 and
    // the upper one for t > 0, exp-sinh from the finite limit outward.
    for (int s = 0; s < 2; ++s) {
      const bool fromLo = fMap == TanhSinh ? s == 0 : fLoFinite;
      fOrigin[s] = fromLo ? fLo : fHi;
      fDirection[s] = fromLo ? 1.0 : -1.0;
    }
  }

  Levels(const Levels&) = delete;
  Levels& operator=(const Levels&) = delete;

  // Refines level by level to max(absTol, relTol |value|).
  KxIntegrationResult Run(double absTol, double relTol) {
    KxIntegrationStatus status = KxIntegrationStatus::Roundoff;
    double h = 1.0;  // 2^-level, halved exactly
    for (int level = 0;; ++level, h *= 0.5) {
      if (level > 0 && !Affordable(h)) {
        status = KxIntegrationStatus::CallLimit;
        break;
      }
      Sweep(level, h);
      if (fNotFinite) break;
      const double l1 = h * fAccAbs;
      if (!std::isfinite(fAcc) || !std::isfinite(l1)) {
        // Finite terms whose sum overflows. On level 0 the integral itself is
        // out of range; later, the sum of a finer level (about the integral
        // over h): the last level's value and error stand, with Roundoff.
        fNotFinite = level == 0;
        break;
      }
      const double change = Estimate(level, h, l1);
      const double tol = std::max(absTol, relTol * std::fabs(fValue));
      if (level >= 2 && fError <= tol) {
        status = KxIntegrationStatus::Converged;
        break;
      }
      fStalls = level >= 3 && !(fError <= 0.5 * fErrPrevious) ? fStalls + 1 : 0;
      if (fStalls >= 2 || level == kMaxLevel) break;
      Advance(level, h, change);
    }
    if (fNotFinite) {
      fValue = std::numeric_limits<double>::quiet_NaN();
      fError = HUGE_VAL;
      status = KxIntegrationStatus::NotFinite;
    }
    return {fSign * fValue, fError, fCalls, status};
  }

 private:
  // The node (nd, nw) of the map placed on side s (0: t < 0, 1: t > 0).
  template <int M>
  Placed Place(double nd, double nw, int s) const {
    double x, d, w;
    if constexpr (M == TanhSinh) {
      d = fHw * nd;
      x = fOrigin[s] + fDirection[s] * d;
      w = fHw * nw;
      if (!(d > 0.0) || !(w > 0.0)) return {false, 0, 0, 0};
      if (!fTwo && !(x > fLo && x < fHi)) return {false, 0, 0, 0};
    } else if constexpr (M == ExpSinh) {
      d = nd;
      x = fOrigin[s] + fDirection[s] * d;
      w = nw;
      if (!(d > 0.0) || !std::isfinite(x) || !(w > 0.0) || !std::isfinite(w))
        return {false, 0, 0, 0};
      if (!fTwo && !(fLoFinite ? x > fLo : x < fHi)) return {false, 0, 0, 0};
    } else {
      x = nd;
      d = HUGE_VAL;
      w = nw;
      if (!std::isfinite(x) || !std::isfinite(w)) return {false, 0, 0, 0};
    }
    return {true, x, d, w};
  }

  // Whether the calls left cover the nodes a level of step h may need: the
  // odd k inside each side's limit.
  bool Affordable(double h) const {
    int needed = 0;
    for (const Side& s : fSides) needed += (int(std::floor(s.limit / h)) + 1) / 2;
    return !(needed > fMaxCalls - fCalls);
  }

  // Adds the new nodes of the level: the centre and t = 1 ... 6 on level 0,
  // then the odd k.
  void Sweep(int level, double h) {
    if (level == 0) {
      // The centre, placed as on side t < 0.
      const Node n{fTable[size_t(fMap) * kRow * 2], fTable[size_t(fMap) * kRow * 2 + 1]};
      const Placed p = fMap == TanhSinh  ? Place<TanhSinh>(n.d, n.w, 0)
                       : fMap == ExpSinh ? Place<ExpSinh>(n.d, n.w, 0)
                                         : Place<SinhSinh>(n.d, n.w, 0);
      if (!p.ok) {
        fSides[1].limit = 0.0;
      } else {
        const double term = p.w * fF(p.x, p.d);
        ++fCalls;
        // w > 0: the term is not finite whenever f is not.
        if (!std::isfinite(term)) {
          fNotFinite = true;
          return;
        }
        fAcc += term;
        fAccAbs += std::fabs(term);
      }
    }
    for (int s = 0; s < 2 && !fNotFinite; ++s) {
      if (fMap == TanhSinh)
        SweepSide<TanhSinh>(level, h, s);
      else if (fMap == ExpSinh)
        SweepSide<ExpSinh>(level, h, s);
      else
        SweepSide<SinhSinh>(level, h, s);
    }
  }

  // The level's nodes on side s, |t| rising, up to the side's limit, in
  // chunks: the integrand is called for a chunk of nodes first and the terms
  // summed after, so that no running sum waits on the calls.
  template <int M>
  void SweepSide(int level, double h, int s) {
    const int inside = int(std::floor(fSides[s].limit / h));  // k <= inside
    const int n = std::min(LevelCount(level), level == 0 ? inside : (inside + 1) / 2);
    double terms[kChunk];
    for (int i0 = 0; i0 < n;) {
      const int i1 = std::min(n, i0 + kChunk);
      const int finite = Evaluate<M>(level, h, s, i0, i1, terms);
      Accumulate(level, h, s, i0, terms, finite);
      if (finite < i1 - i0) return;  // the side is exhausted, or f is not finite
      i0 = i1;
    }
  }

  // Calls f at the nodes i0 <= i < i1 of the level on side s, from the table
  // while it has the level, else mapped on the spot; stores the terms and
  // returns their number, which stops short at a node that cannot be placed
  // (the side's new limit) or whose term is not finite.
  template <int M>
  int Evaluate(int level, double h, int s, int i0, int i1, double* terms) {
    const double* e =
        level <= kStored
            ? fTable + 2 * (size_t(fMap) * kRow + 1 + size_t(s) * kJ + size_t(LevelOffset(level)))
            : nullptr;
    int i = i0;
    for (; i < i1; ++i) {
      const int k = level == 0 ? i + 1 : 2 * i + 1;
      const Node node = e ? Node{e[2 * i], e[2 * i + 1]}
                          : MapNode(fMap, std::ldexp(double(s == 0 ? -k : k), -level));
      const Placed p = Place<M>(node.d, node.w, s);
      if (!p.ok) {
        fSides[s].limit = std::min(fSides[s].limit, double(k) * h);
        break;
      }
      const double term = p.w * fF(p.x, p.d);
      // w > 0: the term is not finite whenever f is not.
      if (!std::isfinite(term)) {
        fNotFinite = true;
        break;
      }
      terms[i - i0] = term;
    }
    // Counted here, not per call: a running count in memory would wait on each call.
    fCalls += i - i0 + (fNotFinite ? 1 : 0);
    return i - i0;
  }

  // Adds the count terms of the nodes from i0 on, in order, to the sums and
  // to side s's record.
  void Accumulate(int level, double h, int s, int i0, const double* terms, int count) {
    // t of the chunk's node j; exact: h is a power of 2.
    auto at = [level, h, i0](int j) {
      return double(level == 0 ? i0 + j + 1 : 2 * (i0 + j) + 1) * h;
    };
    double acc = fAcc, accAbs = fAccAbs;
    for (int j = 0; j < count; ++j) {
      acc += terms[j];
      accAbs += std::fabs(terms[j]);
    }
    fAcc = acc;
    fAccAbs = accAbs;
    if (level == 0)
      for (int j = 0; j < count; ++j) fLevel0[s][i0 + j + 1] = std::fabs(terms[j]);
    Side& side = fSides[s];
    // |t| rises along the sweep: the outermost significant node is the last
    // one, and only the last two can be the outermost nodes.
    for (int j = count - 1; j >= 0; --j)
      if (std::fabs(terms[j]) >= fThreshold) {
        side.significant = std::max(side.significant, at(j));
        break;
      }
    if (count >= 2) side.Record(at(count - 2), std::fabs(terms[count - 2]));
    if (count >= 1) side.Record(at(count - 1), std::fabs(terms[count - 1]));
  }

  // Value and error of the level with step h and sum of |f| l1; returns the
  // change from the previous level.
  double Estimate(int level, double h, double l1) {
    // A term is negligible when h |term| < eps l1.
    const double negligible = DBL_EPSILON * l1 / h;
    if (level == 0)
      // Level 0 ran before l1 was known: find its outermost significant nodes now.
      for (int s = 0; s < 2; ++s) {
        fSides[s].significant = 0.0;
        for (int k = 1; k <= 6 && k < kLevel0; ++k)
          if (fLevel0[s][k] >= negligible) fSides[s].significant = double(k);
      }
    fThreshold = 2.0 * negligible;  // for the nodes of the next level
    const double tails = fSides[0].Tail(h, negligible) + fSides[1].Tail(h, negligible);
    fValue = h * fAcc;
    const double change = std::fabs(fValue - fPrevious);
    // Once the levels converge double-exponentially, each relative change
    // is about the square of the previous one, or a higher power when the
    // last two changes fell faster; a change far below that is a coincidence
    // of a sum not yet converging (an interior singularity), so the previous
    // change raised to that power bounds it from below.
    const double expected = level >= 2 && l1 > 0.0 ? Expected(l1, change) : 0.0;
    fError = level == 0 ? HUGE_VAL : std::max(change, expected) + tails + 4.0 * DBL_EPSILON * l1;
    return change;
  }

  // Lower bound of the change of this level: l1 (c / l1)^p for the previous
  // change c, with p = 2, or the ratio of the logarithms of the last two
  // relative changes when they show faster convergence (at most 4). The
  // higher power only matters, and is only computed, when the change is
  // below the square.
  double Expected(double l1, double change) const {
    const double r1 = fChangePrevious / l1, r2 = fChangeBefore / l1;
    const double square = fChangePrevious * r1;
    if (!(change < square) || !(r1 > 0.0 && r1 < 1.0 && r2 > r1 && r2 < 1.0)) return square;
    const double p = std::min(4.0, std::log(r1) / std::log(r2));
    return p > 2.0 ? l1 * std::pow(r1, p) : square;
  }

  // Carries the level's estimate over to the next one.
  void Advance(int level, double h, double change) {
    // Nodes beyond the outermost significant one, plus one step, are skipped from now on.
    for (Side& s : fSides) s.limit = std::min(s.limit, s.significant + h);
    fPrevious = fValue;
    fChangeBefore = fChangePrevious;
    fChangePrevious = level == 0 ? 0.0 : change;
    fErrPrevious = fError;
  }

  const double* fTable;
  F& fF;
  const bool fTwo;  // nodes that round onto a finite limit may be taken
  const int fMaxCalls;
  const double fSign;
  const double fLo, fHi;
  const bool fLoFinite;
  const int fMap;
  const double fHw;                            // half width (tanh-sinh)
  double fOrigin[2] = {}, fDirection[2] = {};  // placement by side

  int fCalls = 0;
  double fAcc = 0.0;     // sum of w f over every node so far
  double fAccAbs = 0.0;  // sum of |w f|
  double fPrevious = 0.0;
  double fChangePrevious = 0.0;
  double fChangeBefore = 0.0;  // the change of the level before the previous one
  double fErrPrevious = HUGE_VAL;
  double fValue = 0.0;
  double fError = HUGE_VAL;
  int fStalls = 0;
  Side fSides[2];  // 0: t < 0, 1: t > 0
  double fThreshold = 0.0;
  bool fNotFinite = false;
  double fLevel0[2][7] = {};  // |terms| of level 0 by side and |k|
};

// Integral of f(x, d) from a to b (a != b, not NaN) to max(absTol, relTol
// |value|); two tells whether nodes that round onto a finite limit may be
// taken (f then reads d). Makes no report.
template <class F>
KxIntegrationResult Integrate(const double* table, F& f, bool two, double a, double b,
                              double absTol, double relTol, int maxCalls) {
  return Levels<F>(table, f, two, a, b, maxCalls).Run(absTol, relTol);
}

}  // namespace kxde

#endif
