#include "KxJTPolynomialSolver.hh"

#include "KxCompensatedHorner.hh"
#include "KxException.hh"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

using Complex = std::complex<double>;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Smallest subnormal: a product that underflows carries an absolute error up
// to half of it, which no relative bound covers (sums of subnormals are exact).
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kSqrt5 = 2.23606797749979;
constexpr int kMaxSweeps = 150;  // bound of the Ehrlich–Aberth iteration
// Above this degree (zeros at the origin apart) the fast path is skipped: the
// iteration alone was measured as fast at degree 30 and faster from 40 on
// (2x at 100), where the fast path also fails its check more and more often
// (53 of 60 polynomials of degrees 100 to 119, all 120 of degrees 150 to 169
// and 200 to 219: zeros around the unit circle, random coefficients, x^n - 1).
constexpr int kFastPathMaxDegree = 30;

// p and p' at z, up to a common factor, with bounds of their rounding errors:
// for |z| <= 1 P = p(z), D = p'(z); for |z| > 1, from the reversed polynomial
// R(w) = w^n p(1/w) at w = 1/z, P = z R(w) and D = n R(w) - R'(w) / z, which
// is z^(1-n) times p and p' (no overflow for any finite z, |z|^2 included). eP and eD bound the
// rounding errors by the running error bounds of Horner's scheme (first
// order, taken at twice the unit roundoff; that of p' includes what the
// errors of the partial sums of p pass on), plus the absolute errors of
// products that underflow.
struct Evaluation {
  Complex P;
  Complex D;
  double eP = kInf;
  double eD = kInf;
  /// |p(z)| within the rounding of its evaluation: z is a zero of a
  /// polynomial within the rounding bound of the caller's.
  bool Passes() const { return std::abs(P) <= eP && eP < kInf; }
  /// n (|p| + e) / (|p'| - e'): a disc radius that holds a zero of p. The
  /// additions of kTiny cover the roundings of the modulus, the product and
  /// the quotient where they fall below the normal range.
  double Radius(int n) const {
    const double den = std::abs(D) - eD - 2.0 * kTiny;
    if (!(den > 0.0)) return kInf;
    const double num = double(n) * (std::abs(P) + eP + 2.0 * kTiny) * (1.0 + 4.0 * kEps) + kTiny;
    const double r = num / den * (1.0 + 8.0 * kEps) + 2.0 * kTiny;
    return std::isnan(r) ? kInf : r;
  }
};

// 1 / z without overflow in |z|^2 (Smith's form).
Complex Reciprocal(Complex z) {
  const double x = z.real();
  const double y = z.imag();
  if (std::fabs(x) >= std::fabs(y)) {
    const double r = y / x;
    const double den = x + y * r;
    return {1.0 / den, -r / den};
  }
  const double r = x / y;
  const double den = x * r + y;
  return {r / den, -1.0 / den};
}

// Coefficients read as complex numbers: a real one adds nothing to the
// imaginary part (not even a signed zero).
double Re(double c) {
  return c;
}
double Re(const Complex& c) {
  return c.real();
}
double AddIm(double v, double) {
  return v;
}
double AddIm(double v, const Complex& c) {
  return v + c.imag();
}

// The running state of Horner with bounds: p = sr + i si, p' = dr + i di,
// and the bounds m of p and md of p', in units of eps.
struct HornerState {
  double sr, si, dr, di, m, md;
};

// Horner steps 1 .. n at x + i y (|x + i y| = az) from c, the leading
// coefficient, moving by step.
template <class C>
void HornerSteps(const C* c, int n, int step, double x, double y, double az, HornerState& s) {
  for (int k = 1; k <= n; ++k) {
    c += step;
    // |.|_1 bounds the moduli in the error bounds (no square roots).
    const double as = std::fabs(s.sr) + std::fabs(s.si);
    s.md = s.md * az + s.m + kSqrt5 * (std::fabs(s.dr) + std::fabs(s.di)) * az;
    const double ndr = s.dr * x - s.di * y + s.sr;
    s.di = s.dr * y + s.di * x + s.si;
    s.dr = ndr;
    s.md += std::fabs(s.dr) + std::fabs(s.di);
    const double pr = s.sr * x - s.si * y;
    const double pi = s.sr * y + s.si * x;
    s.m = s.m * az + kSqrt5 * as * az;
    s.sr = pr + Re(*c);
    s.si = AddIm(pi, *c);
    s.m += std::fabs(s.sr) + std::fabs(s.si);
  }
}

// p, p' and their error bounds from the final state of a degree-n Horner.
void HornerResult(const HornerState& s, int n, Complex& p, Complex& dp, double& ep, double& edp) {
  p = {s.sr, s.si};
  dp = {s.dr, s.di};
  // Underflowing products: at most four per step in each of p and p', each
  // off by kTiny / 2 at most; |x + i y| <= 1, so step k's error reaches p
  // times at most 1 and p' times at most n - k through the partial sums.
  const double dn = double(n);
  ep = kEps * s.m + 2.0 * kTiny * dn;
  edp = kEps * s.md + 2.0 * kTiny * dn * (dn + 1.0);
}

// Horner for p, p' and the bounds on a[0 ... n] (highest first) at x + i y,
// in the given order of the coefficients: step +1 from a[0], or -1 from a[n]
// for the reversed polynomial.
void Horner(const double* a, int n, int step, double x, double y, Complex& p, Complex& dp,
            double& ep, double& edp) {
  const double az = std::sqrt(x * x + y * y);  // |x + i y| <= 1 here
  const double* c = step > 0 ? a : a + n;
  HornerState s{*c, 0.0, 0.0, 0.0, 0.5 * std::fabs(*c), 0.0};
  if (y == 0.0) {
    for (int k = 1; k <= n; ++k) {
      c += step;
      const double dprod = s.dr * x;
      s.dr = dprod + s.sr;
      s.md = s.md * az + s.m + std::fabs(dprod) + std::fabs(s.dr);
      const double prod = s.sr * x;
      s.sr = prod + *c;
      s.m = s.m * az + std::fabs(prod) + std::fabs(s.sr);
    }
  } else {
    HornerSteps(c, n, step, x, y, az, s);
  }
  HornerResult(s, n, p, dp, ep, edp);
}

// Horner for p, p' and the bounds as above, on complex coefficients.
void Horner(const Complex* a, int n, int step, double x, double y, Complex& p, Complex& dp,
            double& ep, double& edp) {
  const double az = std::sqrt(x * x + y * y);  // |x + i y| <= 1 here
  const Complex* c = step > 0 ? a : a + n;
  HornerState s{c->real(), c->imag(), 0.0, 0.0, 0.5 * (std::fabs(c->real()) + std::fabs(c->imag())),
                0.0};
  HornerSteps(c, n, step, x, y, az, s);
  HornerResult(s, n, p, dp, ep, edp);
}

// p and p' at two points at once without error bounds: Horner as above,
// half the work, the two chains side by side (independent, so their
// latencies overlap). Coefficients from c1 with stride step1 for the first
// point, from c2 with step2 for the second.
void HornerPlain2(const double* c1, int step1, const double* c2, int step2, int n,
                  const Complex (&x)[2], Complex (&p)[2], Complex (&dp)[2]) {
  double sr0 = *c1, si0 = 0.0, dr0 = 0.0, di0 = 0.0;
  double sr1 = *c2, si1 = 0.0, dr1 = 0.0, di1 = 0.0;
  const double x0 = x[0].real(), y0 = x[0].imag(), x1 = x[1].real(), y1 = x[1].imag();
  for (int k = 1; k <= n; ++k) {
    c1 += step1;
    c2 += step2;
    const double ndr0 = dr0 * x0 - di0 * y0 + sr0;
    const double ndr1 = dr1 * x1 - di1 * y1 + sr1;
    di0 = dr0 * y0 + di0 * x0 + si0;
    di1 = dr1 * y1 + di1 * x1 + si1;
    dr0 = ndr0;
    dr1 = ndr1;
    const double pr0 = sr0 * x0 - si0 * y0 + *c1;
    const double pr1 = sr1 * x1 - si1 * y1 + *c2;
    si0 = sr0 * y0 + si0 * x0;
    si1 = sr1 * y1 + si1 * x1;
    sr0 = pr0;
    sr1 = pr1;
  }
  p[0] = {sr0, si0};
  p[1] = {sr1, si1};
  dp[0] = {dr0, di0};
  dp[1] = {dr1, di1};
}

// p'/p at z[0] and z[1] (the reversed polynomial where |z| > 1), without
// error bounds.
void LogDerivatives(const std::vector<double>& a, const Complex (&z)[2], Complex (&out)[2]) {
  const int n = int(a.size()) - 1;
  Complex x[2], p[2], dp[2];
  bool rev[2];
  for (int k = 0; k < 2; ++k) {
    rev[k] = std::abs(z[k]) > 1.0;
    x[k] = !rev[k] ? z[k] : z[k].imag() == 0.0 ? Complex(1.0 / z[k].real(), 0.0) : Reciprocal(z[k]);
  }
  HornerPlain2(rev[0] ? a.data() + n : a.data(), rev[0] ? -1 : 1, rev[1] ? a.data() + n : a.data(),
               rev[1] ? -1 : 1, n, x, p, dp);
  // Reversed: p'/p = (n R - w R') / (z R).
  for (int k = 0; k < 2; ++k)
    out[k] = !rev[k] ? dp[k] / p[k] : (double(n) * p[k] - x[k] * dp[k]) / (z[k] * p[k]);
}

template <class C>
Evaluation Evaluate(const std::vector<C>& a, Complex z) {
  const int n = int(a.size()) - 1;
  Evaluation e;
  Complex p, dp;
  double ep = 0.0, edp = 0.0;
  const double az = std::abs(z);
  if (az <= 1.0) {
    Horner(a.data(), n, +1, z.real(), z.imag(), p, dp, ep, edp);
    e.P = p;
    e.D = dp;
    e.eP = ep;
    e.eD = edp;
    return e;
  }
  const Complex w = z.imag() == 0.0 ? Complex(1.0 / z.real(), 0.0) : Reciprocal(z);
  Horner(a.data(), n, -1, w.real(), w.imag(), p, dp, ep, edp);
  const Complex dpz = z.imag() == 0.0 ? dp / z.real() : dp * w;
  e.P = z * p;
  e.D = double(n) * p - dpz;
  e.eP = az * ep + 4.0 * kEps * std::abs(e.P) + 4.0 * kTiny;
  // R'/z taken as R' w: w's rounding (Smith's form, within 4 eps) and the
  // product's are in the 8 eps term.
  e.eD = double(n) * ep + edp / az * (1.0 + 4.0 * kEps) + 4.0 * kEps * double(n) * std::abs(p) +
         8.0 * kEps * std::abs(dpz) + 4.0 * kTiny;
  return e;
}

