#include "KxGaussLegendreQ.hh"

#include <cmath>
#include <utility>
#include <vector>

#include "KxException.hh"
#include "KxNewtonRoot.hh"

namespace {

// w = 2 / ((1 - r^2) P_n'(r)^2) at the root r = x + dz from the values at x,
// where y = 1 - x^2 and q = P_(n-1) - x P_n = y P_n' / n: P_n'(r) by its
// Taylor series to dz^2, the derivatives from Legendre's equation
// y P'' = 2x P' - n(n+1) P. The error, O((n dz)^3), stays below 1e-20 for
// the Newton steps accepted here; a first-order move would leave
// O(n^2 dz^2 / y), several eps at orders 40 to 100.
template <class T>
T WeightAtRoot(int n, T x, T y, T pn, T q, T dz) {
  const T nn = T(n) * T(n + 1);
  const T d1 = T(n) * q / y;
  const T d2 = (T(2) * x * d1 - nn * pn) / y;
  const T d3 = (T(4) * x * d2 + (T(2) - nn) * d1) / y;
  const T dr = d1 + dz * (d2 + T(0.5) * dz * d3);
  const T yr = y - dz * (T(2) * x + dz);
  return T(2) / (yr * dr * dr);
}

// P_n and q = P_(n-1) - z P_n at kLanes points z >= 1/2. Near 1 the plain
// recurrence cancels (P_k ~ P_(k-1) ~ 1); its form in t = 1 - z and the
// differences d_k = P_k - P_(k-1) does not: d_k = b_k d_(k-1) - a_k t P_(k-1).
template <class T, int kLanes>
void LegendreNearOne(int n, const T* a, const T* b, const T* z, T* pn, T* q) {
  T t[kLanes], p[kLanes], d[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    t[l] = T(1) - z[l];
    p[l] = z[l];
    d[l] = -t[l];
  }
  for (int k = 2; k <= n; ++k) {
    const T ak = a[k];
    const T bk = b[k];
    for (int l = 0; l < kLanes; ++l) {
      d[l] = bk * d[l] - ak * t[l] * p[l];
      p[l] += d[l];
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    pn[l] = p[l];
    q[l] = t[l] * p[l] - d[l];
  }
}

// P_n and q = P_(n-1) - z P_n at kLanes points by the plain recurrence.
template <class T, int kLanes>
void LegendrePlain(int n, const T* a, const T* b, const T* z, T* pn, T* q) {
  T p0[kLanes], p1[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    p0[l] = T(1);
    p1[l] = z[l];
  }
  for (int k = 2; k <= n; ++k) {
    const T ak = a[k];
    const T bk = b[k];
    for (int l = 0; l < kLanes; ++l) {
      const T p2 = ak * z[l] * p1[l] - bk * p0[l];
      p0[l] = p1[l];
      p1[l] = p2;
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    pn[l] = p1[l];
    q[l] = p0[l] - z[l] * p1[l];
  }
}

// Tricomi's expansion of the j-th largest root of P_n, error O(n^-5).
double TricomiGuess(int n, int j) {
  const double dn = n;
  const double pi = 3.141592653589793;
  const double c0 = 1.0 - (dn - 1.0) / (8.0 * dn * dn * dn);
  const double c4 = 1.0 / (384.0 * dn * dn * dn * dn);
  const double theta = pi * (4.0 * j - 1.0) / (4.0 * dn + 2.0);
  const double s = std::sin(theta);
  return (c0 - (39.0 - 28.0 / (s * s)) * c4) * std::cos(theta);
}

// One Newton step for the lanes not done, from P_n and q at z. A lane whose
// step is below 1e-9 (1 - z^2), or that has run out of steps, stores its
// root and weight at index number - j and is done; converged turns false for
// the latter. True when every lane is done.
template <class T, int kLanes>
bool NewtonStep(int n, int number, int j0, bool last, T* z, const T* pn, const T* q, bool* done,
                double* xs, double* ws, bool& converged) {
  bool all = true;
  for (int l = 0; l < kLanes; ++l) {
    if (done[l]) continue;
    const T x = z[l];
    const T oneMinus = (T(1) - x) * (T(1) + x);
    const T dz = -pn[l] * oneMinus / (T(n) * q[l]);
    const bool ok = std::fabs(dz) <= T(1e-9) * oneMinus;
    if (!ok && !last && std::isfinite(double(dz))) {
      z[l] = x + dz;
      all = false;
      continue;
    }
    if (!ok) converged = false;
    const int i = number - (j0 + l);
    xs[i] = double(x + dz);
    ws[i] = double(WeightAtRoot(n, x, oneMinus, pn[l], q[l], dz));
    done[l] = true;
  }
  return all;
}

// Newton iteration on P_n for the half rule of order n, kLanes roots at a
// time: their recurrences are independent, so the processor overlaps them
// (8 in double; 2 in long double, whose registers are few).
// Arithmetic in T. Roots j = 1, 2, ... (the largest first) go to index
// number - j of x and w, ascending. Returns false if a root did not converge.
template <class T, int kLanes>
bool LegendreRoots(int n, int number, double* xs, double* ws) {
  // P_k = a_k z P_(k-1) - b_k P_(k-2); a_k - b_k = 1.
  std::vector<T> a(size_t(n) + 1), b(size_t(n) + 1);
  for (int k = 2; k <= n; ++k) {
    a[k] = T(2 * k - 1) / T(k);
    b[k] = T(k - 1) / T(k);
  }
  const int maxSteps = 20;
  bool converged = true;
  for (int j0 = 1; j0 <= number; j0 += kLanes) {
    T z[kLanes], pn[kLanes], q[kLanes];
    bool done[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      // Lanes past the last root repeat it and are never stored.
      done[l] = j0 + l > number;
      z[l] = T(TricomiGuess(n, done[l] ? number : j0 + l));
    }
    for (int step = 1;; ++step) {
      bool nearOne = true;
      for (int l = 0; l < kLanes; ++l) nearOne = nearOne && z[l] >= T(0.5);
      if (nearOne)
        LegendreNearOne<T, kLanes>(n, a.data(), b.data(), z, pn, q);
      else
        LegendrePlain<T, kLanes>(n, a.data(), b.data(), z, pn, q);
      if (NewtonStep<T, kLanes>(n, number, j0, step >= maxSteps, z, pn, q, done, xs, ws, converged))
        break;
    }
  }
  return converged;
}

// From this order on the rule is built in O(n): the interior roots from an
// asymptotic series, the few nearest 1 by Newton iteration in 1 - x. Below
// it the long double Newton path is more accurate (1 eps against 4 at order
// 100); above it the O(n) path is as fast at 257 and faster from about 330
// (3x at 1000), and more accurate than the double Newton path it replaces.
constexpr int kAsymptoticOrder = 257;

// Largest order served: the O(n) path holds n/2 nodes and weights and n long
// double coefficients (400 MB at this order, about 1.3 s here); the largest
// nodes stay distinct in double up to about 3e8.
constexpr int kMaxLegendreOrder = 1 << 24;

// Stieltjes' series for P_n(cos theta), up to a constant factor:
//   P_n = C_n sum_m h_m cos(a_m) / (2 sin theta)^(m + 1/2),
//   a_m = (n + m + 1/2) theta - (m + 1/2) pi/2,
//   C_n = (2/sqrt(pi)) Gamma(n + 1)/Gamma(n + 3/2),
//   h_0 = 1, h_m = h_(m-1) (m - 1/2)^2 / (m (n + m + 1/2)).
// The terms fall like (m - 1)!/(2 n sin theta)^m: 2 n sin theta >= kSeriesReach
// gives full precision within kMaxTerms terms.
constexpr double kSeriesReach = 40.0;
constexpr int kMaxTerms = 40;

// The sum f and its derivative df in the angle.
struct Series {
  double f, df;
};

// The series in theta (x = cos theta), for the roots nearer 1 than 0, whose
// 1 - x it resolves to full relative precision.
Series StieltjesTheta(int n, double theta) {
  const double st = std::sin(theta);
  const double ct = std::cos(theta);
  const double cot = ct / st;
  const double u = 0.5 / st;
  const double dn = n;
  const double a0 = (dn + 0.5) * theta - 0.7853981633974483;  // - pi/4
  double co = std::cos(a0);
  double si = std::sin(a0);
  double hu = 1.0;  // h_m u^m
  const double root = std::sqrt(u);
  double f = 0.0, df = 0.0;
  for (int m = 0; m < kMaxTerms && hu >= 1e-17; ++m) {
    f += hu * co;
    df -= hu * ((dn + m + 0.5) * si + (m + 0.5) * cot * co);
    hu *= (m + 0.5) * (m + 0.5) / ((m + 1.0) * (dn + m + 1.5)) * u;
    // a_(m+1) = a_m + theta - pi/2
    const double next = si * ct + co * st;
    si = si * st - co * ct;
    co = next;
  }
  return {f * root, df * root};
}

// The same in phi = pi/2 - theta (x = sin phi), for the roots nearer 0, whose
// x it resolves to full relative precision. With (n + m + 1/2) theta =
// (n + m + 1/2) pi/2 - (n + m + 1/2) phi, a_m = n pi/2 - (n + m + 1/2) phi:
// up to sign the terms carry cos((n + m + 1/2) phi) for even n, sin for odd n.
Series StieltjesPhi(int n, double phi) {
  const double cp = std::cos(phi);
  const double sp = std::sin(phi);
  const double tp = sp / cp;
  const double u = 0.5 / cp;
  const double dn = n;
  const double b0 = (dn + 0.5) * phi;
  double co = std::cos(b0);
  double si = std::sin(b0);
  const bool odd = n % 2 == 1;
  double hu = 1.0;
  const double root = std::sqrt(u);
  double f = 0.0, df = 0.0;
  for (int m = 0; m < kMaxTerms && hu >= 1e-17; ++m) {
    const double c = odd ? si : co;
    const double dc = odd ? co : -si;
    f += hu * c;
    df += hu * ((dn + m + 0.5) * dc + (m + 0.5) * tp * c);
    hu *= (m + 0.5) * (m + 0.5) / ((m + 1.0) * (dn + m + 1.5)) * u;
    const double next = co * cp - si * sp;
    si = si * cp + co * sp;
    co = next;
  }
  return {f * root, df * root};
}

// Root j (j = 1 the largest) of an order whose series reaches it: Newton
// iteration from Tricomi's first guess in theta (phi beyond pi/4), then
// w = 2 / (dP_n/dtheta)^2 = 2 / (C_n df)^2 moved to the root along
// d ln w / dtheta = 2 cot theta. False if it did not converge.
bool InteriorRoot(int n, int j, double cn, double& x, double& w) {
  const double pi = 3.141592653589793;
  const double dn = n;
  const double theta0 = pi * (4.0 * j - 1.0) / (4.0 * dn + 2.0);
  const double phi0 = pi * (2.0 * (n - 2 * j) + 2.0) / (4.0 * dn + 2.0);
  const double st = std::sin(theta0);
  // Tricomi: x = c cos theta0, to first order a shift of the angle.
  const double c = 1.0 - (dn - 1.0) / (8.0 * dn * dn * dn) -
                   (39.0 - 28.0 / (st * st)) / (384.0 * dn * dn * dn * dn);
  const bool central = phi0 < 0.25 * pi;
  if (central && phi0 == 0.0) {
    // the middle root of an odd order, exactly
    const Series v = StieltjesPhi(n, 0.0);
    x = 0.0;
    w = 2.0 / (cn * cn * v.df * v.df);
    return true;
  }
  double angle =
      central ? phi0 + (c - 1.0) * std::tan(phi0) : theta0 - (c - 1.0) / std::tan(theta0);
  const double tol = 1e-9 * std::fmin(angle, 1.0 / dn);
  Series v{};
  double step = 0.0;
  bool ok = false;
  for (int k = 0; k < 8 && !ok; ++k) {
    v = central ? StieltjesPhi(n, angle) : StieltjesTheta(n, angle);
    step = -v.f / v.df;
    ok = std::fabs(step) <= tol;
    if (!ok) angle += step;
  }
  const double slope = central ? -2.0 * std::tan(angle) : 2.0 / std::tan(angle);
  x = central ? std::sin(angle + step) : std::cos(angle + step);
  w = 2.0 / (cn * cn * v.df * v.df) * (1.0 + slope * step);
  return ok;
}

// Roots j = 1 .. count (the largest) by Newton iteration on t = 1 - x, which
// the recurrence on the differences P_k - P_(k-1) takes without rounding, so
// that 1 - x and the weights come out to full relative precision at any
// order; two roots at a time, in long double. First guesses x = cos(j0/rho),
// j0 the zero of J_0 by McMahon's expansion, rho = n + 1/2. Roots go to index
// number - j.
bool BoundaryRoots(int n, int number, int count, double* xs, double* ws) {
  using T = long double;
  constexpr int kLanes = 2;
  const double pi = 3.141592653589793;
  std::vector<T> inv(size_t(n) + 1);
  for (int k = 1; k <= n; ++k) inv[k] = T(1) / T(k);
  auto guess = [&](int j) {
    const double beta = (j - 0.25) * pi;
    const double b2 = 1.0 / (beta * beta);
    const double j0 = beta + (0.125 - b2 * (31.0 / 384.0 - b2 * 3779.0 / 15360.0)) / beta;
    const double theta = j0 / (n + 0.5);
    return T(2.0 * std::sin(0.5 * theta) * std::sin(0.5 * theta));
  };
  bool converged = true;
  for (int j0 = 1; j0 <= count; j0 += kLanes) {
    T t[kLanes];
    bool done[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      done[l] = j0 + l > count;
      t[l] = guess(done[l] ? count : j0 + l);
    }
    for (int step = 1;; ++step) {
      // d_k = P_k - P_(k-1) = ((k - 1) d_(k-1) - (2k - 1) t P_(k-1)) / k
      T p[kLanes], d[kLanes];
      for (int l = 0; l < kLanes; ++l) {
        p[l] = T(1) - t[l];
        d[l] = -t[l];
      }
      for (int k = 2; k <= n; ++k) {
        const T bk = T(1) - inv[k];
        const T ak = T(2) - inv[k];
        for (int l = 0; l < kLanes; ++l) {
          d[l] = bk * d[l] - ak * t[l] * p[l];
          p[l] += d[l];
        }
      }
      bool all = true;
      for (int l = 0; l < kLanes; ++l) {
        if (done[l]) continue;
        // q = P_(n-1) - x P_n = (1 - x^2) P_n' / n; dt = -dx.
        const T q = t[l] * p[l] - d[l];
        const T oneMinus = t[l] * (T(2) - t[l]);
        const T dt = p[l] * oneMinus / (T(n) * q);
        const bool ok = std::fabs(dt) <= T(1e-9) * t[l];
        if (!ok && step < 20 && std::isfinite(double(dt))) {
          t[l] += dt;
          all = false;
          continue;
        }
        if (!ok) converged = false;
        // w = 2 (1 - x^2) / (n q)^2 at x, moved along d ln w / dt = 2x / (1 - x^2).
        const T nq = T(n) * q;
        const int i = number - (j0 + l);
        xs[i] = double(T(1) - (t[l] + dt));
        ws[i] = double(T(2) * oneMinus / (nq * nq) * (T(1) + T(2) * (T(1) - t[l]) * dt / oneMinus));
        done[l] = true;
      }
      if (all) break;
    }
  }
  return converged;
}

// The half rule of order n >= kAsymptoticOrder in O(n): BoundaryRoots for
// the roots with 2 n sin theta below kSeriesReach, InteriorRoot for the rest.
bool LegendreAsymptotic(int n, int number, double* xs, double* ws) {
  const double pi = 3.141592653589793;
  int boundary = 0;
  while (boundary < number && 2.0 * n * std::sin((boundary + 0.75) * pi / (n + 0.5)) < kSeriesReach)
    ++boundary;
  bool converged = BoundaryRoots(n, number, boundary, xs, ws);
  const double cn = 1.1283791670955126 * kxgauss::GammaRatio(n, 1.0, 1.5);  // 2/sqrt(pi)
  for (int i = 0; i < number - boundary; ++i)
    converged = InteriorRoot(n, number - i, cn, xs[i], ws[i]) && converged;
  return converged;
}

// Sum over a half rule of m entries, as every Gauss–Legendre integral forms
// it; a node exactly 0 (the middle root of an odd order) is counted once.
template <class F>
double HalfRuleSum(F f, const double* node, const double* weight, int m, double a, double b) {
  const double mid = (a + b) * 0.5;
  const double half = (b - a) * 0.5;
  double sum = 0.0;
  for (int i = 0; i < m; ++i) {
    if (node[i] == 0.0) {
      sum += weight[i] * f(mid);
      continue;
    }
    const double d = half * node[i];
    const double fp = f(mid + d);
    const double fm = f(mid - d);
    sum += weight[i] * (fp + fm);
  }
  return sum * half;
}

}  // namespace

KxGaussLegendreQ::KxGaussLegendreQ(KxCallable pFunction)
    : KxVGaussianQuadrature(std::move(pFunction)) {}

KxGaussLegendreQ::KxGaussLegendreQ(KxCallable pFunction, int nLegendre)
    : KxVGaussianQuadrature(std::move(pFunction)) {
  const char* const origin = "KxGaussLegendreQ::KxGaussLegendreQ()";
  const int n = nLegendre;
  if (n < 0 || n % 2 != 0) {
    KxException(origin, "InvalidCall", KxExceptionSeverity(0), "Invalid nLegendre argument !");
    fSound = false;
  }
  if (kxgauss::OrderTooLarge(origin, n, kMaxLegendreOrder,
                             "Order too large: at most 16777216 nodes")) {
    fSound = false;
    return;
  }
  // (n + 1)/2 without forming n + 1; n <= -1 stores no nodes.
  Allocate(n / 2 + n % 2);
  if (fNumber == 0) return;

  // Below kAsymptoticOrder the recurrence runs in long double (where wider
  // than double), which keeps its rounding noise below the weights' last bit.
  const bool converged =
      n >= kAsymptoticOrder
          ? LegendreAsymptotic(n, fNumber, fAbscissa.get(), fWeight.get())
          : LegendreRoots<long double, 2>(n, fNumber, fAbscissa.get(), fWeight.get());
  if (n % 2 == 1) fAbscissa[0] = 0.0;  // the middle root, exactly
  if (!fSound) return;                 // odd order: reported, not checked
  double sum = 0.0;
  for (int i = 0; i < fNumber; ++i) sum += fWeight[i];
  if (!converged || !kxgauss::RuleIsSound(fAbscissa.get(), fWeight.get(), fNumber, false, 0.0, 1.0,
                                          2.0 * sum, 2.0)) {
    fSound = false;
    kxgauss::ReportUnusable(origin);
  }
}

KxGaussLegendreQ::~KxGaussLegendreQ() = default;

double KxGaussLegendreQ::Integral(double a, double b) const {
  return fFunction.Apply(
      [&](auto f) { return HalfRuleSum(f, fAbscissa.get(), fWeight.get(), fNumber, a, b); });
}

double KxGaussLegendreQ::QuickIntegral(double a, double b) const {
  static const double abscissa[5] = {0.148874338981631, 0.433395394129247, 0.679409568299024,
                                     0.865063366688985, 0.973906528517172};
  static const double weight[5] = {0.295524224714753, 0.269266719309996, 0.219086362515982,
                                   0.149451349150581, 0.066671344308688};
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return HalfRuleSum(f, abscissa, weight, 5, a, b); });
}

