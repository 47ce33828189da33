// The weighted forms of KxAdaptiveIntegration: oscillatory and Fourier
// integrals, Cauchy principal values, algebraic-logarithmic end weights.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "KxAdaptiveIntegration.hh"
#include "KxDoubleExponentialLevels.hh"
#include "KxIntegrationReport.hh"
#include "KxKronrod15.hh"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kN = 25;           // Chebyshev nodes of the moment rule
constexpr int kLow = 13;         // coefficients of the lower-degree comparison
constexpr int kPieceCalls = 25;  // most calls one piece estimate makes
constexpr int kMinCalls = 2 * kPieceCalls;
constexpr int kEndCalls = 1000;  // most calls of one double-exponential end piece

struct Estimate {
  double value;
  double error;
  bool finite;
};

// 7/15 Gauss-Kronrod estimate of g on [a, b], with the error scaling of the
// unweighted integrator: resasc min(1, (200 |K - G| / resasc)^1.5), never
// below 50 eps resabs.
template <class G>
Estimate Kronrod15(G& g, double a, double b, int& calls) {
  static const KxKronrod15Pair r = KxKronrod15();
  const double centre = 0.5 * a + 0.5 * b;
  const double half = 0.5 * b - 0.5 * a;
  double fv[15];
  fv[14] = g(centre);
  double resk = r.wk[7] * fv[14];
  double resg = r.wg[3] * fv[14];
  double resabs = std::fabs(resk);
  for (int j = 0; j < 7; ++j) {
    const double dx = half * r.xk[j];
    fv[2 * j] = g(centre - dx);
    fv[2 * j + 1] = g(centre + dx);
    const double s = fv[2 * j] + fv[2 * j + 1];
    resk += r.wk[j] * s;
    resabs += r.wk[j] * (std::fabs(fv[2 * j]) + std::fabs(fv[2 * j + 1]));
    if (j & 1) resg += r.wg[j / 2] * s;
  }
  calls += 15;
  const double mean = 0.5 * resk;
  double resasc = r.wk[7] * std::fabs(fv[14] - mean);
  for (int j = 0; j < 7; ++j)
    resasc += r.wk[j] * (std::fabs(fv[2 * j] - mean) + std::fabs(fv[2 * j + 1] - mean));
  const double ah = std::fabs(half);
  Estimate e{resk * half, std::fabs((resk - resg) * half), true};
  resasc *= ah;
  resabs *= ah;
  if (resasc != 0.0 && e.error != 0.0) {
    const double s = 200.0 * e.error / resasc;
    e.error = resasc * std::min(1.0, s * std::sqrt(s));
  }
  if (resabs > DBL_MIN / (50.0 * DBL_EPSILON))
    e.error = std::max(50.0 * DBL_EPSILON * resabs, e.error);
  e.finite = std::isfinite(e.value) && std::isfinite(e.error);
  return e;
}

// cos(k (j + 1/2) pi / 25): T_k at the interior Chebyshev nodes t_j = cos((j + 1/2) pi / 25).
struct ChebyshevTable {
  double c[kN][kN];
  ChebyshevTable() {
    for (int k = 0; k < kN; ++k)
      for (int j = 0; j < kN; ++j) c[k][j] = std::cos(k * (j + 0.5) * kPi / kN);
  }
};
const ChebyshevTable& Table() {
  static const ChebyshevTable table;
  return table;
}

// Chebyshev coefficients of g on [centre - h, centre + h] from its values at
// the 25 interior nodes: g = sum c_k T_k(t). Returns false for a non-finite value.
template <class G>
bool Coefficients(G& g, double centre, double h, double* coef, int& calls) {
  const ChebyshevTable& T = Table();
  double v[kN];
  for (int j = 0; j < kN; ++j) {
    v[j] = g(centre + h * T.c[1][j]);
    if (!std::isfinite(v[j])) {
      calls += j + 1;
      return false;
    }
  }
  calls += kN;
  for (int k = 0; k < kN; ++k) {
    double s = 0.0;
    for (int j = 0; j < kN; ++j) s += v[j] * T.c[k][j];
    coef[k] = (k == 0 ? 1.0 : 2.0) * s / kN;
  }
  return true;
}

