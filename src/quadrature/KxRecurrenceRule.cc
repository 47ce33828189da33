/*
 * Turns a three-term recurrence into Gaussian nodes and weights. The eigenvalues of its
 * tridiagonal matrix give first guesses in double; Newton steps on the recurrence then refine a
 * guess in long double and take the weight from the same evaluation. A rule passes only if its
 * sorted nodes ascend strictly and its weights add up to the moment. The Recurrence is only read,
 * so one serves all roots.
 */
#include "KxRecurrenceRule.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "KxNewtonRoot.hh"

namespace kxgauss {

long double LogGammaL(long double x) {
#if defined(__GLIBC__)
  int sign = 0;
  return ::lgammal_r(x, &sign);
#else
  return std::lgamma(x);
#endif
}

bool TridiagonalEigenvalues(const Recurrence& r, double* d) {
  const int n = r.Order();
  // e[i] couples rows i and i + 1.
  std::vector<double> e(size_t(n) + 1, 0.0);
  for (int i = 0; i < n; ++i) {
    d[i] = double(r.diag[i]);
    // The shift by one puts off[1] into e[0]; e[n - 1] stays 0, as off[n] couples to p_n, outside
    // the matrix.
    if (i + 1 < n) e[i] = double(r.off[i + 1]);
  }
  bool ok = true;
  for (int l = 0; l < n; ++l) {
    for (int sweep = 0;; ++sweep) {
      int m = l;
      for (; m < n - 1; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // A coupling this small is lost in rounding beside its diagonal neighbours, so the matrix
        // splits here; m == l then means that d[l] has settled.
        if (std::fabs(e[m]) <= DBL_EPSILON * dd) break;
      }
      if (m == l) break;
      if (sweep == 60) {
        ok = false;
        break;
      }
      // Wilkinson shift from the leading 2 x 2 block, then a QL sweep from m up to l.
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double h = std::hypot(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + std::copysign(h, g));
      double s = 1.0, c = 1.0, p = 0.0;
      int i = m - 1;
      for (; i >= l; --i) {
        const double f = s * e[i];
        const double b = c * e[i];
        h = std::hypot(f, g);
        e[i + 1] = h;
        if (h == 0.0) {
          // Split: the block below decoupled; sweep again.
          d[i + 1] -= p;
          e[m] = 0.0;
          break;
        }
        s = f / h;
        c = g / h;
        g = d[i + 1] - p;
        h = (d[i] - g) * s + 2.0 * c * b;
        p = s * h;
        d[i + 1] = g + p;
        g = c * h - b;
      }
      // i >= l only after the early break, which has already updated d and e[m]; the lines below
      // finish a complete sweep.
      if (i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    }
  }
  return ok;
}

namespace {

// p_n, p_n' and the Christoffel sum S = sum_(k<n) p_k^2 with S', all scaled
// by 2^(-e) (S by 2^(-2e)), for p_0 = 1.
struct Evaluation {
  long double p, dp, s, ds;
  int e;
};

Evaluation Evaluate(const Recurrence& r, long double z) {
  const int n = r.Order();
  long double q0 = 0, q1 = 1, d0 = 0, d1 = 0, s = 0, ds = 0;
  int e = 0;
  for (int k = 0; k < n; ++k) {
    // Added before the recurrence advances, so the sum ends at p_(n-1) and leaves out p_n.
    s += q1 * q1;
    ds += 2 * q1 * d1;
    const long double t = z - r.diag[k];
    const long double inv = 1 / r.off[k + 1];
    const long double q2 = (t * q1 - r.off[k] * q0) * inv;
    const long double d2 = (t * d1 + q1 - r.off[k] * d0) * inv;
    q0 = q1;
    q1 = q2;
    d0 = d1;
    d1 = d2;
    // A common factor leaves p / p' and S' / S unchanged; S is quadratic in p, hence the squared
    // factor.
    if (std::fabs(q1) > kBig || std::fabs(d1) > kBig) {
      q0 *= kSmall;
      q1 *= kSmall;
      d0 *= kSmall;
      d1 *= kSmall;
      s *= kSmall * kSmall;
      ds *= kSmall * kSmall;
      e += kBigExponent;
    }
  }
  return {q1, d1, s, ds, e};
}

}  // namespace

bool NewtonNode(const Recurrence& r, double x, double scale, Node& out) {
  long double z = x;
  for (int step = 1;; ++step) {
    const Evaluation v = Evaluate(r, z);
    const long double dz = -v.p / v.dp;
    const bool done = std::fabs(dz) <= 1e-9L * scale;
    // A step that is not finite or the twelfth one also ends here, so out is filled even when the
    // result is false.
    if (done || step >= 12 || !std::isfinite(dz)) {
      // lambda = moment / S at z, moved to z + dz along d ln lambda / dz = -S'/S.
      const long double lambda = std::exp(r.logMoment - std::log(v.s)) * (1 - v.ds / v.s * dz);
      out.z = z + dz;
      out.x = double(out.z);
      // The true S is v.s times 2^(2e), so its reciprocal takes 2^(-2e). For n = 1, S = 1 and S' =
      // 0, and the weight is the whole moment.
      out.w = std::ldexp(lambda, -2 * v.e);
      return done;
    }
    z += dz;
  }
}

bool SortAndCheck(std::vector<Node>& rule, double lo, double hi, long double logMoment) {
  std::sort(rule.begin(), rule.end(), [](const Node& a, const Node& b) { return a.x < b.x; });
  long double sum = 0;
  for (size_t i = 0; i < rule.size(); ++i) {
    const Node& v = rule[i];
    // The negated comparisons also reject NaN, which would pass a test written as x < lo.
    if (!(v.x >= lo && v.x <= hi) || !(v.w >= 0) || !std::isfinite(v.w)) return false;
    // Strict order rejects two guesses that converged to the same root.
    if (i > 0 && !(v.x > rule[i - 1].x)) return false;
    sum += v.w;
  }
  const long double moment = std::exp(logMoment);
  return std::fabs(sum - moment) <= 1e-10L * moment;
}

bool WeightOverflows(const std::vector<Node>& rule) {
  for (const Node& v : rule)
    if (v.w > DBL_MAX) return true;
  return false;
}

}  // namespace kxgauss