double KxGaussLegendreQ::AccurateIntegral(double a, double b) const {
  // Generated by tools/legendre96.py.
  static const double abscissa[48] = {
      0.01627674484960297, 0.04881298513604973, 0.08129749546442556, 0.11369585011066592,
      0.14597371465489695, 0.17809688236761861, 0.2100313104605672,  0.24174315616384,
      0.27319881259104917, 0.30436494435449635, 0.3352085228926254,  0.3656968614723136,
      0.3957976498289086,  0.42547898840730053, 0.454709422167743,   0.48345797392059636,
      0.5116941771546677,  0.5393881083243575,  0.5665104185613972,  0.593032364777572,
      0.6189258401254686,  0.6441634037849671,  0.6687183100439161,  0.6925645366421715,
      0.7156768123489676,  0.7380306437444001,  0.7596023411766475,  0.7803690438674332,
      0.8003087441391408,  0.8194003107379316,  0.8376235112281871,  0.8549590334346014,
      0.8713885059092965,  0.8868945174024204,  0.9014606353158523,  0.9150714231208981,
      0.9277124567223087,  0.9393703397527552,  0.9500327177844377,  0.9596882914487426,
      0.9683268284632642,  0.9759391745851365,  0.9825172635630147,  0.9880541263296237,
      0.9925439003237626,  0.9959818429872093,  0.9983643758631817,  0.9996895038832307,
  };
  static const double weight[48] = {
      0.03255061449236317,  0.032516118713868836,  0.03244716371406427,   0.03234382256857593,
      0.03220620479403025,  0.032034456231992664,  0.03182875889441101,   0.03158933077072717,
      0.031316425596861354, 0.031010332586313836,  0.030671376123669148,  0.030299915420827595,
      0.029896344136328384, 0.029461089958167905,  0.028994614150555237,  0.028497411065085385,
      0.027970007616848334, 0.027412962726029243,  0.02682686672559176,   0.026212340735672413,
      0.02557003600534936,  0.02490063322248361,   0.024204841792364692,  0.02348339908592622,
      0.022737069658329372, 0.02196664443874435,   0.0211729398921913,    0.020356797154333323,
      0.01951908114014502,  0.018660679627411466,  0.01778250231604526,   0.016885479864245174,
      0.015970562902562293, 0.015038721026994937,  0.01409094177231486,   0.013128229566961573,
      0.01215160467108832,  0.011162102099838499,  0.010160770535008416,  0.009148671230783386,
      0.008126876925698759, 0.007096470791153865,  0.006058545504235961,  0.005014202742927518,
      0.003964554338444687, 0.0029107318179349465, 0.0018539607889469217, 0.0007967920655520124,
  };
  if (!fFunction) return 0.0;
  return fFunction.Apply([&](auto f) { return HalfRuleSum(f, abscissa, weight, 48, a, b); });
}