// scale sum c_k m_k. The error is scale times the larger of sum |c_k m_k|
// and mass sum |c_k| over degrees 13 to 24 (mass bounds the integral of |w|,
// so coefficients that have not decayed are not hidden by small moments),
// plus 50 eps of the whole absolute sum and the given extra absolute term.
Estimate Combine(const double* coef, const double* moment, double scale, double mass,
                 double extra) {
  double value = 0.0, high = 0.0, highCoef = 0.0, absolute = 0.0;
  for (int k = 0; k < kN; ++k) {
    const double term = coef[k] * moment[k];
    value += term;
    absolute += std::fabs(term);
    if (k >= kLow) {
      high += std::fabs(term);
      highCoef += std::fabs(coef[k]);
    }
  }
  const double s = std::fabs(scale);
  const double error =
      s * (std::max(high, mass * highCoef) + 50.0 * DBL_EPSILON * absolute) + extra;
  Estimate e{scale * value, error, true};
  e.finite = std::isfinite(e.value) && std::isfinite(e.error);
  return e;
}

double PlainMoment(int k) {
  return (k & 1) ? 0.0 : 2.0 / (1.0 - double(k) * k);
}

// Moments of cos(theta t) (even k, in c) and sin(theta t) (odd k, in s) on
// [-1, 1]. For theta >= 20 by the forward recurrence from integrating
// T_k = (T'_{k+1}/(k+1) - T'_{k-1}/(k-1))/2 by parts, stable there; below by
// a 64-point Chebyshev interpolation of cos and sin(theta t), integrated exactly.
void TrigMoments(double theta, double* c, double* s) {
  std::fill(c, c + kN, 0.0);
  std::fill(s, s + kN, 0.0);
  if (theta >= 20.0) {
    const double sn = std::sin(theta), cs = std::cos(theta);
    c[0] = 2.0 * sn / theta;
    s[1] = 2.0 * (sn / (theta * theta) - cs / theta);
    const double t2 =
        2.0 * sn / theta + 4.0 * cs / (theta * theta) - 4.0 * sn / (theta * theta * theta);
    c[2] = 2.0 * t2 - c[0];
    for (int k = 2; k + 1 < kN; ++k) {
      if ((k & 1) == 0)
        s[k + 1] =
            ((2.0 * c[k] + (2.0 * cs + theta * s[k - 1]) / (k - 1)) * (k + 1) - 2.0 * cs) / theta;
      else
        c[k + 1] =
            (2.0 * sn - (k + 1) * (2.0 * s[k] + (2.0 * sn - theta * c[k - 1]) / (k - 1))) / theta;
    }
    return;
  }
  constexpr int n = 64;
  // cos(j (i + 1/2) pi / n), computed once.
  struct Basis {
    double w[n][n];
    Basis() {
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) w[j][i] = std::cos(j * (i + 0.5) * kPi / n);
    }
  };
  static const Basis basis;
  double bc[n], bs[n];
  double vc[n], vs[n];
  for (int i = 0; i < n; ++i) {
    const double t = basis.w[1][i];
    vc[i] = std::cos(theta * t);
    vs[i] = std::sin(theta * t);
  }
  for (int j = 0; j < n; ++j) {
    double sc = 0.0, ss = 0.0;
    for (int i = 0; i < n; ++i) {
      const double w = basis.w[j][i];
      sc += vc[i] * w;
      ss += vs[i] * w;
    }
    bc[j] = (j == 0 ? 1.0 : 2.0) * sc / n;
    bs[j] = (j == 0 ? 1.0 : 2.0) * ss / n;
  }
  // int T_k T_j = (int T_{k+j} + int T_{|k-j|}) / 2.
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < n; ++j) {
      const double m = 0.5 * (PlainMoment(k + j) + PlainMoment(std::abs(k - j)));
      if (k & 1)
        s[k] += bs[j] * m;
      else
        c[k] += bc[j] * m;
    }
}