// One Newton step z - p(z)/p'(z) with p(z) by compensated Horner (p' plain),
// on p directly where |z|^n stays far from overflow, else on the reversed
// polynomial. Returns z unchanged when the step is not finite.
template <class C>
Complex CompensatedNewton(const std::vector<C>& a, Complex z) {
  const int n = int(a.size()) - 1;
  const double az = std::abs(z);
  const bool reversed = az > 1.0 && double(n) * std::log2(az) > 900.0;
  const Complex x = reversed ? Reciprocal(z) : z;
  Complex p, dp;
  kxdetail::CompensatedHorner(reversed ? a.data() + n : a.data(), n, reversed ? -1 : 1, x.real(),
                              x.imag(), p, dp);
  Complex corr;
  if (!reversed) {
    corr = p / dp;
  } else {
    // p/p' = z R / (n R - w R').
    corr = z * p / (double(n) * p - x * dp);
  }
  const Complex next = z - corr;
  if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) return z;
  // Real coefficients: a real zero stays real.
  if (std::is_same<C, double>::value && z.imag() == 0.0) return Complex(next.real(), 0.0);
  return next;
}

// A zero z that passes the check, finished by a compensated Newton step:
// kept when the step stays within its disc (it holds a zero), keeps a pair
// member above the axis and passes the check again. To the last bits where
// the zero is simple and p at z is above the rounding of compensated Horner.
void FinishZero(const std::vector<double>& a, int n, bool pair, Complex& z, Evaluation& e) {
  const Complex next = CompensatedNewton(a, z);
  if (next == z || (pair && !(next.imag() > 0.0)) || !(std::abs(next - z) <= e.Radius(n))) return;
  const Evaluation en = Evaluate(a, next);
  if (!en.Passes()) return;
  z = next;
  e = en;
}

// Starting points of the Ehrlich–Aberth iteration: for each edge of the upper
// convex hull of (k, log|a_k|) (a_k the coefficient of x^k) joining k < l,
// l - k points on the circle of radius (|a_k| / |a_l|)^(1/(l-k)), rotated off
// the real axis and from edge to edge.
std::vector<Complex> StartingPoints(const std::vector<double>& a) {
  const int n = int(a.size()) - 1;
  std::vector<int> hull;
  std::vector<double> lg(std::size_t(n) + 1, -kInf);
  for (int k = 0; k <= n; ++k) {
    const double c = a[std::size_t(n - k)];
    if (c == 0.0) continue;
    lg[std::size_t(k)] = std::log(std::fabs(c));
    while (hull.size() >= 2) {
      const int k0 = hull[hull.size() - 2];
      const int k1 = hull.back();
      // Drop k1 when it lies on or below the chord from k0 to k.
      if ((lg[std::size_t(k1)] - lg[std::size_t(k0)]) * double(k - k0) <=
          (lg[std::size_t(k)] - lg[std::size_t(k0)]) * double(k1 - k0))
        hull.pop_back();
      else
        break;
    }
    hull.push_back(k);
  }
  // Edges whose radii differ by less than a factor 2 share one circle (their
  // mean log radius, weighted by the count): zeros on one circle whose
  // coefficients swell in the middle would otherwise start on two circles,
  // one inside and one outside, and converge slowly.
  struct Circle {
    double logRadius;
    int count;
  };
  std::vector<Circle> circles;
  for (std::size_t e = 0; e + 1 < hull.size(); ++e) {
    const int k = hull[e];
    const int l = hull[e + 1];
    const double lu = (lg[std::size_t(k)] - lg[std::size_t(l)]) / double(l - k);
    if (!circles.empty() && lu - circles.back().logRadius < 0.6931471805599453) {
      Circle& c = circles.back();
      c.logRadius = (c.logRadius * c.count + lu * (l - k)) / double(c.count + l - k);
      c.count += l - k;
    } else {
      circles.push_back({lu, l - k});
    }
  }
  std::vector<Complex> z;
  z.reserve(std::size_t(n));
  const double twoPi = 6.283185307179586;
  for (std::size_t e = 0; e < circles.size(); ++e) {
    const int m = circles[e].count;
    const double u = std::min(std::max(std::exp(circles[e].logRadius), 1e-300), 1e300);
    const double offset = twoPi * double(e + 1) / double(n) + 0.4;
    for (int j = 0; j < m; ++j) {
      const double theta = twoPi * double(j) / double(m) + offset;
      z.emplace_back(u * std::cos(theta), u * std::sin(theta));
    }
  }
  return z;
}

// Ehrlich–Aberth iteration with Gauss–Seidel updates on all zeros of a, at
// most maxSweeps sweeps; they end when every zero passes the check in one
// sweep. The check (an evaluation with error bounds) runs only once a zero's
// step is below 1e-12 of its modulus or no longer falls by half (rounding
// noise), or from sweep 8; before, p'/p comes from plain Horner. A zero
// that passes with a step below 1e-3 of the distance to its nearest
// neighbour is frozen: it keeps its place in the sums of the others but is
// no longer evaluated (a zero in a tight cluster does not freeze, so the
// implicit deflation of its neighbours stays right).
void Aberth(const std::vector<double>& a, std::vector<Complex>& z, int maxSweeps,
            std::vector<double>& radius) {
  const std::size_t n = z.size();
  const int deg = int(a.size()) - 1;
  std::vector<char> frozen(n, 0);
  std::vector<double> lastStep(n, kInf);  // squared modulus of the last step
  radius.assign(n, std::numeric_limits<double>::quiet_NaN());
  for (int sweep = 0; sweep < maxSweeps; ++sweep) {
    bool allPass = true;
    // p'/p of the next unfrozen zero, computed with the one before: the
    // positions of later zeros do not change in a Gauss–Seidel update of
    // earlier ones.
    Complex ahead = 0.0;
    std::size_t aheadOf = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (frozen[i]) continue;
      Complex logd;
      if (aheadOf == i) {
        logd = ahead;
      } else {
        std::size_t next = i + 1;
        while (next < n && frozen[next]) ++next;
        const Complex pts[2] = {z[i], next < n ? z[next] : z[i]};
        Complex out[2];
        LogDerivatives(a, pts, out);
        logd = out[0];
        ahead = out[1];
        aheadOf = next;
      }
      double sr = 0.0, si = 0.0;  // sum of 1 / (z_i - z_j)
      double near = kInf;         // squared distance to the nearest other zero
      const double xr = z[i].real(), xi = z[i].imag();
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const double dr = xr - z[j].real();
        const double di = xi - z[j].imag();
        const double den = dr * dr + di * di;
        near = std::min(near, den);
        if (den > 0.0 && den < kInf) {
          const double inv = 1.0 / den;
          sr += dr * inv;
          si -= di * inv;
        } else if ((dr != 0.0 || di != 0.0) && std::isfinite(dr) && std::isfinite(di)) {
          // |z_i - z_j|^2 outside the range (zeros near 2^+-512 or beyond):
          // Smith's form, as the term is of the order of the others there.
          const Complex r = Reciprocal(Complex(dr, di));
          sr += r.real();
          si += r.imag();
        }
      }
      Complex corr = 1.0 / (logd - Complex(sr, si));
      const double step = std::norm(corr);
      const bool stalled = !(step < 0.25 * lastStep[i]);  // rounding noise
      lastStep[i] = step;
      if (step <= 1e-24 * std::norm(z[i]) || stalled || sweep >= 8 || !std::isfinite(step)) {
        const Evaluation e = Evaluate(a, z[i]);
        if (e.P == 0.0) {
          frozen[i] = 1;
          continue;
        }
        const bool passes = e.Passes();
        allPass = allPass && passes;
        radius[i] = e.Radius(deg);
        corr = 1.0 / (e.D / e.P - Complex(sr, si));
        if (passes && std::norm(corr) <= 1e-6 * near) frozen[i] = 1;
      } else {
        allPass = false;
      }
      if (std::isfinite(corr.real()) && std::isfinite(corr.imag())) z[i] -= corr;
    }
    if (allPass) break;
  }
}

// Index order of the discs (centre re + i im, radius r) and, for each, whether
// it meets another: a sweep over the discs sorted by their left edge. The
// members of one multiple zero (mult > 1, same centre and radius) share one
// disc and do not count against each other.
void MarkIsolated(const double* re, const double* im, const double* r, int count,
                  std::vector<char>& isolated, const std::vector<int>& mult) {
  isolated.assign(std::size_t(count), 1);
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[std::size_t(i)] = i;
  auto left = [&](int i) {
    const double l = re[i] - r[i];
    return std::isnan(l) ? -kInf : l;
  };
  std::sort(order.begin(), order.end(), [&](int i, int j) { return left(i) < left(j); });
  for (std::size_t s = 0; s < order.size(); ++s) {
    const int i = order[s];
    const double right = re[i] + r[i];
    for (std::size_t t = s + 1; t < order.size(); ++t) {
      const int j = order[t];
      if (left(j) > right) break;
      const std::size_t ui = std::size_t(i), uj = std::size_t(j);
      const bool same = ui < mult.size() && uj < mult.size() && mult[ui] > 1 &&
                        mult[ui] == mult[uj] && re[i] == re[j] && im[i] == im[j] && r[i] == r[j];
      if (!same && std::hypot(re[i] - re[j], im[i] - im[j]) <= r[i] + r[j]) {
        isolated[std::size_t(i)] = 0;
        isolated[std::size_t(j)] = 0;
      }
    }
  }
}

