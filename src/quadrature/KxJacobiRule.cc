#include <cmath>
#include <vector>

#include "KxNewtonRoot.hh"
#include "KxRecurrenceRule.hh"
#include "KxTaylorTail.hh"

namespace kxgauss {

namespace {

// The orthonormal recurrence for (1 - x)^alpha (1 + x)^beta on [-1, 1].
Recurrence JacobiRecurrence(double alpha, double beta, int n) {
  using T = long double;
  const T a = alpha, b = beta, s = a + b;
  Recurrence r;
  r.diag.resize(size_t(n));
  r.off.resize(size_t(n) + 1);
  r.diag[0] = (b - a) / (s + 2);
  for (int k = 1; k < n; ++k) r.diag[k] = (b - a) * (b + a) / ((2 * k + s) * (2 * k + s + 2));
  // off_1 on its own: the general form is 0/0 at alpha + beta = -1.
  r.off[1] = std::sqrt(4 * (a + 1) * (b + 1) / ((s + 2) * (s + 2) * (s + 3)));
  for (int k = 2; k <= n; ++k) {
    const T t = 2 * k + s;
    r.off[k] = std::sqrt(4 * T(k) * (k + a) * (k + b) * (k + s) / (t * t * (t + 1) * (t - 1)));
  }
  // 2^(s+1) Gamma(alpha + 1) Gamma(beta + 1) / Gamma(s + 2)
  r.logMoment = (s + 1) * std::log(T(2)) + LogGammaL(a + 1) + LogGammaL(b + 1) - LogGammaL(s + 2);
  return r;
}

// Gatteschi and Pittaluga's expansion of the roots in theta = arccos x,
// error O(n^-4) for |alpha|, |beta| <= 1/2 and a small part of the spacing
// for exponents up to a few units: theta of the i-th root from +1.
class GuessAngle {
 public:
  GuessAngle(double alpha, double beta, int n)
      : fAlpha(alpha),
        fRho(n + 0.5 * (alpha + beta + 1.0)),
        fCa(0.25 - alpha * alpha),
        fCb(0.25 - beta * beta) {}
  double operator()(int i) const {
    const double phi = (i + 0.5 * fAlpha - 0.25) * kPi / fRho;
    const double t = std::tan(0.5 * phi);
    return phi + (fCa / t - fCb * t) / (4.0 * fRho * fRho);
  }