// Principal values of int T_k(t) / (t - s) over [-1, 1], |s| < 1:
// M_0 = log((1 - s)/(1 + s)), M_1 = 2 + s M_0, M_{k+1} = 2 s M_k - M_{k-1} + 2 int T_k.
// M_0 is given: from the distances of the pole to the piece's ends, 1 - s and
// 1 + s lose no digits when the pole is near an end.
void CauchyMoments(double s, double m0, double* m) {
  m[0] = m0;
  m[1] = 2.0 + s * m[0];
  for (int k = 1; k + 1 < kN; ++k) m[k + 1] = 2.0 * s * m[k] - m[k - 1] + 2.0 * PlainMoment(k);
}

// R_k = int (1 + t)^alpha T_k(t) and G_k = int (1 + t)^alpha log(1 + t) T_k(t)
// over [-1, 1], by the forward recurrence (from 2 T_k = (T'_{k+1}/(k+1) -
// T'_{k-1}/(k-1)) integrated against (1 + t)^(alpha+1)), and its derivative in alpha.
void AlgebraicMoments(double alpha, double* r, double* g) {
  const double ln2 = 0.6931471805599453;
  auto p = [&](int n) { return std::pow(2.0, alpha + n) / (alpha + n); };
  auto dp = [&](int n) {
    return std::pow(2.0, alpha + n) * (ln2 / (alpha + n) - 1.0 / ((alpha + n) * (alpha + n)));
  };
  r[0] = p(1);
  g[0] = dp(1);
  r[1] = p(2) - p(1);
  g[1] = dp(2) - dp(1);
  r[2] = 2.0 * (p(3) - 2.0 * p(2) + p(1)) - r[0];
  g[2] = 2.0 * (dp(3) - 2.0 * dp(2) + dp(1)) - g[0];
  const double four = std::pow(2.0, alpha + 2.0);
  for (int k = 2; k + 1 < kN; ++k) {
    const double up = (k + alpha + 2.0) / (k + 1);
    const double down = (k - alpha - 2.0) / (k - 1);
    const double q = four / (double(k) * k - 1.0);
    r[k + 1] = (-2.0 * r[k] - down * r[k - 1] - q) / up;
    g[k + 1] =
        (-2.0 * g[k] - down * g[k - 1] + r[k - 1] / (k - 1) - ln2 * q - r[k + 1] / (k + 1)) / up;
  }
}

struct Piece {
  double a, b, value, error;
  int depth;
};
bool Smaller(const Piece& p, const Piece& q) {
  return p.error < q.error;
}

struct Outcome {
  double value;
  double error;
  KxIntegrationStatus status;
};