// Ehrlich–Aberth iteration with Gauss–Seidel updates on complex coefficients:
// every step from an evaluation with error bounds; a zero that passes with a
// step below 1e-3 of the distance to its nearest neighbour is frozen. Ends
// when every zero passes in one sweep, or after maxSweeps sweeps.
void AberthComplex(const std::vector<Complex>& a, std::vector<Complex>& z, int maxSweeps) {
  const std::size_t n = z.size();
  std::vector<char> frozen(n, 0);
  for (int sweep = 0; sweep < maxSweeps; ++sweep) {
    bool allPass = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (frozen[i]) continue;
      const Evaluation e = Evaluate(a, z[i]);
      if (e.P == 0.0) {
        frozen[i] = 1;
        continue;
      }
      const bool passes = e.Passes();
      allPass = allPass && passes;
      Complex sum = 0.0;   // sum of 1 / (z_i - z_j)
      double near = kInf;  // squared distance to the nearest other zero
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const Complex dz = z[i] - z[j];
        const double den = std::norm(dz);
        near = std::min(near, den);
        if (den > 0.0 && den < kInf)
          sum += std::conj(dz) / den;
        else if (dz != 0.0 && std::isfinite(dz.real()) && std::isfinite(dz.imag()))
          sum += Reciprocal(dz);  // |dz|^2 outside the range: Smith's form
      }
      const Complex corr = 1.0 / (e.D / e.P - sum);
      if (passes && std::norm(corr) <= 1e-6 * near) frozen[i] = 1;
      if (std::isfinite(corr.real()) && std::isfinite(corr.imag())) z[i] -= corr;
    }
    if (allPass) break;
  }
}

// A zero of a (complex coefficients) after the iteration: a compensated
// Newton step, kept when it stays in the disc and passes; a zero that fails
// takes up to three plain Newton steps. Sets e to its evaluation.
Complex FinishComplexZero(const std::vector<Complex>& a, Complex z, Evaluation& e) {
  const int n = int(a.size()) - 1;
  e = Evaluate(a, z);
  for (int step = 0; step < 3 && !e.Passes(); ++step) {
    const Complex next = z - e.P / e.D;
    if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) break;
    z = next;
    e = Evaluate(a, z);
  }
  if (!e.Passes()) return z;
  const Complex next = CompensatedNewton(a, z);
  if (next == z || !(std::abs(next - z) <= e.Radius(n))) return z;
  const Evaluation en = Evaluate(a, next);
  if (!en.Passes()) return z;
  e = en;
  return next;
}

// Taylor coefficients t[k] = p^(k)(z) / k!, k = 0 ... kmax, of a[0 ... n] at z
// by repeated synthetic division, and those of the magnitudes |a| at |z|
// (the scale of their rounding) in m[k].
void TaylorAt(const std::vector<double>& a, Complex z, int kmax, std::vector<Complex>& t,
              std::vector<double>& m) {
  const int n = int(a.size()) - 1;
  const double az = std::abs(z);
  std::vector<Complex> b(a.begin(), a.end());
  std::vector<double> c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) c[i] = std::fabs(a[i]);
  t.assign(std::size_t(kmax) + 1, 0.0);
  m.assign(std::size_t(kmax) + 1, 0.0);
  for (int k = 0; k <= kmax && k <= n; ++k) {
    // b[0 ... n-k] divided by (x - z): the remainder is t[k].
    for (int i = 1; i <= n - k; ++i) {
      b[std::size_t(i)] += b[std::size_t(i - 1)] * z;
      c[std::size_t(i)] += c[std::size_t(i - 1)] * az;
    }
    t[std::size_t(k)] = b[std::size_t(n - k)];
    m[std::size_t(k)] = c[std::size_t(n - k)];
  }
}

// t = p^(k)(x) / k! at a real x, as if computed in twice the precision and
// rounded: the repeated synthetic division of TaylorAt on double-double
// partial values (k + 1 passes).
double CompensatedTaylor(const std::vector<double>& a, double x, int k) {
  const int n = int(a.size()) - 1;
  if (k > n) return 0.0;
  std::vector<double> hi = a;
  std::vector<double> lo(hi.size(), 0.0);
  for (int pass = 0; pass <= k; ++pass) {
    for (int i = 1; i <= n - pass; ++i) {
      // (hi, lo)[i] += (hi, lo)[i - 1] x
      double p, ep, s, es;
      kxdetail::TwoProduct(hi[std::size_t(i - 1)], x, p, ep);
      kxdetail::TwoSum(hi[std::size_t(i)], p, s, es);
      const double l = lo[std::size_t(i)] + lo[std::size_t(i - 1)] * x + ep + es;
      kxdetail::TwoSum(s, l, hi[std::size_t(i)], lo[std::size_t(i)]);
    }
  }
  return hi[std::size_t(n - k)] + lo[std::size_t(n - k)];
}

// Rounding bound of the Taylor coefficient t[k] of TaylorAt: each of the
// n - k + 1 divisions that form it adds at most a few eps of m[k] (complex
// products sqrt 5 u), with a margin of two.
double TaylorBound(int n, double mk) {
  return 8.0 * double(n + 2) * kEps * mk;
}

// Smallest rho (by halves from r0 down) for which Rouche's test proves
// exactly mult zeros in |x - z| < rho: |t_m| rho^m exceeds the sum of all other
// terms |t_k| rho^k with their rounding bounds. 0 when no rho passes.
double MultipleZeroRadius(const std::vector<Complex>& t, const std::vector<double>& m, int mult,
                          double r0) {
  const int n = int(t.size()) - 1;
  const double margin = 1.0 + 8.0 * double(n + 2) * kEps;
  const double lead = std::abs(t[std::size_t(mult)]) - TaylorBound(n, m[std::size_t(mult)]);
  if (!(lead > 0.0)) return 0.0;
  double best = 0.0;
  double rho = r0;
  for (int j = 0; j < 200 && rho > 0.0; ++j, rho *= 0.5) {
    double others = 0.0, pw = 1.0, top = 0.0;
    for (int k = 0; k <= n; ++k) {
      if (k == mult)
        top = lead * pw;
      else
        others += (std::abs(t[std::size_t(k)]) + TaylorBound(n, m[std::size_t(k)])) * pw;
      pw *= rho;
    }
    if (top > others * margin * margin && std::isfinite(top))
      best = rho;
    else if (best > 0.0)
      break;
  }
  return best * margin;
}

// A set of overlapping discs (members idx, a conjugate-closed set or one
// wholly above the axis) examined as a zero of multiplicity m = idx.size():
// Newton's method on p^(m-1) from the centroid, accepted when p ... p^(m-1)
// vanish there within their rounding bounds and Rouche's test proves m zeros
// in a disc about it, searched from half the distance `gap` to the nearest
// other zero down. Returns that disc's radius (0: not accepted) and the zero
// in z.
double ExamineCluster(const std::vector<double>& a, const std::vector<Complex>& member, bool real,
                      double gap, Complex& z) {
  const int mult = int(member.size());
  const int n = int(a.size()) - 1;
  if (mult > n) return 0.0;
  Complex c = 0.0;
  for (const Complex& w : member) c += w;
  c /= double(mult);
  if (real) c = Complex(c.real(), 0.0);
  std::vector<Complex> t;
  std::vector<double> m;
  for (int it = 0; it < 8; ++it) {
    TaylorAt(a, c, mult, t, m);
    // On the axis p^(m-1) comes compensated: its zero to the last bits.
    if (real && it > 0) t[std::size_t(mult - 1)] = CompensatedTaylor(a, c.real(), mult - 1);
    const Complex step = t[std::size_t(mult - 1)] / (double(mult) * t[std::size_t(mult)]);
    if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) break;
    c -= real ? Complex(step.real(), 0.0) : step;
    if (std::abs(step) <= kEps * std::abs(c)) break;
  }
  TaylorAt(a, c, n, t, m);
  for (int k = 0; k < mult; ++k)
    if (!(std::abs(t[std::size_t(k)]) <= TaylorBound(n, m[std::size_t(k)]))) return 0.0;
  z = c;
  double start = 0.5 * gap;
  if (!(start < kInf)) start = std::abs(c) + 1.0;
  // Clear of the other zeros, but past the reach of the members.
  for (const Complex& w : member) start = std::max(start, 2.0 * std::abs(w - c));
  return MultipleZeroRadius(t, m, mult, start);
}

// Groups the stored zeros z0 ... stored-1 whose discs meet and examines each
// group as a multiple zero; an accepted one replaces every member (and the
// conjugates of members above the axis) by the zero found, with the proven
// radius, and sets their multiplicity.
void ResolveClusters(const std::vector<double>& a, int z0, int stored, double* re, double* im,
                     double* radius, std::vector<int>& mult) {
  const int count = stored - z0;
  if (count < 2) return;
  std::vector<int> group(static_cast<std::size_t>(stored));
  for (int i = 0; i < stored; ++i) group[std::size_t(i)] = i;
  auto root = [&](int i) {
    while (group[std::size_t(i)] != i) i = group[std::size_t(i)];
    return i;
  };
  bool any = false;
  // Candidates: discs that meet, of zeros within a tenth of their size of
  // each other (an infinite radius, p' = 0 at the zero, meets every disc).
  for (int i = z0; i < stored; ++i)
    for (int j = i + 1; j < stored; ++j) {
      const double dist = std::hypot(re[i] - re[j], im[i] - im[j]);
      const double size = std::max(std::hypot(re[i], im[i]), std::hypot(re[j], im[j]));
      if (dist <= radius[i] + radius[j] && dist <= 0.1 * size) {
        group[std::size_t(root(j))] = root(i);
        any = true;
      }
    }
  if (!any) return;
  std::vector<char> done(std::size_t(stored), 0);
  for (int i = z0; i < stored; ++i) {
    const int g = root(i);
    if (done[std::size_t(g)]) continue;
    done[std::size_t(g)] = 1;
    std::vector<int> idx;
    for (int j = z0; j < stored; ++j)
      if (root(j) == g) idx.push_back(j);
    if (idx.size() < 2) continue;
    bool above = true, closed = true;
    for (int j : idx) {
      above = above && im[j] > 0.0;
      // The partner of an upper pair member sits next to it.
      if (im[j] > 0.0 && std::find(idx.begin(), idx.end(), j + 1) == idx.end()) closed = false;
    }
    if (!above && !closed) continue;
    if (!above) {
      bool any_upper_or_real = false;
      for (int j : idx) any_upper_or_real = any_upper_or_real || im[j] >= 0.0;
      if (!any_upper_or_real) continue;  // the mirror of an upper group
    }
    std::vector<Complex> member;
    for (int j : idx) member.emplace_back(re[j], im[j]);
    // Distance from the group to the nearest zero outside it (the conjugate
    // group of an upper one included).
    double gap = kInf;
    for (int j = 0; j < stored; ++j) {
      if (root(j) == g || (above && std::find(idx.begin(), idx.end(), j - 1) != idx.end()))
        continue;
      for (const Complex& w : member)
        gap = std::min(gap, std::hypot(w.real() - re[j], w.imag() - im[j]));
    }
    if (above)
      for (const Complex& w : member) gap = std::min(gap, 2.0 * w.imag());
    Complex z;
    const double r = ExamineCluster(a, member, !above, gap, z);
    if (!(r > 0.0)) continue;
    const int m = int(idx.size());
    for (int j : idx) {
      re[j] = z.real();
      im[j] = z.imag();
      radius[j] = r;
      mult[std::size_t(j)] = m;
      if (above) {
        re[j + 1] = z.real();
        im[j + 1] = -z.imag();
        radius[j + 1] = r;
        mult[std::size_t(j + 1)] = m;
      }
    }
  }
}

}  // namespace