 private:
  static constexpr double kPi = 3.141592653589793;
  double fAlpha, fRho, fCa, fCb;
};

std::vector<double> AsymptoticGuesses(double alpha, double beta, int n) {
  const GuessAngle angle(alpha, beta, n);
  std::vector<double> guess(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) guess[i - 1] = std::cos(angle(i));
  return guess;
}

// From this order on the rule is built in O(n) by the march below, from the
// first guesses for exponents up to kMarchExponent (they serve that far),
// by bracketing beyond, up to kMarchMaxExponent: the bracketing steps shrink
// as 4 / (exponent + 1), so far beyond the exponents it was measured on the
// march would take without end; there the recurrence path serves.
constexpr int kMarchOrder = 128;
constexpr double kMarchExponent = 10.0;
constexpr double kMarchMaxExponent = 1000.0;

// Exponents up to which the closed-form first guesses are tried first.
constexpr double kAsymptoticExponent = 2.0;

// Taylor coefficients about s = a of y, a solution of the Jacobi equation in
// s, the distance to the end x = 1 (gamma = alpha) or x = -1 (gamma = beta):
//   s (2 - s) y'' + (2 (gamma + 1) - (alpha + beta + 2) s) y' + lambda y = 0,
//   lambda = n (n + alpha + beta + 1).
// The series converges for |h| < min(a, 2 - a). Stops once three terms in a
// row fall below 1e-22 of the largest of |c_j| hmax^j; returns the count, or 0.
constexpr int kMaxTerms = 400;
struct JacobiEquation {
  long double gamma1;  ///< 2 (gamma + 1)
  long double sum2;    ///< alpha + beta + 2
  long double lambda;
};

int JacobiTaylor(const JacobiEquation& q, long double a, long double v, long double dv,
                 long double hmax, long double* c) {
  using T = long double;
  c[0] = v;
  c[1] = dv;
  const T lead = a * (2 - a);
  const T b0 = q.gamma1 - q.sum2 * a;
  const T b1 = 2 - 2 * a;
  kxgauss::TaylorTail<T> tail(std::fabs(v) + std::fabs(dv) * hmax, hmax, hmax);
  for (int j = 0; j + 2 < kMaxTerms; ++j) {
    const T tj = T(j);
    c[j + 2] =
        -((b0 + b1 * tj) * (tj + 1) * c[j + 1] + (q.lambda - q.sum2 * tj - tj * (tj - 1)) * c[j]) /
        (lead * (tj + 2) * (tj + 1));
    if (tail.Done(c[j + 2])) return j + 3;
  }
  return 0;
}

// Taylor coefficients about s = 0 of the solution regular there, y(0) = 1:
//   2 (j + 1)(j + gamma + 1) c_(j+1) = (j (j - 1) + (alpha + beta + 2) j - lambda) c_j.
// Taken to at most `hmax`; the same stopping rule as above.
int JacobiOrigin(const JacobiEquation& q, long double hmax, long double* c) {
  using T = long double;
  c[0] = 1;
  kxgauss::TaylorTail<T> tail(T(1), T(1), hmax);
  const T gamma = q.gamma1 / 2 - 1;
  for (int j = 0; j + 1 < kMaxTerms; ++j) {
    const T tj = T(j);
    c[j + 1] = (tj * (tj - 1) + q.sum2 * tj - q.lambda) * c[j] / (2 * (tj + 1) * (tj + gamma + 1));
    if (tail.Done(c[j + 1])) return j + 2;
  }
  return 0;
}

// The march from an end (s = 0, the solution regular there) to the root
// `last` counted from it: y and y' = dy/ds carried from root to root by the
// Taylor series, through intermediate points where the next guess lies more
// than reach s away (the component that goes like s^-gamma limits the
// step); each root by Newton iteration on the series from the guess
// 2 sin^2(theta_k / 2). Marching away from the end keeps that component,
// which rounding excites, decaying. Writes s and y'^2 of roots k = 1 .. last
// through put(k, s, 1 / (s (2 - s) y'^2)). False if a root did not converge or advance.
template <class Put>
bool MarchFromEnd(const JacobiEquation& q, const GuessAngle& angle, double gamma, int last,
                  Put put) {
  using T = long double;
  std::vector<T> c(kMaxTerms);
  const T reach = MarchReach(T(gamma));
  // The series about 0 is summed up to s0, where its terms do not cancel.
  const T s0 = 2 * std::fmax(T(gamma) + 1, T(1)) / q.lambda;
  int terms = JacobiOrigin(q, s0, c.data());
  if (terms == 0) return false;
  T s = s0, v = 0, dv = 0, previous = 0;
  kxgauss::TaylorValue(c.data(), terms, s, v, dv);
  auto taylor = [&q](T x, T u, T du, T hmax, T* coefficients) {
    return JacobiTaylor(q, x, u, du, hmax, coefficients);
  };
  auto radius = [](T x) { return std::fmin(x, 2 - x); };
  for (int k = 1; k <= last; ++k) {
    const double half = std::sin(0.5 * angle(k));
    if (!MarchToRoot(taylor, radius, 2 * T(half) * T(half), reach, previous, c.data(), s, v, dv))
      return false;
    previous = s;
    put(k, s, 1 / (s * (2 - s) * dv * dv));
  }
  return true;
}

// The squared local frequency of y in s: with q = s (2 - s) and
// P = (2 (gamma + 1) - (alpha + beta + 2) s) / q, u = y exp(int P / 2) solves
// u'' + (lambda / q - P^2 / 4 - P' / 2) u = 0.
long double Frequency2(const JacobiEquation& e, long double s) {
  using T = long double;
  const T q = s * (2 - s);
  const T b = e.gamma1 - e.sum2 * s;
  const T p = b / q;
  const T dp = (-e.sum2 * q - b * (2 - 2 * s)) / (q * q);
  return e.lambda / q - p * p / 4 - dp / 2;
}

// The root in (0, h) of the series c (m terms) whose values at the ends
// have opposite signs: Newton steps, bisection where a step leaves the
// bracket; true when the step has fallen below 1e-16 r + 1e-18 a.
bool BracketRoot(const long double* c, int m, long double a, long double h, long double& r) {
  using T = long double;
  T lo = 0, hi = h, ulo = c[0];
  for (int k = 0; k < 200; ++k) {
    T u = 0, du = 0;
    kxgauss::TaylorValue(c, m, r, u, du);
    if ((u > 0) == (ulo > 0)) {
      lo = r;
      ulo = u;
    } else {
      hi = r;
    }
    T next = r - u / du;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    const T step = next - r;
    r = next;
    if (std::fabs(step) <= T(1e-16) * r + T(1e-18) * a) return true;
    if (hi - lo <= T(1e-19) * r) return true;
  }
  return false;
}

// The march of MarchFromEnd without first guesses, for large exponents:
// steps of at most reach s and 0.4 of the local half period, each root
// bracketed by a sign change of y (after a root, by the sign of y') and
// found by Newton iteration on the series inside its bracket. y and y' are
// rescaled by powers of 2 where they would overflow; put receives the
// weights' factor with the scale undone.
template <class Put>
bool BracketMarchFromEnd(const JacobiEquation& q, double gamma, int last, Put put) {
  using T = long double;
  constexpr double kPi = 3.141592653589793;
  std::vector<T> c(kMaxTerms);
  const T reach = MarchReach(T(gamma));
  const T s0 = 2 * std::fmax(T(gamma) + 1, T(1)) / q.lambda;
  int terms = JacobiOrigin(q, s0, c.data());
  if (terms == 0) return false;
  T s = s0, v = 0, dv = 0;
  kxgauss::TaylorValue(c.data(), terms, s, v, dv);
  bool positive = v > 0;
  int k = 1;
  // For gamma <= 0 the first root may lie below s0 (at most one does).
  if (!positive && last >= 1) {
    T r = s0 / (1 - v);
    if (!BracketRoot(c.data(), terms, s0, s0, r) || !(r > 0 && r <= s0)) return false;
    kxgauss::TaylorValue(c.data(), terms, r, v, dv);
    s = r;
    put(k++, s, 1 / (s * (2 - s) * dv * dv));
    positive = dv > 0;
  }
  int e = 0;  // y and y' are scaled by 2^(-e)
  while (k <= last) {
    const T w2 = Frequency2(q, s);
    T h = reach * std::fmin(s, 2 - s);
    if (w2 > 0) h = std::fmin(h, T(0.4 * kPi) / std::sqrt(w2));
    terms = JacobiTaylor(q, s, v, dv, h, c.data());
    if (terms == 0) return false;
    T u = 0, du = 0;
    kxgauss::TaylorValue(c.data(), terms, h, u, du);
    if ((u > 0) == positive) {
      s += h;
      v = u;
      dv = du;
    } else {
      // A root in (0, h): Newton from the secant, kept inside the bracket.
      T r = v == 0 ? h / 2 : h * v / (v - u);
      if (!BracketRoot(c.data(), terms, s, h, r) || !(r > 0 && r <= h)) return false;
      kxgauss::TaylorValue(c.data(), terms, r, v, dv);
      s += r;
      put(k, s, std::ldexp(1 / (s * (2 - s) * dv * dv), -2 * e));
      ++k;
      positive = dv > 0;
    }
    if (!(s < 2) || !std::isfinite(dv)) return false;
    if (std::fabs(dv) > T(0x1p1000) || std::fabs(v) > T(0x1p1000)) {
      v = std::ldexp(v, -1000);
      dv = std::ldexp(dv, -1000);
      e += 1000;
    }
  }
  return true;
}

// The n-point rule in O(n), ascending: a march from each end to the root
// nearest the middle, where both must agree; that root's weight by Newton on
// the recurrence (the Christoffel number) fixes the constant C of each half
// in w = C / ((1 - x^2) y'^2).
bool JacobiMarch(const Recurrence& r, double alpha, double beta, int n, std::vector<Node>& rule) {
  using T = long double;
  const GuessAngle plus(alpha, beta, n), minus(beta, alpha, n);
  const int middle = (n + 1) / 2;  // counted from +1
  const T a = alpha, b = beta;
  const T lambda = T(n) * (T(n) + a + b + 1);
  rule.assign(size_t(n), Node{});
  // Until scaled, w holds 1 / ((1 - x^2) y'^2) for the y of its half.
  auto putPlus = [&rule, n](int k, T s, T u) {
    Node& v = rule[size_t(n - k)];
    v.z = 1 - s;
    v.w = u;
  };
  auto putMinus = [&rule](int k, T s, T u) {
    Node& v = rule[size_t(k - 1)];
    v.z = s - 1;
    v.w = u;
  };
  const size_t centre = size_t(n - middle);
  const JacobiEquation toMinus{2 * (b + 1), a + b + 2, lambda},
      toPlus{2 * (a + 1), a + b + 2, lambda};
  const bool guessed = alpha <= kMarchExponent && beta <= kMarchExponent;
  if (!(guessed ? MarchFromEnd(toMinus, minus, beta, n + 1 - middle, putMinus)
                : BracketMarchFromEnd(toMinus, beta, n + 1 - middle, putMinus)))
    return false;
  const Node fromMinus = rule[centre];
  if (!(guessed ? MarchFromEnd(toPlus, plus, alpha, middle, putPlus)
                : BracketMarchFromEnd(toPlus, alpha, middle, putPlus)))
    return false;
  const double spread = 1.0 + std::fabs(alpha) + std::fabs(beta);
  const double x0 = double(rule[centre].z);
  Node exact;
  if (!NewtonNode(r, x0, (1.0 - x0) * (1.0 + x0) / spread, exact)) return false;
  if (!(std::fabs(fromMinus.z - exact.z) <= 1e-12L * (1 - exact.z * exact.z) &&
        std::fabs(rule[centre].z - exact.z) <= 1e-12L * (1 - exact.z * exact.z)))
    return false;
  const T cPlus = exact.w / rule[centre].w, cMinus = exact.w / fromMinus.w;
  for (size_t i = 0; i < size_t(n); ++i) {
    Node& v = rule[i];
    v.w *= i < centre ? cMinus : cPlus;
    v.x = double(v.z);
  }
  rule[centre] = exact;
  return true;
}

}  // namespace

int JacobiRule(double alpha, double beta, int n, std::vector<Node>& rule, bool& sound) {
  const Recurrence r = JacobiRecurrence(alpha, beta, n);
  const double spread = 1.0 + std::fabs(alpha) + std::fabs(beta);
  auto scale = [spread](double z) { return (1.0 - z) * (1.0 + z) / spread; };
  int failed = 0;
  sound = false;
  const bool asymptotic =
      std::fabs(alpha) <= kAsymptoticExponent && std::fabs(beta) <= kAsymptoticExponent;
  if (n >= kMarchOrder && alpha <= kMarchMaxExponent && beta <= kMarchMaxExponent) {
    sound = JacobiMarch(r, alpha, beta, n, rule) && SortAndCheck(rule, -1.0, 1.0, r.logMoment);
    if (sound) return 0;
  }
  if (asymptotic) {
    failed = RuleFromGuesses(r, AsymptoticGuesses(alpha, beta, n), scale, rule);
    sound = failed == 0 && SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  if (!sound) {
    failed = RuleFromGuesses(r, EigenvalueGuesses(r), scale, rule);
    sound = failed == 0 && SortAndCheck(rule, -1.0, 1.0, r.logMoment);
  }
  return failed;
}

bool UnitRuleIsSound(const double* x, const double* w, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += w[i];
  return RuleIsSound(x, w, n, false, -1.0, 1.0, sum, 2.0);
}

}  // namespace kxgauss