// Globally adaptive bisection over the pieces between consecutive edges.
// rule(a, b, depth, calls) estimates a piece; split(piece) gives the point it
// is cut at (the midpoint unless the form needs otherwise).
template <class Rule, class Split>
Outcome Bisect(Rule& rule, Split& split, const double* edges, int nEdges, double epsabs,
               double epsrel, int maxCalls, int& calls) {
  std::vector<Piece> heap;
  double area = 0.0, errsum = 0.0;
  for (int i = 0; i + 1 < nEdges; ++i) {
    const Estimate e = rule(edges[i], edges[i + 1], 0, calls);
    if (!e.finite) return {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite};
    heap.push_back({edges[i], edges[i + 1], e.value, e.error, 0});
    area += e.value;
    errsum += e.error;
  }
  std::make_heap(heap.begin(), heap.end(), Smaller);
  auto sums = [&] {
    area = 0.0;
    errsum = 0.0;
    for (const Piece& p : heap) {
      area += p.value;
      errsum += p.error;
    }
  };
  int stuck = 0;
  for (;;) {
    if (errsum <= std::max(epsabs, epsrel * std::fabs(area))) {
      sums();  // free of the increments' drift
      // Finite pieces whose sum overflows: the integral is out of range.
      if (!std::isfinite(area)) return {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite};
      if (errsum <= std::max(epsabs, epsrel * std::fabs(area)))
        return {area, errsum, KxIntegrationStatus::Converged};
    }
    if (calls > maxCalls - 2 * kPieceCalls) break;
    const Piece p = heap.front();
    const double m = split(p);
    if (!(p.a < m && m < p.b) ||
        std::fabs(p.b - p.a) <= 100.0 * DBL_EPSILON * std::max(std::fabs(p.a), std::fabs(p.b))) {
      sums();
      return {area, errsum, KxIntegrationStatus::Roundoff};
    }
    std::pop_heap(heap.begin(), heap.end(), Smaller);
    heap.pop_back();
    const Estimate e1 = rule(p.a, m, p.depth + 1, calls);
    const Estimate e2 = rule(m, p.b, p.depth + 1, calls);
    if (!e1.finite || !e2.finite) return {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite};
    const double v12 = e1.value + e2.value, r12 = e1.error + e2.error;
    area += v12 - p.value;
    errsum += r12 - p.error;
    heap.push_back({p.a, m, e1.value, e1.error, p.depth + 1});
    std::push_heap(heap.begin(), heap.end(), Smaller);
    heap.push_back({m, p.b, e2.value, e2.error, p.depth + 1});
    std::push_heap(heap.begin(), heap.end(), Smaller);
    // A bisection that changes neither value nor error, at the rounding
    // level of the sum: rounding dominates.
    if (std::fabs(p.value - v12) <= 1e-5 * std::fabs(v12) && r12 >= 0.99 * p.error &&
        p.error <= 1e3 * DBL_EPSILON * (std::fabs(area) + std::fabs(p.value)))
      ++stuck;
    if (stuck >= 10) {
      sums();
      return {area, errsum, KxIntegrationStatus::Roundoff};
    }
  }
  sums();
  return {area, errsum, KxIntegrationStatus::CallLimit};
}

// The double-exponential estimate of g on [a, b] to a quarter of the
// tolerances, within budget calls; its error, honest, whatever its status.
template <class G>
Estimate EndPiece(G& g, double a, double b, double epsabs, double epsrel, int budget, int& calls) {
  static const std::vector<double> table = kxde::Table();
  auto two = [&g](double x, double) { return g(x); };
  const KxIntegrationResult r =
      kxde::Integrate(table.data(), two, false, a, b, 0.25 * epsabs, 0.25 * epsrel, budget);
  calls += r.calls;
  if (r.status == KxIntegrationStatus::NotFinite) return {NAN, HUGE_VAL, false};
  return {r.value, r.error, std::isfinite(r.value)};
}

double Midpoint(const Piece& p) {
  return 0.5 * p.a + 0.5 * p.b;
}