KxJTPolynomialSolver::KxJTPolynomialSolver() = default;

KxJTPolynomialSolver::~KxJTPolynomialSolver() = default;

KxJTPolynomialSolver::KxJTPolynomialSolver(KxJTPolynomialSolver&& other) noexcept {
  *this = std::move(other);
}

KxJTPolynomialSolver& KxJTPolynomialSolver::operator=(KxJTPolynomialSolver&& other) noexcept {
  if (this == &other) return *this;
  fPoly = std::move(other.fPoly);
  fPolyQuotient = std::move(other.fPolyQuotient);
  fShiftPoly = std::move(other.fShiftPoly);
  fShiftQuotient = std::move(other.fShiftQuotient);
  fShiftSaved = std::move(other.fShiftSaved);
  fShiftReal = other.fShiftReal;
  fFactorU = other.fFactorU;
  fFactorV = other.fFactorV;
  fPolyTailLast = other.fPolyTailLast;
  fPolyTailPrev = other.fPolyTailPrev;
  fShiftTailLast = other.fShiftTailLast;
  fShiftTailPrev = other.fShiftTailPrev;
  fNextNorm = other.fNextNorm;
  fNextWeightR = other.fNextWeightR;
  fNextWeightQ = other.fNextWeightQ;
  fTerm1 = other.fTerm1;
  fTerm2 = other.fTerm2;
  fTerm3 = other.fTerm3;
  fTerm4 = other.fTerm4;
  fRoot1Re = other.fRoot1Re;
  fRoot1Im = other.fRoot1Im;
  fRoot2Re = other.fRoot2Re;
  fRoot2Im = other.fRoot2Im;
  fDegree = other.fDegree;
  fRadius = std::move(other.fRadius);
  fIsolated = std::move(other.fIsolated);
  fMultiplicity = std::move(other.fMultiplicity);
  other.Reset();
  return *this;
}

void KxJTPolynomialSolver::Reset() noexcept {
  for (std::vector<double>* v :
       {&fPoly, &fPolyQuotient, &fShiftPoly, &fShiftQuotient, &fShiftSaved, &fRadius}) {
    v->clear();
    v->shrink_to_fit();
  }
  fIsolated.clear();
  fIsolated.shrink_to_fit();
  fMultiplicity.clear();
  fMultiplicity.shrink_to_fit();
  fShiftReal = fFactorU = fFactorV = 0.0;
  fPolyTailLast = fPolyTailPrev = fShiftTailLast = fShiftTailPrev = 0.0;
  fNextNorm = fNextWeightR = fNextWeightQ = 0.0;
  fTerm1 = fTerm2 = fTerm3 = fTerm4 = 0.0;
  fRoot1Re = fRoot1Im = fRoot2Re = fRoot2Im = 0.0;
  fDegree = 0;
}

double KxJTPolynomialSolver::GetRootRadius(int i) const {
  if (i < 0 || std::size_t(i) >= fRadius.size()) return std::numeric_limits<double>::quiet_NaN();
  return fRadius[std::size_t(i)];
}

int KxJTPolynomialSolver::GetRootMultiplicity(int i) const {
  if (i < 0 || std::size_t(i) >= fMultiplicity.size()) return 0;
  return fMultiplicity[std::size_t(i)];
}

bool KxJTPolynomialSolver::IsRootIsolated(int i) const {
  if (i < 0 || std::size_t(i) >= fIsolated.size()) return false;
  return fIsolated[std::size_t(i)] != 0;
}

namespace {

const char* const kFindRoots = "KxJTPolynomialSolver::FindRoots()";

// Both parts finite (the modulus of finite parts near the largest double
// overflows).
inline bool Finite(double c) {
  return std::isfinite(c);
}
inline bool Finite(std::complex<double> c) {
  return std::isfinite(c.real()) && std::isfinite(c.imag());
}

// Index of the first non-zero coefficient of cf, after one report when cf
// cannot be solved (empty, only zeros, a NaN or infinite coefficient); -1
// then. Also refuses a degree that an int cannot hold.
template <class C>
long FirstNonZero(const C* cf, std::size_t count) {
  const char* why = nullptr;
  if (count == 0 || cf == nullptr)
    why = "Empty coefficient vector !";
  else if (count - 1 > std::size_t(std::numeric_limits<int>::max()))
    why = "Degree above INT_MAX !";
  else if (!std::all_of(cf, cf + count, [](C c) { return Finite(c); }))
    why = "NaN or infinite coefficient !";
  std::size_t lead = 0;
  while (!why && lead < count && cf[lead] == C(0.0)) ++lead;
  if (!why && lead == count) why = "All coefficients zero !";
  if (why) {
    KxException(kFindRoots, "InvalidCall", KxExceptionSeverity(0), why);
    return -1;
  }
  return long(lead);
}

}  // namespace

KxJTPolynomialSolver::Roots KxJTPolynomialSolver::FindRoots(const std::vector<double>& cf) {
  return FindRoots(cf.data(), cf.size());
}

KxJTPolynomialSolver::Roots KxJTPolynomialSolver::FindRoots(
    const std::vector<std::complex<double>>& cf) {
  return FindRoots(cf.data(), cf.size());
}

KxJTPolynomialSolver::Roots KxJTPolynomialSolver::FindRoots(const double* cf, std::size_t count) {
  fRadius.clear();
  fIsolated.clear();
  fMultiplicity.clear();
  Roots out;
  const long lead = FirstNonZero(cf, count);
  if (lead < 0) return out;
  const int degree = int(count - 1 - std::size_t(lead));
  out.degree = degree;
  std::vector<double> re(static_cast<std::size_t>(degree)), im(re.size());
  out.found = FindRoots(cf + lead, degree, re.data(), im.data());
  // Only zeros at the origin (or none, for a constant): all of them found.
  if (out.found < 0 && fRadius.size() == std::size_t(degree)) out.found = degree;
  for (std::size_t i = 0; i < fRadius.size(); ++i) {
    out.zeros.emplace_back(re[i], im[i]);
    out.radius.push_back(fRadius[i]);
  }
  return out;
}

KxJTPolynomialSolver::Roots KxJTPolynomialSolver::FindRoots(const std::complex<double>* cf,
                                                            std::size_t count) {
  fRadius.clear();
  fIsolated.clear();
  fMultiplicity.clear();
  const long lead = FirstNonZero(cf, count);
  if (lead < 0) return Roots{};
  std::size_t end = count;
  int z0 = 0;
  while (end - 1 > std::size_t(lead) && cf[end - 1] == 0.0) --end, ++z0;
  Roots out = SolveComplex(std::vector<Complex>(cf + lead, cf + end), z0);
  out.degree = int(count - 1 - std::size_t(lead));
  return out;
}

namespace {

// max(big, largest modulus of a part of c).
inline double LargerPart(double big, double c) {
  return std::max(big, std::fabs(c));
}
inline double LargerPart(double big, const Complex& c) {
  return std::max({big, std::fabs(c.real()), std::fabs(c.imag())});
}

// c 2^-k, and whether that is exact.
inline bool ScalesExactly(double c, int k) {
  return std::ldexp(std::ldexp(c, -k), k) == c;
}
inline bool ScalesExactly(const Complex& c, int k) {
  return ScalesExactly(c.real(), k) && ScalesExactly(c.imag(), k);
}
inline double ScaleDown(double c, int k) {
  return std::ldexp(c, -k);
}
inline Complex ScaleDown(const Complex& c, int k) {
  return {std::ldexp(c.real(), -k), std::ldexp(c.imag(), -k)};
}

// a scaled by the power of two that brings its largest part into [1, 2), when
// that is exact (zeros and checks unchanged): every sum of Horner's scheme at
// |x| <= 1 then stays far from overflow. Skipped when no scaling is needed or
// it is inexact.
template <class C>
void ScaleExactly(std::vector<C>& a) {
  double big = 0.0;
  for (const C& c : a) big = LargerPart(big, c);
  const int k = std::ilogb(big);
  bool exact = k != 0;
  for (std::size_t i = 0; i < a.size() && exact; ++i) exact = ScalesExactly(a[i], k);
  if (exact)
    for (C& c : a) c = ScaleDown(c, k);
}

}  // namespace

KxJTPolynomialSolver::Roots KxJTPolynomialSolver::SolveComplex(std::vector<Complex> a, int z0) {
  // a: the coefficients, their largest part brought into [1, 2) as
  // ScaleExactly does.
  const int n = int(a.size()) - 1;
  ScaleExactly(a);
  std::vector<Complex> z;
  if (n == 1) {
    z.push_back(-a[1] / a[0]);
  } else if (n > 1) {
    std::vector<double> magnitude(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) magnitude[i] = std::abs(a[i]);
    z = StartingPoints(magnitude);
    AberthComplex(a, z, kMaxSweeps);
  }
  Roots out;
  for (int i = 0; i < z0; ++i) {
    out.zeros.emplace_back(0.0, 0.0);
    out.radius.push_back(0.0);
  }
  for (const Complex& start : z) {
    Evaluation e;
    const Complex zi = FinishComplexZero(a, start, e);
    if (!e.Passes()) continue;
    out.zeros.push_back(zi);
    out.radius.push_back(e.Radius(n));
  }
  const int stored = int(out.zeros.size());
  out.found = stored;
  fRadius = out.radius;
  fMultiplicity.assign(std::size_t(stored), 1);
  for (int i = 0; i < z0; ++i) fMultiplicity[std::size_t(i)] = z0;
  std::vector<double> re(static_cast<std::size_t>(stored)), im(re.size());
  for (std::size_t i = 0; i < re.size(); ++i)
    re[i] = out.zeros[i].real(), im[i] = out.zeros[i].imag();
  MarkIsolated(re.data(), im.data(), fRadius.data(), stored, fIsolated, fMultiplicity);
  return out;
}