// f(x) cos(omega x) or sin over [a, b], a < b, omega >= 0.
template <class F>
Outcome Oscillatory(F& f, double a, double b, double omega, bool sine, bool endA, bool endB,
                    double epsabs, double epsrel, int maxCalls, int& calls) {
  // Moments per bisection level: pieces of one level share their length.
  std::vector<double> moments;  // per depth: 25 cos-moments, 25 sin-moments
  std::vector<char> known;
  const double half0 = 0.5 * b - 0.5 * a;
  auto weighted = [&](double x) {
    const double fx = f(x);
    return fx == 0.0 ? 0.0 : fx * (sine ? std::sin(omega * x) : std::cos(omega * x));
  };
  auto rule = [&](double p, double q, int depth, int& n) -> Estimate {
    const double h = 0.5 * q - 0.5 * p;
    const double theta = omega * h;
    if (!(theta > 2.0)) {
      // A piece at an end of the range, bisected there twice, is where an end
      // singularity of f shows (a smooth f is usually done on Kronrod pieces
      // by then): the double-exponential rule meets it.
      const int budget = std::min(kEndCalls, maxCalls - n - kPieceCalls);
      if (depth >= 2 && ((endA && p == a) || (endB && q == b)) && budget >= kxde::kLevel0)
        return EndPiece(weighted, p, q, epsabs, epsrel, budget, n);
      return Kronrod15(weighted, p, q, n);
    }
    if (size_t(depth) >= known.size()) {
      known.resize(size_t(depth) + 1, 0);
      moments.resize(known.size() * 2 * kN);
    }
    double* mc = &moments[size_t(depth) * 2 * kN];
    double* ms = mc + kN;
    if (!known[depth]) {
      TrigMoments(omega * std::ldexp(half0, -depth), mc, ms);
      known[depth] = 1;
    }
    const double centre = 0.5 * p + 0.5 * q;
    double coef[kN];
    if (!Coefficients(f, centre, h, coef, n)) return {NAN, HUGE_VAL, false};
    // cos(omega (c + h t)) = cos(omega c) cos(theta t) - sin(omega c) sin(theta t).
    const double wc = std::cos(omega * centre), ws = std::sin(omega * centre);
    double w[kN];
    for (int k = 0; k < kN; ++k) w[k] = sine ? ws * mc[k] + wc * ms[k] : wc * mc[k] - ws * ms[k];
    // The phase omega x carries an absolute rounding of about eps |omega x|.
    double absolute = 0.0;
    for (int k = 0; k < kN; ++k)
      absolute += std::fabs(coef[k]) * (std::fabs(mc[k]) + std::fabs(ms[k]));
    const double phase = DBL_EPSILON * omega * std::max(std::fabs(p), std::fabs(q)) * h * absolute;
    return Combine(coef, w, h, 2.0, phase);
  };
  const double edges[2] = {a, b};
  return Bisect(rule, Midpoint, edges, 2, epsabs, epsrel, maxCalls, calls);
}

// Wynn's epsilon algorithm over the whole sequence of partial sums (at most
// 50): the entry of the highest even column, with the spread of the last
// three such results as its error.
class SeriesLimit {
 public:
  // Adds a partial sum; returns the current estimate and sets error.
  double Add(double s, double& error) {
    fSums[fN++] = s;
    // prev, cur: columns k - 1 and k of the table, by row.
    double prev[51], cur[51], next[51];
    for (int j = 0; j < fN; ++j) {
      prev[j] = 0.0;
      cur[j] = fSums[j];
    }
    double best = fSums[fN - 1];
    int len = fN;
    for (int k = 1; len > 1; ++k) {
      bool ok = true;
      for (int j = 0; j + 1 < len; ++j) {
        const double d = cur[j + 1] - cur[j];
        if (d == 0.0 || !std::isfinite(d)) {
          ok = false;
          break;
        }
        next[j] = prev[j + 1] + 1.0 / d;
      }
      if (!ok) break;
      --len;
      for (int j = 0; j < len; ++j) {
        prev[j] = cur[j];
        cur[j] = next[j];
      }
      if ((k & 1) == 0 && std::isfinite(cur[len - 1])) best = cur[len - 1];
    }
    fResults[fN - 1] = best;
    error = HUGE_VAL;
    if (fN >= 3) error = std::fabs(best - fResults[fN - 2]) + std::fabs(best - fResults[fN - 3]);
    return best;
  }
  int Size() const { return fN; }

 private:
  double fSums[50];
  double fResults[50];
  int fN = 0;
};

KxIntegrationResult Report(const char* origin, const Outcome& out, double sign, int calls) {
  KxReportIntegrationFailure(origin, out.status);
  if (out.status == KxIntegrationStatus::NotFinite) return {NAN, HUGE_VAL, calls, out.status};
  return {sign * out.value, out.error, calls, out.status};
}

// The checks every form shares; null if the settings are valid.
const char* SettingsFault(double absTol, double relTol, int maxCalls) {
  if (!(absTol >= 0.0) || !(relTol >= 0.0) || (absTol == 0.0 && relTol == 0.0))
    return "Invalid tolerances: both must be >= 0 and not both 0";
  if (maxCalls < kMinCalls) return "Invalid maxCalls: below two passes of the 25-point rule";
  return nullptr;
}

bool KnownOscillation(KxOscillation which) {
  return which == KxOscillation::Cosine || which == KxOscillation::Sine;
}

}  // namespace

KxIntegrationResult KxAdaptiveIntegration::RunOscillatory(FunctionRef f, double a, double b,
                                                          double omega, KxOscillation which) const {
  const char* origin = "KxAdaptiveIntegration::IntegrateOscillatory()";
  if (const char* fault = SettingsFault(fAbsTolerance, fRelTolerance, fMaxCalls))
    return KxRefuseIntegration(origin, fault);
  if (!std::isfinite(a) || !std::isfinite(b))
    return KxRefuseIntegration(origin, "Invalid limits: NaN or infinite");
  if (!std::isfinite(omega)) return KxRefuseIntegration(origin, "Invalid omega: NaN or infinite");
  if (!KnownOscillation(which))
    return KxRefuseIntegration(origin, "Invalid oscillation: neither Cosine nor Sine");
  if (a == b) return {0.0, 0.0, 0, KxIntegrationStatus::Converged};
  const bool sine = which == KxOscillation::Sine;
  // sin(-omega x) = -sin(omega x); reversed limits negate.
  const double sign = (a < b ? 1.0 : -1.0) * (sine && omega < 0.0 ? -1.0 : 1.0);
  int calls = 0;
  const Outcome out = Oscillatory(f, std::min(a, b), std::max(a, b), std::fabs(omega), sine, true,
                                  true, fAbsTolerance, fRelTolerance, fMaxCalls, calls);
  return Report(origin, out, sign, calls);
}

KxIntegrationResult KxAdaptiveIntegration::RunFourier(FunctionRef f, double a, double omega,
                                                      KxOscillation which) const {
  const char* origin = "KxAdaptiveIntegration::IntegrateFourier()";
  if (const char* fault = SettingsFault(fAbsTolerance, fRelTolerance, fMaxCalls))
    return KxRefuseIntegration(origin, fault);
  if (!std::isfinite(a)) return KxRefuseIntegration(origin, "Invalid limit: NaN or infinite");
  if (!std::isfinite(omega) || omega == 0.0)
    return KxRefuseIntegration(origin, "Invalid omega: NaN, infinite or 0");
  if (!KnownOscillation(which))
    return KxRefuseIntegration(origin, "Invalid oscillation: neither Cosine nor Sine");
  const bool sine = which == KxOscillation::Sine;
  const double sign = sine && omega < 0.0 ? -1.0 : 1.0;
  const double w = std::fabs(omega);
  const double cycle = (2.0 * std::floor(w) + 1.0) * kPi / w;
  constexpr double p = 0.9;
  constexpr int kMaxCycles = 50;

  int calls = 0;
  SeriesLimit limit;
  double partial = 0.0, cycleErrors = 0.0;
  double goal = fAbsTolerance;  // absolute goal of the whole series
  double value = 0.0, error = HUGE_VAL;
  double scale = 1.0 - p;
  double last = HUGE_VAL;  // the previous cycle
  int shrinking = 0;       // bits: whether each of the last three cycles shrank
  KxIntegrationStatus status = KxIntegrationStatus::Roundoff;
  for (int k = 0; k < kMaxCycles; ++k, scale *= p) {
    const double lo = a + k * cycle, hi = a + (k + 1) * cycle;
    // Each cycle gets its share of the goal; with a relative tolerance only,
    // the goal follows the size of the sum so far.
    const double target =
        std::max(goal, fRelTolerance * std::max(std::fabs(partial), std::fabs(value)));
    const double epsabs = target > 0.0 ? target * scale : 0.0;
    const double epsrel = target > 0.0 ? 0.0 : fRelTolerance;
    int used = 0;
    const Outcome piece =
        Oscillatory(f, lo, hi, w, sine, k == 0, false, epsabs, epsrel, fMaxCalls - calls, used);
    calls += used;
    if (piece.status == KxIntegrationStatus::NotFinite) return Report(origin, piece, sign, calls);
    partial += piece.value;
    cycleErrors += piece.error;
    if (!std::isfinite(partial) || !std::isfinite(cycleErrors))
      return Report(origin, {NAN, HUGE_VAL, KxIntegrationStatus::NotFinite}, sign, calls);
    double extError = 0.0;
    const double extrapolated = limit.Add(partial, extError);
    value = extrapolated;
    error = extError + cycleErrors;
    if (piece.status != KxIntegrationStatus::Converged) {
      status = piece.status;
      break;
    }
    // A decaying f gives cycles that shrink: a growing series has no limit,
    // whatever the extrapolation says.
    const bool shrank =
        std::fabs(piece.value) <= 0.999 * std::fabs(last) || std::fabs(piece.value) <= piece.error;
    shrinking = shrinking * 2 % 8 + (shrank ? 1 : 0);
    last = piece.value;
    if (k >= 3 && shrinking == 7 &&
        error <= std::max(fAbsTolerance, fRelTolerance * std::fabs(value))) {
      status = KxIntegrationStatus::Converged;
      break;
    }
    if (calls > fMaxCalls - kMinCalls) {
      status = KxIntegrationStatus::CallLimit;
      break;
    }
  }
  return Report(origin, {value, error, status}, sign, calls);
}