namespace {

// Number of zeros of cf[0] x^n + ... + cf[n] (cf[n] != 0) that a double can
// hold, by Pellet's test at R = 2^1024: when one term |a_j| R^j exceeds twice
// the sum of all others, exactly j zeros lie in |z| < R and n - j beyond.
// n when no term dominates so (zeros near R, or none beyond it).
int StorableZeros(const double* cf, int n) {
  std::vector<double> t(std::size_t(n) + 1, -kInf);  // log2 |a_k| R^k
  int j = 0;
  for (int k = 0; k <= n; ++k) {
    const double c = cf[n - k];
    if (c == 0.0) continue;
    t[std::size_t(k)] = std::log2(std::fabs(c)) + 1024.0 * double(k);
    if (t[std::size_t(k)] > t[std::size_t(j)]) j = k;
  }
  if (j == n) return n;
  double others = 0.0;  // sum of the other terms over the largest
  for (int k = 0; k <= n; ++k)
    if (k != j) others += std::exp2(t[std::size_t(k)] - t[std::size_t(j)]);
  return others < 0.5 ? j : n;
}

// Exponent s of a change of variable x = 2^s y that brings the geometric mean
// of the zero moduli, |cf[n] / cf[0]|^(1/n), near 1; 0 where the zeros are not
// so far from 1 that their powers approach the ends of the exponent range.
int ZeroScaleExponent(const double* cf, int n) {
  const double mean = (std::log2(std::fabs(cf[n])) - std::log2(std::fabs(cf[0]))) / double(n);
  const double s = std::nearbyint(mean);
  return std::fabs(s) * double(n) > 500.0 ? int(s) : 0;
}

// 2^t cf_k 2^(s k) (cf_k the coefficient of x^k of cf[0 ... degree], the
// largest result in [1, 2)) into q: the polynomial in y of x = 2^s y, whose
// zeros are those of cf times 2^-s. False when a coefficient would round.
bool ScaleVariable(const double* cf, int degree, int s, std::vector<double>& q) {
  int top = std::numeric_limits<int>::min();
  for (int i = 0; i <= degree; ++i)
    if (cf[i] != 0.0) top = std::max(top, std::ilogb(cf[i]) + s * (degree - i));
  q.assign(cf, cf + degree + 1);
  for (int i = 0; i <= degree; ++i) {
    if (cf[i] == 0.0) continue;
    const int e = s * (degree - i) - top;
    q[std::size_t(i)] = std::ldexp(cf[i], e);
    if (q[std::size_t(i)] == 0.0 || std::ldexp(q[std::size_t(i)], -e) != cf[i]) return false;
  }
  return true;
}

// 2^s r rounded up: a radius that still covers its disc after the scaling.
double ScaleRadiusUp(double r, int s) {
  const double x = std::ldexp(r, s);
  return std::ldexp(x, -s) == r ? x : std::nextafter(x, kInf);
}

}  // namespace

int KxJTPolynomialSolver::FindRoots(const double* cf, int degree, double* zeror, double* zeroi) {
  fRadius.clear();
  fIsolated.clear();
  fMultiplicity.clear();
  const int d = degree;
  if (d < 0) {
    fDegree = d;
    return -1;
  }
  if (!(cf[0] != 0.0) || !std::all_of(cf, cf + d + 1, [](double c) { return std::isfinite(c); }))
    return -1;
  int z0 = 0;
  while (z0 < d && cf[d - z0] == 0.0) ++z0;
  const int n = d - z0;
  if (n > 0) {
    // These paths may drop zeros after they are computed: they work on copies
    // (allocated only on these paths) so that nothing is written past the count.
    std::vector<double> re, im;
    auto deliver = [&](int got) {
      std::copy(re.begin(), re.begin() + std::max(got, 0), zeror);
      std::copy(im.begin(), im.begin() + std::max(got, 0), zeroi);
      return got;
    };
    const int m = StorableZeros(cf, n);
    if (m < n) {
      re.assign(std::size_t(d), 0.0), im.assign(std::size_t(d), 0.0);
      return deliver(SolveStorable(cf, d, z0, m, re.data(), im.data()));
    }
    const int s = ZeroScaleExponent(cf, n);
    std::vector<double> q;
    if (s != 0 && ScaleVariable(cf, d, s, q)) {
      re.assign(std::size_t(d), 0.0), im.assign(std::size_t(d), 0.0);
      const int got = Solve(q.data(), d, z0, re.data(), im.data());
      return deliver(got < 0 ? got : UnscaleZeros(s, z0, re.data(), im.data()));
    }
  }
  return Solve(cf, d, z0, zeror, zeroi);
}

int KxJTPolynomialSolver::UnscaleZeros(int s, int z0, double* zeror, double* zeroi) {
  // Each zero times 2^s; its radius rounded up, plus the rounding of the zero
  // where it falls below the normal range. A zero past the largest double is
  // dropped with its conjugate.
  const int stored = int(fRadius.size());
  int w = z0;
  for (int i = z0; i < stored; ++i) {
    const bool pair = zeroi[i] > 0.0 && i + 1 < stored;
    const double re = std::ldexp(zeror[i], s);
    const double im = std::ldexp(zeroi[i], s);
    if (std::isfinite(re) && std::isfinite(im)) {
      const bool exact = std::ldexp(re, -s) == zeror[i] && std::ldexp(im, -s) == zeroi[i];
      const double r = ScaleRadiusUp(fRadius[std::size_t(i)], s) + (exact ? 0.0 : 2.0 * kTiny);
      const int count = pair ? 2 : 1;
      const int m = fMultiplicity[std::size_t(i)];
      for (int k = 0; k < count; ++k) {
        zeror[w + k] = re;
        zeroi[w + k] = k == 0 ? im : -im;
        fRadius[std::size_t(w + k)] = r;
        fMultiplicity[std::size_t(w + k)] = m;
      }
      w += count;
    }
    if (pair) ++i;
  }
  fRadius.resize(std::size_t(w));
  fMultiplicity.resize(std::size_t(w));
  MarkIsolated(zeror, zeroi, fRadius.data(), w, fIsolated, fMultiplicity);
  return w;
}

int KxJTPolynomialSolver::SolveStorable(const double* cf, int d, int z0, int m, double* zeror,
                                        double* zeroi) {
  // The zeros below 2^1024 are near those of the terms of degree m and below
  // (the others hold far beyond): found on that part, then checked on the
  // whole polynomial after at most three Newton steps there.
  const int n = d - z0;
  std::vector<double> low(cf + (n - m), cf + d + 1);
  const int got = FindRoots(low.data(), m + z0, zeror, zeroi);
  const int stored = got < 0 ? z0 : got;
  const std::vector<double> a(cf, cf + n + 1);
  fRadius.resize(std::size_t(stored));
  int w = z0;
  for (int i = z0; i < stored; ++i) {
    const bool pair = zeroi[i] > 0.0 && i + 1 < stored;
    Complex z(zeror[i], zeroi[i]);
    Evaluation e = Evaluate(a, z);
    for (int step = 0; step < 3 && !e.Passes(); ++step) {
      const Complex next = z - e.P / e.D;
      if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) break;
      if (pair && !(next.imag() > 0.0)) break;
      z = pair ? next : Complex(next.real(), 0.0);
      e = Evaluate(a, z);
    }
    if (e.Passes()) {
      const int count = pair ? 2 : 1;
      for (int k = 0; k < count; ++k) {
        zeror[w + k] = z.real();
        zeroi[w + k] = k == 0 ? z.imag() : -z.imag();
        fRadius[std::size_t(w + k)] = e.Radius(n);
      }
      w += count;
    }
    if (pair) ++i;
  }
  // Newton on the whole polynomial moved them: each counts once.
  fRadius.resize(std::size_t(w));
  fMultiplicity.assign(std::size_t(w), 1);
  for (int i = 0; i < z0; ++i) fMultiplicity[std::size_t(i)] = z0;
  MarkIsolated(zeror, zeroi, fRadius.data(), w, fIsolated, fMultiplicity);
  return w;
}

namespace {

// A set of zeros in positions z0 ... d-1 (pairs adjacent, the positive
// imaginary part first), with the check of each: compacted to the zeros that
// pass, with their discs marked.
struct ZeroSet {
  std::vector<double> re, im, radius;
  std::vector<char> isolated;
  int stored = 0;

  explicit ZeroSet(int d)
      : re(std::size_t(d), 0.0), im(std::size_t(d), 0.0), radius(std::size_t(d), 0.0) {}

  // Zero z (and its conjugate in u + 1 for a pair) into place u, its check
  // into pass.
  void Store(std::size_t u, Complex z, const Evaluation& e, bool pair, int n,
             std::vector<char>& pass) {
    re[u] = z.real();
    im[u] = z.imag();
    radius[u] = e.Radius(n);
    pass[u] = e.Passes() ? 1 : 0;
    if (pair) {
      re[u + 1] = z.real();
      im[u + 1] = -z.imag();
      radius[u + 1] = radius[u];
      pass[u + 1] = pass[u];
    }
  }