KxIntegrationResult KxAdaptiveIntegration::RunCauchy(FunctionRef f, double a, double b,
                                                     double c) const {
  const char* origin = "KxAdaptiveIntegration::IntegrateCauchy()";
  if (const char* fault = SettingsFault(fAbsTolerance, fRelTolerance, fMaxCalls))
    return KxRefuseIntegration(origin, fault);
  if (!std::isfinite(a) || !std::isfinite(b))
    return KxRefuseIntegration(origin, "Invalid limits: NaN or infinite");
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (!(c > lo && c < hi))
    return KxRefuseIntegration(origin, "Invalid pole: c must lie strictly between the limits");
  // On a range of a few ulps a node may round onto c: it is moved to the
  // neighbouring double inside the range, so f is never sampled at c.
  const double beside = std::nextafter(c, hi) < hi ? std::nextafter(c, hi) : std::nextafter(c, lo);
  auto offPole = [&](double x) { return f(x == c ? beside : x); };
  auto divided = [&](double x) {
    const double y = x == c ? beside : x;
    return f(y) / (y - c);
  };
  auto rule = [&](double p, double q, int, int& n) -> Estimate {
    const double h = 0.5 * q - 0.5 * p;
    const double centre = 0.5 * p + 0.5 * q;
    if (!(c > p && c < q)) return Kronrod15(divided, p, q, n);
    double coef[kN], m[kN];
    if (!Coefficients(offPole, centre, h, coef, n)) return {NAN, HUGE_VAL, false};
    const double right = q - c, left = c - p;  // both > 0
    const double ratio = right / left;
    const double m0 =
        std::isfinite(ratio) && ratio > 0.0 ? std::log(ratio) : std::log(right) - std::log(left);
    CauchyMoments(std::max(-1.0, std::min(1.0, (c - centre) / h)), m0, m);
    return Combine(coef, m, 1.0, 0.0, 0.0);
  };
  // A piece holding c near its middle is cut at the quarter point away from
  // c, so that c is never an end and the other half lies clear of it.
  auto split = [&](const Piece& p) {
    const double mid = 0.5 * p.a + 0.5 * p.b;
    if (!(c > p.a && c < p.b)) return mid;
    const double h = 0.5 * p.b - 0.5 * p.a;
    const double s = (c - mid) / h;
    if (std::fabs(s) >= 0.5) return mid;
    const double m = s >= 0.0 ? mid - 0.5 * h : mid + 0.5 * h;
    return m == c ? mid : m;
  };
  int calls = 0;
  const double edges[2] = {lo, hi};
  const Outcome out = Bisect(rule, split, edges, 2, fAbsTolerance, fRelTolerance, fMaxCalls, calls);
  return Report(origin, out, a < b ? 1.0 : -1.0, calls);
}

KxIntegrationResult KxAdaptiveIntegration::RunAlgebraicLog(FunctionRef f, double a, double b,
                                                           double alpha, double beta, int mu,
                                                           int nu) const {
  const char* origin = "KxAdaptiveIntegration::IntegrateAlgebraicLog()";
  if (const char* fault = SettingsFault(fAbsTolerance, fRelTolerance, fMaxCalls))
    return KxRefuseIntegration(origin, fault);
  if (!std::isfinite(a) || !std::isfinite(b) || !(a < b))
    return KxRefuseIntegration(origin, "Invalid limits: must be finite with a < b");
  if (!std::isfinite(alpha) || !std::isfinite(beta) || !(alpha > -1.0) || !(beta > -1.0))
    return KxRefuseIntegration(origin, "Invalid exponents: alpha and beta must be finite and > -1");
  if ((mu != 0 && mu != 1) || (nu != 0 && nu != 1))
    return KxRefuseIntegration(origin, "Invalid log powers: mu and nu must be 0 or 1");
  double ra[kN], ga[kN], rb[kN], gb[kN];
  AlgebraicMoments(alpha, ra, ga);
  AlgebraicMoments(beta, rb, gb);
  auto left = [&](double x) {  // the factors of a, singular at a
    const double u = x - a;
    return std::pow(u, alpha) * (mu ? std::log(u) : 1.0);
  };
  auto right = [&](double x) {
    const double u = b - x;
    return std::pow(u, beta) * (nu ? std::log(u) : 1.0);
  };
  auto whole = [&](double x) {
    const double fx = f(x);
    return fx == 0.0 ? 0.0 : fx * left(x) * right(x);
  };
  auto rule = [&](double p, double q, int, int& n) -> Estimate {
    const double h = 0.5 * q - 0.5 * p;
    const double centre = 0.5 * p + 0.5 * q;
    if (p != a && q != b) return Kronrod15(whole, p, q, n);
    double coef[kN], m[kN];
    const bool atA = p == a;
    // The factors of the other end are smooth on this piece and go with f.
    auto smooth = [&](double x) {
      const double fx = f(x);
      return fx == 0.0 ? 0.0 : fx * (atA ? right(x) : left(x));
    };
    if (!Coefficients(smooth, centre, h, coef, n)) return {NAN, HUGE_VAL, false};
    // (x - a) = h (1 + t) on [a, a + 2h]; (b - x) = h (1 - t) on [b - 2h, b], and
    // int (1 - t)^beta T_k = (-1)^k R_k(beta).
    const double e = atA ? alpha : beta;
    const bool log = atA ? mu != 0 : nu != 0;
    const double* r = atA ? ra : rb;
    const double* g = atA ? ga : gb;
    const double lh = std::log(h);
    for (int k = 0; k < kN; ++k) {
      m[k] = log ? lh * r[k] + g[k] : r[k];
      if (!atA && (k & 1)) m[k] = -m[k];
    }
    // |log(h (1 + t))| <= |log h| + |log(1 + t) - log 2| + log 2.
    const double mass =
        log ? (std::fabs(lh) + 2.0 * 0.6931471805599453) * r[0] + std::fabs(g[0]) : r[0];
    return Combine(coef, m, h * std::pow(h, e), mass, 0.0);
  };
  int calls = 0;
  const double edges[3] = {a, 0.5 * a + 0.5 * b, b};
  const Outcome out =
      Bisect(rule, Midpoint, edges, 3, fAbsTolerance, fRelTolerance, fMaxCalls, calls);
  return Report(origin, out, 1.0, calls);
}