  // Keeps the zeros z0 ... end-1 that pass (a pair together), in order.
  void Compact(const std::vector<char>& pass, int z0, int end) {
    int w = z0;
    for (int i = z0; i < end; ++i) {
      const std::size_t u = std::size_t(i);
      const bool pair = im[u] > 0.0 && i + 1 < end;
      if (pass[u]) {
        const std::size_t v = std::size_t(w);
        re[v] = re[u], im[v] = im[u], radius[v] = radius[u], ++w;
        if (pair) {
          re[v + 1] = re[u + 1], im[v + 1] = im[u + 1];
          radius[v + 1] = radius[u + 1], ++w;
        }
      }
      if (pair) ++i;
    }
    stored = w;
    MarkIsolated(re.data(), im.data(), radius.data(), w, isolated, {});
  }
};

// cf[0 ... n] scaled as ScaleExactly does.
std::vector<double> ScaledCopy(const double* cf, int n) {
  std::vector<double> a(cf, cf + n + 1);
  ScaleExactly(a);
  return a;
}

// Check of the fast path's zeros z0 ... got-1 on a: at most two Newton steps
// for a zero that fails, a compensated finish for one that passes. True when
// every zero passes.
bool CheckFastPath(const std::vector<double>& a, int n, int z0, int got, ZeroSet& fast,
                   std::vector<char>& pass) {
  bool allPass = true;
  for (int i = z0; i < got; ++i) {
    const std::size_t u = std::size_t(i);
    const bool pair = fast.im[u] > 0.0 && i + 1 < got;
    Complex z(fast.re[u], fast.im[u]);
    Evaluation e = Evaluate(a, z);
    for (int step = 0; step < 2 && !e.Passes(); ++step) {
      const Complex next = z - e.P / e.D;
      if (!std::isfinite(next.real()) || !std::isfinite(next.imag())) break;
      if (pair && !(next.imag() > 0.0)) break;
      z = pair ? next : Complex(next.real(), 0.0);
      e = Evaluate(a, z);
    }
    if (e.Passes()) FinishZero(a, n, pair, z, e);
    fast.Store(u, z, e, pair, n, pass);
    allPass = allPass && pass[u];
    if (pair) ++i;
  }
  return allPass;
}

// Conjugate symmetry of the iteration's zeros z: real zeros made exactly
// real, the others paired with the nearest conjugate and averaged (the upper
// member first).
std::vector<Complex> ConjugateSymmetric(const std::vector<double>& a, int n,
                                        const std::vector<Complex>& z,
                                        const std::vector<double>& lastRadius) {
  std::vector<int> upper, lower;
  std::vector<Complex> zs;
  zs.reserve(std::size_t(n));
  for (std::size_t i = 0; i < z.size(); ++i) {
    // Real when its disc meets the axis and its real part passes the check
    // (not so for a member of a complex pair in a cluster).
    // The radius is the one of the last check in the iteration (one step
    // back, a step below it), or evaluated here when there was none.
    const Complex x(z[i].real(), 0.0);
    const double ri = std::isnan(lastRadius[i]) ? Evaluate(a, z[i]).Radius(n) : lastRadius[i];
    if (z[i].imag() == 0.0 || (std::fabs(z[i].imag()) <= ri && Evaluate(a, x).Passes()))
      zs.push_back(x);
    else
      (z[i].imag() > 0.0 ? upper : lower).push_back(int(i));
  }
  std::vector<char> used(lower.size(), 0);
  for (int iu : upper) {
    const Complex zu = z[std::size_t(iu)];
    std::size_t best = lower.size();
    double dist = kInf;
    for (std::size_t k = 0; k < lower.size(); ++k) {
      if (used[k]) continue;
      const double dk = std::abs(zu - std::conj(z[std::size_t(lower[k])]));
      if (best == lower.size() || dk < dist) dist = dk, best = k;
    }
    if (best == lower.size()) {
      zs.emplace_back(zu.real(), 0.0);
      continue;
    }
    used[best] = 1;
    const Complex mean = 0.5 * (zu + std::conj(z[std::size_t(lower[best])]));
    zs.push_back(mean);
    zs.push_back(std::conj(mean));
  }
  for (std::size_t k = 0; k < lower.size(); ++k)
    if (!used[k]) zs.emplace_back(z[std::size_t(lower[k])].real(), 0.0);
  return zs;
}

// Finishes each zero of zs (the upper member of a pair) by a compensated
// Newton step, checks it and stores it into slow from position z0.
void FinishFallback(const std::vector<double>& a, int n, int z0, const std::vector<Complex>& zs,
                    ZeroSet& slow, std::vector<char>& pass) {
  for (std::size_t i = 0; i < zs.size(); ++i) {
    const std::size_t u = std::size_t(z0) + i;
    const bool pair = zs[i].imag() > 0.0;
    Complex zi = CompensatedNewton(a, zs[i]);
    if (pair && !(zi.imag() > 0.0)) zi = zs[i];  // the step crossed the axis
    Evaluation e = Evaluate(a, zi);
    if (!e.Passes()) {
      // In a cluster the step may leave the region where the check holds.
      const Evaluation before = Evaluate(a, zs[i]);
      if (before.Passes()) zi = zs[i], e = before;
    }
    // A zero made real without a partner (a cluster split unevenly across
    // the axis): a few real Newton steps, linear on a multiple zero.
    for (int step = 0; step < 8 && !pair && !e.Passes(); ++step) {
      const double next = zi.real() - (e.P / e.D).real();
      if (!std::isfinite(next)) break;
      zi = Complex(next, 0.0);
      e = Evaluate(a, zi);
    }
    slow.Store(u, zi, e, pair, n, pass);
    if (pair) ++i;
  }
}

// True when a disc of slow meets none of fast's (a zero the fast path
// missed, having found another twice).
bool SeesMore(const ZeroSet& slow, const ZeroSet& fast, int z0) {
  for (int i = z0; i < slow.stored; ++i) {
    const std::size_t u = std::size_t(i);
    bool meets = false;
    for (int j = 0; j < fast.stored && !meets; ++j) {
      const std::size_t v = std::size_t(j);
      meets = std::hypot(slow.re[u] - fast.re[v], slow.im[u] - fast.im[v]) <=
              slow.radius[u] + fast.radius[v];
    }
    if (!meets) return true;
  }
  return false;
}

}  // namespace

int KxJTPolynomialSolver::Solve(const double* cf, int d, int z0, double* zeror, double* zeroi) {
  // The three-stage pass stores the zeros at the origin and finds what it can
  // of the others; above kFastPathMaxDegree only the zeros at the origin are
  // stored and the fallback computes the others.
  ZeroSet fast(d);
  int got = z0;
  if (d - z0 <= kFastPathMaxDegree)
    got = ThreeStage(cf, d, fast.re.data(), fast.im.data());
  else
    fDegree = d - z0;
  if (got < 0) {
    // Only zeros at the origin: stored, exact.
    for (int i = 0; i < z0; ++i) zeror[i] = zeroi[i] = 0.0;
    fRadius.assign(std::size_t(z0), 0.0);
    fIsolated.assign(std::size_t(z0), 1);
    fMultiplicity.assign(std::size_t(z0), z0);
    return -1;
  }

  // The caller's polynomial without its zeros at the origin.
  const int n = d - z0;
  const std::vector<double> a = ScaledCopy(cf, n);
  std::vector<char> pass(std::size_t(d), 1);
  const bool allPass = CheckFastPath(a, n, z0, got, fast, pass);
  fast.Compact(pass, z0, got);
  ZeroSet* chosen = &fast;

  ZeroSet slow(0);
  if (!(got == d && allPass &&
        std::all_of(fast.isolated.begin(), fast.isolated.end(), [](char c) { return c != 0; }))) {
    // Fallback: all zeros at once on the caller's polynomial.
    std::vector<Complex> z = StartingPoints(a);
    std::vector<double> lastRadius;  // radius at the last checked position
    Aberth(a, z, kMaxSweeps, lastRadius);
    slow = ZeroSet(d);
    std::fill(pass.begin(), pass.end(), 1);
    FinishFallback(a, n, z0, ConjugateSymmetric(a, n, z, lastRadius), slow, pass);
    slow.Compact(pass, z0, d);
    // The fallback wins with more zeros that pass, or with as many when it
    // sees a zero the fast path missed. Otherwise the fast path stays: on a
    // multiple zero its deflation keeps the cluster tighter.
    if (slow.stored > fast.stored || (slow.stored == fast.stored && SeesMore(slow, fast, z0)))
      chosen = &slow;
  }

  ZeroSet& s = *chosen;
  std::vector<int> mult(std::size_t(s.stored), 1);
  for (int i = 0; i < z0 && i < s.stored; ++i) mult[std::size_t(i)] = z0;
  ResolveClusters(a, z0, s.stored, s.re.data(), s.im.data(), s.radius.data(), mult);
  MarkIsolated(s.re.data(), s.im.data(), s.radius.data(), s.stored, s.isolated, mult);
  fMultiplicity = std::move(mult);
  for (int i = 0; i < s.stored; ++i) {
    const std::size_t u = std::size_t(i);
    zeror[i] = (i < z0) ? 0.0 : s.re[u];
    zeroi[i] = (i < z0) ? 0.0 : s.im[u];
  }
  fRadius.assign(s.radius.begin(), s.radius.begin() + s.stored);
  fIsolated = s.isolated;
  return s.stored;
}

namespace {

using Solver = KxJTPolynomialSolver;

// Scales P[0 ... n] by a power of two when the coefficients are very small,
// or large enough to risk overflow in the iterations. The zeros are unchanged.
void ScaleWorking(std::vector<double>& P, int n) {
  double max = 0.0;
  double min = Solver::infin;
  for (int i = 0; i <= n; ++i) {
    const double x = std::fabs(P[i]);
    if (x > max) max = x;
    if (x != 0.0 && x < min) min = x;
  }
  double sc = Solver::lo / min;
  if ((sc > 1.0 && Solver::infin / sc >= max) || (sc <= 1.0 && max >= 10.0)) {
    if (sc == 0.0) sc = Solver::smalno;
    int l = int(std::log(sc) / std::log(2.0) + 0.5);
    double factor = std::pow(Solver::base, l);
    // Rounding sc up to a power of two must not carry max past infin.
    if (factor > 1.0 && max > Solver::infin / factor) factor = std::pow(Solver::base, l - 1);
    if (factor != 1.0) {
      for (int i = 0; i <= n; ++i) P[i] *= factor;
    }
  }
}

// Lower bound of the zero moduli of P[0 ... n]: the positive root of
// |P[0]| x^n + ... + |P[n-1]| x - |P[n]|, from the geometric mean or the
// Newton step at 0, chopped by tenths and refined by Newton. pt is work space.
double LowerBound(const std::vector<double>& P, int n, std::vector<double>& pt) {
  for (int i = 0; i <= n; ++i) pt[i] = std::fabs(P[i]);
  pt[n] = -pt[n];
  double x = std::exp((std::log(-pt[n]) - std::log(pt[0])) / n);
  if (pt[n - 1] != 0.0) {
    const double xm = -pt[n] / pt[n - 1];
    if (x > xm) x = xm;
  }
  for (;;) {
    const double xm = x * 0.1;
    double f = pt[0];
    for (int i = 1; i <= n; ++i) f = f * xm + pt[i];
    if (f <= 0.0) break;
    x = xm;
  }
  double dx = x;
  while (std::fabs(dx / x) > 0.005) {
    double f = pt[0];
    double df = f;
    for (int i = 1; i < n; ++i) {
      f = f * x + pt[i];
      df = df * x + f;
    }
    f = f * x + pt[n];
    dx = f / df;
    x -= dx;
  }
  return x;
}

// Stage one: K = P' / n, then five unshifted steps.
void StageOne(const std::vector<double>& P, std::vector<double>& K, int n) {
  for (int i = 1; i < n; ++i) K[i] = double(n - i) * P[i] / double(n);
  K[0] = P[0];
  const double pa = P[n];
  const double pb = P[n - 1];
  bool zerok = (K[n - 1] == 0.0);
  for (int step = 0; step < 5; ++step) {
    if (zerok) {
      for (int j = n - 1; j >= 1; --j) K[j] = K[j - 1];
      K[0] = 0.0;
      zerok = (K[n - 1] == 0.0);
    } else {
      const double t = -pa / K[n - 1];
      for (int j = n - 1; j >= 1; --j) K[j] = t * K[j - 1] + P[j];
      K[0] = P[0];
      zerok = (std::fabs(pb) * Solver::eta * 10.0 >= std::fabs(K[n - 1]));
    }
  }
}

}  // namespace

int KxJTPolynomialSolver::ThreeStage(const double* cf, int degree, double* zeror, double* zeroi) {
  const int d = degree;
  int n = d;
  fDegree = n;

  if (d < 0) return -1;
  if (cf[0] == 0.0) return -1;
  for (int i = 0; i <= d; ++i) {
    if (!std::isfinite(cf[i])) return -1;
  }

  // Zeros at the origin fill the output from position 0.
  while (cf[n] == 0.0) {
    zeror[d - n] = 0.0;
    zeroi[d - n] = 0.0;
    --n;
  }
  fDegree = n;
  if (n <= 0) return -1;

  const std::size_t size = std::size_t(d) + 1;
  fPoly.assign(size, 0.0);
  fPolyQuotient.assign(size, 0.0);
  fShiftPoly.assign(size, 0.0);
  fShiftQuotient.assign(size, 0.0);
  fShiftSaved.assign(size, 0.0);
  std::vector<double> sk(size, 0.0);  // K after stage one
  std::vector<double> pt(size, 0.0);  // moduli of P
  std::vector<double>& P = fPoly;
  for (int i = 0; i <= n; ++i) P[i] = cf[i];

  double xx = 0.7071067811865476;
  double yy = -0.7071067811865476;

  for (;;) {
    n = fDegree;
    if (n == 1) {
      zeror[d - 1] = -P[1] / P[0];
      zeroi[d - 1] = 0.0;
      fDegree = 0;
      return d;
    }
    if (n == 2) {
      Quadratic(P[0], P[1], P[2], &zeror[d - 2], &zeroi[d - 2], &zeror[d - 1], &zeroi[d - 1]);
      fDegree = 0;
      return d;
    }
    ScaleWorking(P, n);
    const double bnd = LowerBound(P, n, pt);
    StageOne(P, fShiftPoly, n);
    for (int i = 0; i < n; ++i) sk[i] = fShiftPoly[i];
    if (!ShiftAttempts(bnd, sk, xx, yy, zeror + (d - n), zeroi + (d - n))) return d - fDegree;
  }
}

bool KxJTPolynomialSolver::ShiftAttempts(double bnd, const std::vector<double>& sk, double& xx,
                                         double& yy, double* zeror, double* zeroi) {
  // 94 degrees: the rotation of the shift point between attempts.
  const double cs = std::cos(1.6406094968746698);
  const double sn = std::sin(1.6406094968746698);
  const int n = fDegree;
  // Stage two and three with up to 20 shifts rotated on the circle |s| = bnd.
  for (int attempt = 1; attempt <= 20; ++attempt) {
    const double xxx = cs * xx - sn * yy;
    yy = sn * xx + cs * yy;
    xx = xxx;
    fShiftReal = bnd * xx;
    fFactorU = -2.0 * fShiftReal;
    fFactorV = bnd;

    int nz = 0;
    ComputeFixedShiftPolynomial(20 * attempt, &nz);
    if (nz > 0) {
      zeror[0] = fRoot1Re;
      zeroi[0] = fRoot1Im;
      fDegree = n - nz;
      for (int i = 0; i <= n - nz; ++i) fPoly[i] = fPolyQuotient[i];
      if (nz == 2) {
        zeror[1] = fRoot2Re;
        zeroi[1] = fRoot2Im;
      }
      return true;
    }
    for (int i = 0; i < n; ++i) fShiftPoly[i] = sk[i];
  }
  return false;
}

void KxJTPolynomialSolver::ComputeFixedShiftPolynomial(int l2, int* nz) {
  const int n = fDegree;
  std::vector<double>& K = fShiftPoly;
  *nz = 0;
  double betav = 0.25;
  double betas = 0.25;
  double oss = fShiftReal;
  double ovv = fFactorV;
  double otv = 0.0;
  double ots = 0.0;
  int type = 0;
  QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                             &fPolyTailPrev);
  ComputeScalarFactors(&type);

  for (int j = 0; j < l2; ++j) {
    double ui = 0.0;
    double vi = 0.0;
    ComputeNextPolynomial(&type);
    ComputeScalarFactors(&type);
    ComputeNewEstimate(type, &ui, &vi);
    const double vv = vi;
    const double ss = (K[n - 1] != 0.0) ? -fPoly[n] / K[n - 1] : 0.0;
    double tv = 1.0;
    double ts = 1.0;
    if (j != 0 && type != 3) {
      tv = (vv != 0.0) ? std::fabs((vv - ovv) / vv) : 1.0;
      ts = (ss != 0.0) ? std::fabs((ss - oss) / ss) : 1.0;
      // Products of the last two changes while they decrease.
      const double tvv = (tv < otv) ? tv * otv : 1.0;
      const double tss = (ts < ots) ? ts * ots : 1.0;
      const bool vpass = (tvv < betav);
      const bool spass = (tss < betas);
      const bool linearFirst = (spass && !vpass) || tss < tvv;
      if ((vpass || spass) &&
          TryIterations(ui, vi, ss, vpass, spass, linearFirst, betav, betas, &type, nz))
        return;
    }
    ovv = vv;
    oss = ss;
    otv = tv;
    ots = ts;
  }
}

bool KxJTPolynomialSolver::TryIterations(double ui, double vi, double s, bool vpass, bool spass,
                                         bool linearFirst, double& betav, double& betas, int* type,
                                         int* nz) {
  const int n = fDegree;
  std::vector<double>& K = fShiftPoly;
  std::vector<double>& S = fShiftSaved;
  const double svu = fFactorU;
  const double svv = fFactorV;
  for (int i = 0; i < n; ++i) S[i] = K[i];
  bool vtry = false;
  bool stry = false;
  enum class Next { kQuadratic, kLinear, kRestore, kDone };
  Next next = linearFirst ? Next::kLinear : Next::kQuadratic;
  while (next != Next::kDone) {
    switch (next) {
      case Next::kQuadratic:
        QuadraticPolynomialIteration(&ui, &vi, nz);
        if (*nz > 0) return true;
        vtry = true;
        betav *= 0.25;
        if (stry || !spass) {
          next = Next::kRestore;
        } else {
          for (int i = 0; i < n; ++i) K[i] = S[i];
          next = Next::kLinear;
        }
        break;
      case Next::kLinear: {
        int flag = 0;
        RealPolynomialIteration(&s, nz, &flag);
        if (*nz > 0) return true;
        stry = true;
        betas *= 0.25;
        if (flag == 0) {
          next = Next::kRestore;
        } else {
          // A stalled real iteration hints at a double zero: try (x - s)^2.
          ui = -2.0 * s;
          vi = s * s;
          next = Next::kQuadratic;
        }
        break;
      }
      case Next::kRestore:
        fFactorU = svu;
        fFactorV = svv;
        for (int i = 0; i < n; ++i) K[i] = S[i];
        if (vpass && !vtry) {
          next = Next::kQuadratic;
        } else {
          QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                                     &fPolyTailPrev);
          ComputeScalarFactors(type);
          next = Next::kDone;
        }
        break;
      case Next::kDone:
        break;
    }
  }
  return false;
}

void KxJTPolynomialSolver::QuadraticPolynomialIteration(double* uu, double* vv, int* nz) {
  const int n = fDegree;
  const std::vector<double>& Q = fPolyQuotient;
  *nz = 0;
  bool tried = false;
  int j = 0;
  double relstp = 0.0;
  double omp = 0.0;
  int type = 0;
  fFactorU = *uu;
  fFactorV = *vv;

  for (;;) {
    Quadratic(1.0, fFactorU, fFactorV, &fRoot1Re, &fRoot1Im, &fRoot2Re, &fRoot2Im);
    // Real zeros of clearly different magnitude: not a factor to iterate on.
    if (std::fabs(std::fabs(fRoot1Re) - std::fabs(fRoot2Re)) > 0.01 * std::fabs(fRoot2Re)) return;

    QuadraticSyntheticDivision(n, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                               &fPolyTailPrev);
    const double alpha = fPolyTailLast;
    const double beta = fPolyTailPrev;
    const double mp = std::fabs(alpha - fRoot1Re * beta) + std::fabs(fRoot1Im * beta);

    // Rounding-error bound of the evaluation at the root re (+ i im).
    const double zm = std::sqrt(std::fabs(fFactorV));
    double qq = 2.0 * std::fabs(Q[0]);
    for (int i = 1; i < n; ++i) qq = qq * zm + std::fabs(Q[i]);
    auto bound = [&](double re) {
      const double t = -re * beta;
      const double ee = qq * zm + std::fabs(alpha + t);
      return 20.0 * ((4.0 * are + 5.0 * mre) * ee -
                     (5.0 * mre + 2.0 * are) * (std::fabs(alpha + t) + zm * std::fabs(beta)) +
                     2.0 * are * std::fabs(t));
    };
    // A real pair must pass at both roots: one true root beside a wrong one
    // is not a factor.
    const bool pass = mp <= bound(fRoot1Re) &&
                      (fRoot1Im != 0.0 || std::fabs(alpha - fRoot2Re * beta) <= bound(fRoot2Re));
    if (pass) {
      *nz = 2;
      return;
    }

    ++j;
    if (j > 20) return;
    if (j >= 2 && relstp <= 0.01 && omp <= mp && !tried) {
      PerturbStalledFactor(relstp, &type);
      tried = true;
      j = 0;
    }
    omp = mp;

    double ui = 0.0;
    double vi = 0.0;
    ComputeScalarFactors(&type);
    ComputeNextPolynomial(&type);
    ComputeScalarFactors(&type);
    ComputeNewEstimate(type, &ui, &vi);
    if (vi == 0.0) return;
    relstp = std::fabs((vi - fFactorV) / vi);
    fFactorU = ui;
    fFactorV = vi;
  }
}

void KxJTPolynomialSolver::PerturbStalledFactor(double relstp, int* type) {
  // Stalled: perturb the factor and take five more fixed-shift steps.
  const double r = std::sqrt(relstp > eta ? relstp : eta);
  fFactorU -= fFactorU * r;
  fFactorV += fFactorV * r;
  QuadraticSyntheticDivision(fDegree, &fFactorU, &fFactorV, fPoly, fPolyQuotient, &fPolyTailLast,
                             &fPolyTailPrev);
  for (int i = 0; i < 5; ++i) {
    ComputeScalarFactors(type);
    ComputeNextPolynomial(type);
  }
}

void KxJTPolynomialSolver::RealPolynomialIteration(double* sss, int* nz, int* iflag) {
  const int n = fDegree;
  const std::vector<double>& P = fPoly;
  std::vector<double>& Q = fPolyQuotient;
  std::vector<double>& K = fShiftPoly;
  std::vector<double>& R = fShiftQuotient;
  *nz = 0;
  *iflag = 0;
  int j = 0;
  double t = 0.0;
  double omp = 0.0;
  double s = *sss;

  for (;;) {
    // P(s) by Horner, keeping the partial values: Q[0 ... n-1] is P / (x - s).
    Q[0] = P[0];
    for (int i = 1; i <= n; ++i) Q[i] = Q[i - 1] * s + P[i];
    const double pv = Q[n];
    const double mp = std::fabs(pv);

    // Rounding-error bound of the evaluation.
    double ee = (mre / (are + mre)) * std::fabs(Q[0]);
    for (int i = 1; i <= n; ++i) ee = ee * std::fabs(s) + std::fabs(Q[i]);
    if (mp <= 20.0 * ((are + mre) * ee - mre * mp)) {
      *nz = 1;
      fRoot1Re = s;
      fRoot1Im = 0.0;
      return;
    }

    ++j;
    if (j == 11) return;
    if (j >= 2 && std::fabs(t) <= 0.001 * std::fabs(s - t) && omp <= mp) {
      // Tiny step without decrease of |P(s)|: a cluster of zeros near s.
      *iflag = 1;
      *sss = s;
      return;
    }
    omp = mp;

    // K(s), keeping the partial values, and the next K.
    R[0] = K[0];
    for (int i = 1; i < n; ++i) R[i] = R[i - 1] * s + K[i];
    double kv = R[n - 1];
    if (std::fabs(kv) <= std::fabs(K[n - 1]) * 10.0 * eta) {
      K[0] = 0.0;
      for (int i = 1; i < n; ++i) K[i] = R[i - 1];
    } else {
      const double tau = -pv / kv;
      K[0] = Q[0];
      for (int i = 1; i < n; ++i) K[i] = tau * R[i - 1] + Q[i];
    }
    kv = K[0];
    for (int i = 1; i < n; ++i) kv = kv * s + K[i];
    t = (std::fabs(kv) > std::fabs(10.0 * K[n - 1] * eta)) ? -pv / kv : 0.0;
    s += t;
  }
}

void KxJTPolynomialSolver::ComputeScalarFactors(int* type) {
  const int n = fDegree;
  const std::vector<double>& K = fShiftPoly;
  QuadraticSyntheticDivision(n - 1, &fFactorU, &fFactorV, fShiftPoly, fShiftQuotient,
                             &fShiftTailLast, &fShiftTailPrev);
  const double u = fFactorU;
  const double v = fFactorV;
  const double alpha = fPolyTailLast;
  const double beta = fPolyTailPrev;
  const double gamma = fShiftTailLast;
  const double delta = fShiftTailPrev;
  if (std::fabs(K[n - 1] * 100.0 * eta) >= std::fabs(gamma) &&
      std::fabs(eta * (100.0 * K[n - 2])) >= std::fabs(delta)) {
    *type = 3;
    return;
  }
  if (std::fabs(gamma) > std::fabs(delta)) {
    *type = 1;
    fTerm1 = alpha / gamma;
    fTerm2 = delta / gamma;
    fTerm3 = u * fTerm1;
    fTerm4 = v * beta;
    fNextWeightR = alpha * fTerm1 + (fTerm4 / gamma + fTerm3) * beta;
    fNextNorm = beta - alpha * (delta / gamma);
    fNextWeightQ = alpha + fTerm3 * delta + fTerm4 * fTerm2;
  } else {
    *type = 2;
    fTerm1 = alpha / delta;
    fTerm2 = gamma / delta;
    fTerm3 = u * beta;
    fTerm4 = v * beta;
    fNextWeightR = (alpha + fTerm3) * fTerm1 + fTerm4 * (beta / delta);
    fNextNorm = beta * fTerm2 - alpha;
    fNextWeightQ = (fTerm2 + u) * alpha + fTerm4;
  }
}

void KxJTPolynomialSolver::ComputeNextPolynomial(int* type) {
  const int n = fDegree;
  std::vector<double>& K = fShiftPoly;
  const std::vector<double>& Q = fPolyQuotient;
  const std::vector<double>& R = fShiftQuotient;
  if (*type == 3) {
    K[0] = 0.0;
    K[1] = 0.0;
    for (int i = 2; i < n; ++i) K[i] = R[i - 2];
    return;
  }
  const double w = (*type == 1) ? fPolyTailPrev : fPolyTailLast;
  if (std::fabs(w) * eta * 10.0 >= std::fabs(fNextNorm)) {
    // m1 negligible.
    K[0] = 0.0;
    K[1] = -fNextWeightQ * Q[0];
    for (int i = 2; i < n; ++i) K[i] = fNextWeightR * R[i - 2] - fNextWeightQ * Q[i - 1];
    return;
  }
  fNextWeightQ /= fNextNorm;
  fNextWeightR /= fNextNorm;
  K[0] = Q[0];
  K[1] = Q[1] - fNextWeightQ * Q[0];
  for (int i = 2; i < n; ++i) K[i] = fNextWeightR * R[i - 2] - fNextWeightQ * Q[i - 1] + Q[i];
}

void KxJTPolynomialSolver::ComputeNewEstimate(int type, double* uu, double* vv) {
  if (type == 3) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  const int n = fDegree;
  const std::vector<double>& P = fPoly;
  const std::vector<double>& K = fShiftPoly;
  const double u = fFactorU;
  const double v = fFactorV;
  const double alpha = fPolyTailLast;
  const double beta = fPolyTailPrev;
  const double gamma = fShiftTailLast;
  const double delta = fShiftTailPrev;
  double a4 = 0.0;
  double a5 = 0.0;
  if (type == 2) {
    a4 = (alpha + fTerm3) * fTerm2 + fTerm4;
    a5 = (fTerm2 + u) * gamma + v * delta;
  } else {
    a4 = alpha + u * beta + fTerm4 * fTerm2;
    a5 = gamma + (u + v * fTerm2) * delta;
  }
  const double b1 = -K[n - 1] / P[n];
  const double b2 = -(K[n - 2] + b1 * P[n - 1]) / P[n];
  const double c1 = v * b2 * fNextNorm;
  const double c2 = b1 * fNextWeightQ;
  const double c3 = b1 * b1 * fNextWeightR;
  const double c4 = c1 - c2 - c3;
  const double dd = a5 + b1 * a4 - c4;
  if (dd == 0.0) {
    *uu = 0.0;
    *vv = 0.0;
    return;
  }
  *uu = u - (u * (c3 + c2) + v * (b1 * fNextNorm + b2 * fNextWeightQ)) / dd;
  *vv = v * (1.0 + c4 / dd);
}

void KxJTPolynomialSolver::QuadraticSyntheticDivision(int nn, double* u, double* v,
                                                      std::vector<double>& p,
                                                      std::vector<double>& q, double* a,
                                                      double* b) {
  *b = q[0] = p[0];
  *a = q[1] = p[1] - *b * *u;
  for (int i = 2; i <= nn; ++i) {
    const double c = p[i] - *a * *u - *b * *v;
    q[i] = c;
    *b = *a;
    *a = c;
  }
}

void KxJTPolynomialSolver::Quadratic(double a, double b1, double c, double* sr, double* si,
                                     double* lr, double* li) {
  if (a == 0.0) {
    *sr = (b1 != 0.0) ? -c / b1 : 0.0;
    *si = 0.0;
    *lr = 0.0;
    *li = 0.0;
    return;
  }
  if (c == 0.0) {
    *sr = 0.0;
    *si = 0.0;
    *lr = -b1 / a;
    *li = 0.0;
    return;
  }
  // The discriminant is formed as (b/2)^2 - ac scaled by the larger of |b/2|
  // and sqrt|c|, so that neither overflows nor cancels.
  const double b = b1 * 0.5;
  double e = 0.0;
  double d = 0.0;
  if (std::fabs(b) < std::fabs(c)) {
    e = (c >= 0.0) ? a : -a;
    e = b * (b / std::fabs(c)) - e;
    d = std::sqrt(std::fabs(e)) * std::sqrt(std::fabs(c));
  } else {
    e = 1.0 - (a / b) * (c / b);
    d = std::sqrt(std::fabs(e)) * std::fabs(b);
  }
  if (e < 0.0) {
    *sr = -b / a;
    *lr = *sr;
    *si = std::fabs(d / a);
    *li = -*si;
    return;
  }
  if (b >= 0.0) d = -d;
  *lr = (-b + d) / a;
  *sr = (*lr != 0.0) ? (c / *lr) / a : 0.0;
  *si = 0.0;
  *li = 0.0;
}
