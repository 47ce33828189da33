#include "KxAnalyticalPolSolver.hh"

#include "KxCompensatedHorner.hh"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kHalfSqrt3 = 0.8660254037844386;

// Divides p[1..n] by p[0] and sets p[0] = 1, unless p[0] is exactly 1.
void Normalise(double* p, int n) {
  if (p[0] != 1.0) {
    const double lead = p[0];
    for (int i = 1; i <= n; ++i) p[i] /= lead;
    p[0] = 1.0;
  }
}

// Columns k, k+1 get centre +- sqrt(b)/2 when b >= 0, otherwise centre with
// imaginary parts +sqrt(-b)/2 and -sqrt(-b)/2.
void PlaceRealPair(double (*r)[5], int k, double centre, double b) {
  if (b >= 0) {
    const double d = 0.5 * std::sqrt(b);
    r[1][k] = centre + d;
    r[1][k + 1] = centre - d;
    r[2][k] = 0;
    r[2][k + 1] = 0;
  } else {
    const double d = 0.5 * std::sqrt(-b);
    r[1][k] = centre;
    r[1][k + 1] = centre;
    r[2][k] = d;
    r[2][k + 1] = -d;
  }
}

// Columns k, k+1 get shift +- Re(s)/2 with imaginary parts im +- Im(s)/2.
void PlaceComplexPair(double (*r)[5], int k, double shift, double im, std::complex<double> s) {
  r[1][k] = shift + 0.5 * s.real();
  r[2][k] = im + 0.5 * s.imag();
  r[1][k + 1] = shift - 0.5 * s.real();
  r[2][k + 1] = im - 0.5 * s.imag();
}

// Error bound for a root y of the resolvent z^3 + p[1] z^2 + p[2] z + p[3]
// that the rounding of its coefficients (formed from a1 ... a4) causes: the
// first-order bound eps S / |R'(y)|, S the sum of the magnitudes of all terms
// of R(y), or near a double or triple root the second- and third-order bounds,
// whichever is smallest.
double ResolventRootRounding(double y, const double* p, double a1, double a2, double a3,
                             double a4) {
  const double eps = std::numeric_limits<double>::epsilon();
  const double ay = std::fabs(y);
  const double ss = ((ay + std::fabs(a2)) * ay + std::fabs(a1 * a3) + 4.0 * std::fabs(a4)) * ay +
                    std::fabs(4.0 * a2 * a4) + a3 * a3 + a1 * a1 * std::fabs(a4);
  const double d1 = std::fabs((3.0 * y + 2.0 * p[1]) * y + p[2]);  // |R'(y)|
  const double d2 = std::fabs(3.0 * y + p[1]);                     // |R''(y)| / 2
  return std::fmin(std::fmin(eps * ss / d1, std::sqrt(eps * ss / d2)), std::cbrt(eps * ss));
}

int QuadWritten(const double* p, double (*r)[5]) {
  // A monic p skips the two divisions (by 1: the same bits).
  const bool monic = p[0] == 1.0;
  const double b = monic ? -p[1] * 0.5 : (-p[1] / p[0]) * 0.5;
  const double c = monic ? p[2] : p[2] / p[0];
  const double d = b * b - c;
  if (d >= 0) {
    const double dd = std::sqrt(d);
    r[1][1] = b - dd;
    r[1][2] = b + dd;
    r[2][1] = 0;
    r[2][2] = 0;
    // b and -+dd of opposite signs cancel: the written root loses the
    // digits |b| / |root| takes away. The larger root b + sign(b) dd has no
    // cancellation; the smaller then comes from the product c/a. Roots that
    // keep at least half of |b| stay as written.
    const int small = b > 0 ? 1 : 2;
    if (std::fabs(r[1][small]) < 0.5 * std::fabs(b)) {
      const double big = r[1][3 - small];
      r[1][small] = big != 0 ? c / big : 0.0;
    }
  } else {
    const double dd = std::sqrt(-d);
    r[1][1] = b;
    r[1][2] = b;
    r[2][1] = dd;
    r[2][2] = -dd;
  }
  return 2;
}

// One real root y - s and the pair -y/2 - s +- i (A - B) sqrt(3)/2 of the
// depressed cubic with R = rr, q and discriminant d >= 0.
void CubicOneReal(double s, double q, double rr, double d, double (*r)[5]) {
  const double u = std::pow(std::fabs(rr) + std::sqrt(d), kOneThird);
  double a = 0;
  double b = 0;
  if (u != 0) {
    a = rr > 0 ? -u : u;
    b = q / a;
  }
  const double y = a + b;
  const double re = -0.5 * y - s;
  const double im = (a - b) * kHalfSqrt3;
  r[1][2] = re;
  r[2][2] = im;
  if ((y > 0 && s <= 0) || (y < 0 && s > 0)) {
    r[1][1] = re;
    r[2][1] = -im;
    r[1][3] = y - s;
    r[2][3] = 0;
  } else {
    r[1][1] = y - s;
    r[2][1] = 0;
    r[1][3] = re;
    r[2][3] = -im;
  }
}

// Three real roots m cos(theta + 2 pi j / 3) - s (d < 0).
void CubicThreeReal(double s, double q, double rr, double d, double (*r)[5]) {
  double theta;
  double m;
  if (rr == 0) {
    theta = 0.5235987755982988;
    m = -2.0 * std::sqrt(q);
  } else {
    theta = std::atan(std::sqrt(-d) / std::fabs(rr)) / 3.0;
    m = rr < 0 ? 2.0 * std::sqrt(q) : -2.0 * std::sqrt(q);
  }
  const double x1 = m * std::cos(theta);
  const double x2 = std::sin(theta) * (-kHalfSqrt3) * m + x1 * (-0.5);
  const double t1 = x1 - s;
  const double t2 = x2 - s;
  const double t3 = -x2 - x1 - s;
  double w;
  if (std::fabs(t1) > std::fabs(t2)) {
    r[1][3] = t1;
    w = t2;
  } else {
    r[1][3] = t2;
    w = t1;
  }
  if (std::fabs(t3) > std::fabs(w)) {
    r[1][2] = t3;
    r[1][1] = w;
  } else {
    r[1][2] = w;
    r[1][1] = t3;
  }
  r[2][1] = 0;
  r[2][2] = 0;
  r[2][3] = 0;
}

int CubicWritten(double* p, double (*r)[5]) {
  Normalise(p, 3);
  const double a1 = p[1];
  const double a2 = p[2];
  const double a3 = p[3];

  const double s = a1 / 3.0;
  const double q = (a1 * s - a2) / 3.0;
  const double rr = ((a1 * s / 1.5 - a2) * s + a3) * 0.5;
  const double d = rr * rr - q * q * q;
  if (d >= 0)
    CubicOneReal(s, q, rr, d, r);
  else
    CubicThreeReal(s, q, rr, d, r);
  return 0;
}

// The factors from the first positive real root z of the resolvent in p
// (its constant term negative): false when it has none.
bool ResolventFactors(double* p, double (*r)[5], double ff, double gg, double hh, double* f) {
  CubicWritten(p, r);
  for (int j = 1; j <= 3; ++j) {
    if (r[2][j] == 0 && r[1][j] > 0) {
      const double z = r[1][j];
      const double ww = ff + 4.0 * z;
      double sigma = std::sqrt(4.0 * z);
      if (!((ww >= 0 && gg >= 0) || (ww <= 0 && gg <= 0))) sigma = -sigma;
      const double v = (gg / sigma + ww) * 0.5;
      f[0] = sigma;
      f[1] = hh / v;
      f[2] = v;
      return true;
    }
  }
  return false;
}

// The factors without the resolvent's roots, from K = kk: false for a
// four-fold root (kappa = 0).
bool PlainFactors(double kk, double ff, double hh, double* f) {
  if (kk < 0) {
    const double rho = std::sqrt(hh);
    const double t = 2.0 * rho - ff;
    f[0] = t > 0 ? std::sqrt(t) : 0.0;
    f[1] = hh / rho;
    f[2] = rho;
    return true;
  }
  const double half = ff / 2.0;
  const double kappa = half > 0 ? half + 2.0 * std::sqrt(kk) : half - 2.0 * std::sqrt(kk);
  if (kappa == 0) return false;
  f[0] = 0;
  f[1] = hh / kappa;
  f[2] = kappa;
  return true;
}

int BiquadWritten(double* p, double (*r)[5]) {
  Normalise(p, 4);
  const double a1 = p[1];
  const double a2 = p[2];
  const double a3 = p[3];
  const double a4 = p[4];

  // x = y - e turns the quartic into y^4 + F y^2 + G y + H.
  const double e = a1 / 4.0;
  const double ee = (2.0 * e) * (2.0 * e);
  const double k = 0.75 * ee;
  const double ff = (a2 - k) - k;
  const double gg = 2.0 * e * (ee - a2) + a3;
  const double hh = (e * (a2 - k) - a3) * e + a4;

  // Resolvent z^3 + (F/2) z^2 + K z - G^2/64.
  p[1] = ff / 2.0;
  p[2] = (p[1] * p[1] - hh) * 0.25;
  p[3] = -0.015625 * gg * gg;

  // f = (sigma, c1, c2): the factors y^2 + sigma y + c1 and y^2 - sigma y + c2.
  double f[3] = {0, 0, 0};
  if (!(p[3] < 0 && ResolventFactors(p, r, ff, gg, hh, f)) && !PlainFactors(p[2], ff, hh, f)) {
    // A four-fold root at -e.
    for (int j = 1; j <= 4; ++j) {
      r[1][j] = -e;
      r[2][j] = 0;
    }
    return 0;
  }
  const double sigma = f[0];
  const double c1 = f[1];
  const double c2 = f[2];

  p[1] = sigma;
  p[2] = c1;
  QuadWritten(p, r);
  r[1][3] = r[1][1];
  r[1][4] = r[1][2];
  r[2][3] = r[2][1];
  r[2][4] = r[2][2];
  p[1] = -p[1];
  p[2] = c2;
  QuadWritten(p, r);

  for (int j = 1; j <= 4; ++j) r[1][j] -= e;
  return 4;
}

int QuarticWritten(double* p, double (*r)[5]) {
  Normalise(p, 4);
  const double a1 = p[1];
  const double a2 = p[2];
  const double a3 = p[3];
  const double a4 = p[4];

  p[1] = -a2;
  p[2] = a1 * a3 - 4.0 * a4;
  p[3] = 4.0 * a2 * a4 - a3 * a3 - a1 * a1 * a4;
  CubicWritten(p, r);

  // y: the smallest real root of the resolvent; yScale: the largest magnitude
  // among its roots, the scale of the rounding Cardano's forms leave in y.
  double y = std::numeric_limits<double>::max();
  double yScale = 0;
  for (int j = 1; j <= 3; ++j) {
    if (r[2][j] == 0 && r[1][j] < y) y = r[1][j];
    yScale = std::fmax(yScale, std::fmax(std::fabs(r[1][j]), std::fabs(r[2][j])));
  }

  const double shift = -a1 / 4.0;
  const double a1sq4 = (a1 / 4.0) * a1;
  double m = a1sq4 - a2 + y;
  // A quartic symmetric about the shift has m = 0 in exact arithmetic, and the
  // m != 0 branches are then wrong however small m is (g / w is meaningless).
  // So m counts as zero within its rounding: that of its terms, of y at the
  // resolvent's scale, and of y as amplified by its condition in the resolvent.
  const double eps = std::numeric_limits<double>::epsilon();
  const double rounding = eps * (std::fabs(a1sq4) + std::fabs(a2) + yScale) +
                          ResolventRootRounding(y, p, a1, a2, a3, a4);
  if (std::fabs(m) <= 32.0 * rounding) m = 0;

  const double o = 0.75 * a1 * a1 - 2.0 * a2;
  const double t = o - m;
  const double g = 0.25 * (4.0 * a1 * a2 - 8.0 * a3 - a1 * a1 * a1);

  if (m > 0) {
    const double w = std::sqrt(m);
    PlaceRealPair(r, 1, shift + 0.5 * w, t + g / w);
    PlaceRealPair(r, 3, shift - 0.5 * w, t - g / w);
  } else if (m < 0) {
    const double w = std::sqrt(-m);
    const std::complex<double> s1 = std::sqrt(std::complex<double>(t, -g / w));
    const std::complex<double> s2 = std::sqrt(std::complex<double>(t, g / w));
    PlaceComplexPair(r, 1, shift, 0.5 * w, s1);
    PlaceComplexPair(r, 3, shift, -0.5 * w, s2);
  } else {
    const double h = 4.0 * y * y - 16.0 * a4;
    if (h >= 0) {
      const double w = std::sqrt(h);
      PlaceRealPair(r, 1, shift, o + w);
      PlaceRealPair(r, 3, shift, o - w);
    } else {
      const double w = std::sqrt(-h);
      PlaceComplexPair(r, 1, shift, 0.0, std::sqrt(std::complex<double>(o, w)));
      PlaceComplexPair(r, 3, shift, 0.0, std::sqrt(std::complex<double>(o, -w)));
    }
  }
  return 4;
}

// ---- polishing: keep the written roots unless a better set is found --------

using Cx = std::complex<double>;

constexpr double kEps = std::numeric_limits<double>::epsilon();
// Written roots with a backward error up to this stay as they are.
constexpr double kGoodEnough = 4.0 * kEps;

// An upper bound of the modulus of x + i y, within 8 %, without a square
// root: max + (sqrt 2 - 1) min (rounding covered by the last digit).
inline double Modulus(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double big = std::max(ax, ay);  // a max instruction: no branch
  return big + 0.41421357 * ((ax + ay) - big);
}

// Index of an earlier root that is the exact conjugate of the non-real root
// z[k] (its residual is the conjugate one), or -1.
inline int EarlierConjugate(const Cx* z, int k) {
  if (z[k].imag() != 0.0)
    for (int j = 0; j < k; ++j)
      if (z[j] == std::conj(z[k])) return j;
  return -1;
}

// q = {1, c[0], ..., c[n-1]}: the monic polynomial with its leading 1, as
// compensated Horner takes it.
inline void Monic(const double* c, int n, double* q) {
  q[0] = 1.0;
  for (int i = 0; i < n; ++i) q[i + 1] = c[i];
}

// Largest relative backward error |q(z)| / sum |q_k| |z|^k over the roots z
// of the monic q = x^n + c[0] x^(n-1) + ... + c[n-1], q(z) by compensated
// Horner. NaN when a root is not finite.
double BackwardError(const double* c, int n, const Cx* z) {
  double q[5];
  Monic(c, n, q);
  double worst = 0.0;
  for (int k = 0; k < n; ++k) {
    const double zr = z[k].real();
    const double zi = z[k].imag();
    if (!std::isfinite(zr) || !std::isfinite(zi)) return std::numeric_limits<double>::quiet_NaN();
    if (EarlierConjugate(z, k) >= 0) continue;
    const double az = std::sqrt(zr * zr + zi * zi);
    double m = 1.0;
    for (int i = 0; i < n; ++i) m = m * az + std::fabs(c[i]);
    Cx v, dv;
    kxdetail::CompensatedHorner(q, n, 1, zr, zi, v, dv);
    worst = std::fmax(worst, std::sqrt(v.real() * v.real() + v.imag() * v.imag()) / m);
  }
  return worst;
}

// True when the root z is certainly within the backward error kGoodEnough:
// |q(z)| plus the running error bound of plain Horner below kGoodEnough
// times sum |q_k| |z|^k. With `forward`, also within a quarter of eps |z| of
// a zero to first order: (|q(z)| + bound) / |q'(z)| below it, so that a
// simple root kept is within an ulp. A cheap screen before the compensated
// evaluation.
bool RootClearlyGood(const double* c, int n, Cx z, bool forward) {
  const double x = z.real();
  const double y = z.imag();
  const double az = std::sqrt(x * x + y * y);
  double m = 1.0;   // sum |q_k| |z|^k
  double mu = 0.0;  // running error bound, in units of eps
  double sr = 1.0, si = 0.0;
  double dr = 0.0, di = 0.0;  // q'(z)
  for (int i = 0; i < n; ++i) {
    const double ndr = dr * x - di * y + sr;
    di = dr * y + di * x + si;
    dr = ndr;
    // s z rounds within sqrt(5) u |s| |z|, the sum within u |s'| (u = eps/2);
    // the terms of order u^2 are covered by the factor 1.01 below.
    const double old = Modulus(sr, si);
    const double nr = sr * x - si * y + c[i];
    si = sr * y + si * x;
    sr = nr;
    m = m * az + std::fabs(c[i]);
    mu = mu * az + 1.1180340 * old * az + 0.5 * Modulus(sr, si);
  }
  // The max of Modulus may hide a NaN: checked apart.
  const double residual = Modulus(sr, si) + 1.01 * kEps * mu;
  if (!(residual <= kGoodEnough * m) || std::isnan(sr + si)) return false;
  // |q'| from below: the larger part; 1.01 covers its rounding to first order.
  const double slope = std::max(std::fabs(dr), std::fabs(di));
  return !forward || 1.01 * residual <= 0.25 * kEps * az * slope;
}

// RootClearlyGood for each root into good[k] (an exact conjugate of an
// earlier root shares its verdict); true when every root passes. Stops at the
// first failure unless every verdict is asked for.
bool ClearlyGood(const double* c, int n, const Cx* z, bool* good, bool every, bool forward) {
  bool all = true;
  for (int k = 0; k < n && k < 4; ++k) {
    const int mate = EarlierConjugate(z, k);
    good[k] = mate >= 0 ? good[mate] : RootClearlyGood(c, n, z[k], forward);
    all = all && good[k];
    if (!all && !every) return false;
  }
  return all;
}

bool Better(double candidate, double best) {
  return candidate < best || (std::isnan(best) && !std::isnan(candidate));
}

// One Newton step on the monic q at z, q(z) by compensated Horner; z itself
// when the step is not finite. A real z stays real.
Cx NewtonStep(const double* c, int n, Cx z) {
  double q[5];
  Monic(c, n, q);
  Cx v, dv;
  kxdetail::CompensatedHorner(q, n, 1, z.real(), z.imag(), v, dv);
  const Cx next = z - v / dv;
  const Cx out(next.real(), z.imag() == 0.0 ? 0.0 : next.imag());
  return (std::isfinite(out.real()) && std::isfinite(out.imag())) ? out : z;
}

// One Newton step on each root of the monic q that the screen did not pass
// (good[k] false; an exact conjugate of an earlier root stays that
// conjugate); the new set replaces z when every root then passes and every
// step is below a quarter of the distance from its root to the nearest other
// one (no two roots drawn to the same zero). The cheap polish of simple
// roots. True when z was replaced; *stepped tells whether next holds the
// stepped set (every step that short), for a compensated comparison.
bool NewtonAll(const double* c, int n, Cx* z, const bool* good, Cx* next, bool* stepped) {
  *stepped = false;
  for (int k = 0; k < n && k < 4; ++k) {
    next[k] = z[k];
    if (good[k]) continue;
    const int mate = EarlierConjugate(z, k);
    if (mate >= 0) {
      next[k] = std::conj(next[mate]);
      continue;
    }
    next[k] = NewtonStep(c, n, z[k]);
    double gap = std::numeric_limits<double>::infinity();
    for (int j = 0; j < n; ++j)
      if (j != k) gap = std::fmin(gap, std::norm(z[k] - z[j]));
    if (!(16.0 * std::norm(next[k] - z[k]) < gap)) return false;
  }
  *stepped = true;
  bool after[4];
  if (!ClearlyGood(c, n, next, after, false, false)) return false;
  for (int k = 0; k < n && k < 4; ++k) z[k] = next[k];
  return true;
}

// |z| without hypot's care for overflow (an overflow only fails the checks).
inline double Abs(Cx z) {
  return z.imag() == 0.0 ? std::fabs(z.real())
                         : std::sqrt(z.real() * z.real() + z.imag() * z.imag());
}

// Majorants at r >= 0 of the monic q = x^n + c[0] x^(n-1) + ... + c[n-1]:
// m0 = sum |q_k| r^k, m1, m2, m3 its first three derivatives, ones = sum r^k
// (the reach of an absolute error made in each step).
struct Majorants {
  double m0 = 1.0, m1 = 0.0, m2 = 0.0, m3 = 0.0, ones = 1.0;
};
Majorants MajorantsAt(const double* c, int n, double r) {
  Majorants g;
  for (int i = 0; i < n; ++i) {
    g.m3 = g.m3 * r + 3.0 * g.m2;
    g.m2 = g.m2 * r + 2.0 * g.m1;
    g.m1 = g.m1 * r + g.m0;
    g.m0 = g.m0 * r + std::fabs(c[i]);
    g.ones = g.ones * r + 1.0;
  }
  return g;
}

// Radius of the discs a step is judged in: the majorants are taken at
// |z| + 2 reach, so that they bound q and its derivatives on any disc about z
// up to that radius.
inline double Reach(double az) {
  return 0x1p-6 * az + 0x1p-501;
}

// The verdict on a Newton step z - dz, dz = q(z)/q'(z) (compensated q, plain
// q', |dz| = beta), from |q(z)| = av, |q'(z)| = ad, |q''(z)| / 2 = ah (plain)
// and the majorants g at |z| + 2 Reach(|z|). Newton-Kantorovich: q(z)/q'(z)
// within bt of the computed step once the rounding bounds of compensated and
// plain Horner are counted, |q''| on the disc of radius rho = 2 bt about z
// at most K = |q''(z)| + rounding + rho m3; when 4 K bt <= |q'(z)| that disc
// holds one simple zero, and the stepped root lies within 2 K bt^2 / |q'(z)|
// of it, plus the step's rounding. ok when that is at most eps |z - dz| / 4
// (within an ulp once rounded).
struct StepVerdict {
  double rho = 0.0;
  bool converging = false;  // the disc holds one zero
  bool ok = false;          // and the stepped root is within an ulp of it
};
inline StepVerdict JudgeStep(int n, double av, double ad, double beta, double ah,
                             const Majorants& g, double reach, double anext) {
  // Covers the absolute error of an underflow in each step (at most half the
  // least subnormal) with a normal number: subnormal operands are slow.
  constexpr double kTiny = 0x1p-1000;
  const double evalErr = 2.0 * kEps * av + 16.0 * n * n * kEps * kEps * g.m0 + kTiny * g.ones;
  const double derivErr = 4.0 * n * kEps * g.m1 + kTiny * g.ones;
  const double slope = ad - derivErr;  // |q'(z)| from below
  const double inv = 1.0 / slope;
  const double extra = 1.01 * (evalErr + beta * derivErr) * inv + 4.0 * kEps * beta;
  const double bt = beta + extra;
  StepVerdict out;
  out.rho = 2.0 * bt;
  const double k = 1.01 * (2.0 * ah + 4.0 * n * kEps * g.m2 + kTiny * g.ones + out.rho * g.m3);
  out.converging = (slope > 0.5 * ad) & (out.rho <= reach) & (4.0 * k * bt <= slope);
  out.ok = out.converging & (2.0 * k * bt * bt * inv + extra <= 0.25 * kEps * anext);
  return out;
}

// One compensated Newton step on a root z of the monic q, judged by
// JudgeStep; `at` is the disc's centre.
struct ProvenStep {
  Cx at;
  Cx next;
  StepVerdict verdict;
};
ProvenStep ProveStep(const double* c, int n, Cx z) {
  double q[5];
  Monic(c, n, q);
  Cx v, d;
  kxdetail::CompensatedHorner(q, n, 1, z.real(), z.imag(), v, d);
  Cx h = 0.0, dd = 0.0, s = 1.0;  // q''(z) / 2 by plain Horner
  for (int i = 0; i < n; ++i) {
    h = h * z + dd;
    dd = dd * z + s;
    s = s * z + c[i];
  }
  const double az = Abs(z);
  const double reach = Reach(az);
  const Majorants g = MajorantsAt(c, n, az + 2.0 * reach);
  const bool real = z.imag() == 0.0;
  // v / d as v conj(d) / |d|^2: within a few eps of |dz|, counted in JudgeStep.
  const Cx dz = real ? Cx(v.real() / d.real(), 0.0) : v * std::conj(d) * (1.0 / std::norm(d));
  ProvenStep out;
  out.at = z;
  out.next = real ? Cx(z.real() - dz.real(), 0.0) : z - dz;
  const bool finite = std::isfinite(out.next.real()) && std::isfinite(out.next.imag());
  out.verdict = JudgeStep(n, Abs(v), Abs(d), Abs(dz), Abs(h), g, reach, Abs(out.next));
  out.verdict.converging = out.verdict.converging && finite;
  out.verdict.ok = out.verdict.ok && finite;
  return out;
}

// ProvenRoots for n real roots, the evaluations of all of them side by side
// in four lanes (lanes beyond n repeat the first root): the same steps and
// verdicts as ProveStep.
bool ProvenRealRoots(const double* c, int n, Cx* z) {
  double x[4], at[4], ans[4], rho[4];
  bool done[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k) x[k] = z[k < n ? k : 0].real();
  for (int step = 0; step < 4; ++step) {
    double s[4], e[4], d[4], h[4], reach[4], r[4];
    double m0[4], m1[4], m2[4], m3[4], ones[4];  // the Majorants, lane by lane
    for (int k = 0; k < 4; ++k) {
      reach[k] = Reach(std::fabs(x[k]));
      r[k] = std::fabs(x[k]) + 2.0 * reach[k];
      s[k] = 1.0, e[k] = 0.0, d[k] = 0.0, h[k] = 0.0;
      m0[k] = 1.0, m1[k] = 0.0, m2[k] = 0.0, m3[k] = 0.0, ones[k] = 1.0;
    }
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 4; ++k) {
        h[k] = h[k] * x[k] + d[k];
        d[k] = d[k] * x[k] + s[k];
        double pp, ep, es;
        kxdetail::TwoProduct(s[k], x[k], pp, ep);
        kxdetail::TwoSum(pp, c[i], s[k], es);
        e[k] = e[k] * x[k] + (ep + es);
        m3[k] = m3[k] * r[k] + 3.0 * m2[k];
        m2[k] = m2[k] * r[k] + 2.0 * m1[k];
        m1[k] = m1[k] * r[k] + m0[k];
        m0[k] = m0[k] * r[k] + std::fabs(c[i]);
        ones[k] = ones[k] * r[k] + 1.0;
      }
    // The verdicts of all lanes side by side, then the bookkeeping.
    double next[4];
    StepVerdict verdict[4];
    for (int k = 0; k < 4; ++k) {
      const double v = s[k] + e[k];
      const double dz = v / d[k];
      next[k] = x[k] - dz;
      Majorants g;
      g.m0 = m0[k], g.m1 = m1[k], g.m2 = m2[k], g.m3 = m3[k], g.ones = ones[k];
      verdict[k] = JudgeStep(n, std::fabs(v), std::fabs(d[k]), std::fabs(dz), std::fabs(h[k]), g,
                             reach[k], std::fabs(next[k]));
    }
    bool all = true;
    for (int k = 0; k < n; ++k) {
      if (done[k]) continue;
      if (!verdict[k].converging || !std::isfinite(next[k])) return false;
      rho[k] = verdict[k].rho;
      if (verdict[k].ok) {
        done[k] = true;
        at[k] = x[k];
        ans[k] = next[k];
      } else {
        all = false;
        x[k] = next[k];
      }
    }
    if (all) {
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < k; ++j)
          if (!(rho[k] + rho[j] < std::fabs(at[k] - at[j]))) return false;
      for (int k = 0; k < n; ++k) z[k] = Cx(ans[k], 0.0);
      return true;
    }
  }
  return false;
}

// Every root of the monic q stepped by ProveStep, up to four times while its
// disc holds a zero but the step is not yet proven within an ulp (a conjugate
// shares its mate's steps), replacing z when each root is proven and the
// discs are disjoint, those of non-real roots clear of the real axis: n
// distinct zeros, each stepped root within an ulp of its own.
bool ProvenRoots(const double* c, int n, Cx* z) {
  // Written roots closer than 2^-24 of their size are the sqrt(eps) split of
  // a multiple root, or a cluster the steps would not resolve: not tried.
  bool real = true;
  for (int k = 0; k < n; ++k) {
    real = real && z[k].imag() == 0.0;
    for (int j = 0; j < k; ++j)
      if (!(std::norm(z[k] - z[j]) > 0x1p-48 * std::fmax(std::norm(z[k]), std::norm(z[j]))))
        return false;
  }
  if (real) return ProvenRealRoots(c, n, z);
  ProvenStep s[4];
  for (int k = 0; k < n; ++k) {
    const int mate = EarlierConjugate(z, k);
    if (mate >= 0) {
      s[k] = s[mate];
      s[k].at = std::conj(s[mate].at);
      s[k].next = std::conj(s[mate].next);
    } else {
      // A root written far off converges in a few more steps.
      Cx w = z[k];
      for (int step = 0; step < 4; ++step) {
        s[k] = ProveStep(c, n, w);
        if (s[k].verdict.ok || !s[k].verdict.converging) break;
        w = s[k].next;
      }
    }
    if (!s[k].verdict.ok) return false;
  }
  bool ok = true;
  for (int k = 0; k < n; ++k) {
    ok = ok && (s[k].at.imag() == 0.0 || s[k].verdict.rho < std::fabs(s[k].at.imag()));
    for (int j = 0; j < k; ++j)
      ok = ok && s[k].verdict.rho + s[j].verdict.rho < Abs(s[k].at - s[j].at);
  }
  if (!ok) return false;
  for (int k = 0; k < n; ++k) z[k] = s[k].next;
  return true;
}

// Roots of x^2 + b x + c without cancellation, the pair with +im first.
void SolveFactor(double b, double c, Cx* z) {
  const double disc = b * b - 4.0 * c;
  if (disc >= 0.0) {
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    z[0] = Cx(q, 0.0);
    z[1] = Cx(q != 0.0 ? c / q : 0.0, 0.0);
  } else {
    const double im = 0.5 * std::sqrt(-disc);
    z[0] = Cx(-0.5 * b, im);
    z[1] = Cx(-0.5 * b, -im);
  }
}

// Splits four roots into two real quadratic factors x^2 + f[0] x + f[1] and
// x^2 + f[2] x + f[3]: conjugates together, real roots in sorted neighbours.
bool Factors(const Cx* z, double* f) {
  double real[4];
  Cx upper[2], lower[2];
  int nr = 0, nu = 0, nl = 0;
  for (int k = 0; k < 4; ++k) {
    if (z[k].imag() == 0.0)
      real[nr++] = z[k].real();
    else if (z[k].imag() > 0.0 && nu < 2)
      upper[nu++] = z[k];
    else if (z[k].imag() < 0.0 && nl < 2)
      lower[nl++] = z[k];
    else
      return false;
  }
  if (nu != nl) return false;
  for (int i = 1; i < nr; ++i)  // insertion sort of at most four
    for (int j = i; j > 0 && real[j] < real[j - 1]; --j) std::swap(real[j], real[j - 1]);
  int k = 0;
  // Two pairs: the first upper root with the nearer conjugate of the lower ones.
  if (nu == 2 &&
      std::norm(upper[0] - std::conj(lower[1])) < std::norm(upper[0] - std::conj(lower[0])))
    std::swap(lower[0], lower[1]);
  for (int i = 0; i < nu; ++i) {
    const Cx m = 0.5 * (upper[i] + std::conj(lower[i]));
    f[k++] = -2.0 * m.real();
    f[k++] = m.real() * m.real() + m.imag() * m.imag();
  }
  for (int i = 0; i + 1 < nr; i += 2) {
    f[k++] = -(real[i] + real[i + 1]);
    f[k++] = real[i] * real[i + 1];
  }
  return k == 4;
}

// Newton's method on the factorisation (x^2 + b1 x + c1)(x^2 + b2 x + c2) of
// the monic quartic with coefficients a[0 ... 3], from f = (b1, c1, b2, c2);
// at most 8 steps, each kept only when it lowers the residual.
void RefineFactors(const double* a, double* f) {
  auto residual = [&](const double* g, double* res) {
    res[0] = g[0] + g[2] - a[0];
    res[1] = g[1] + g[3] + g[0] * g[2] - a[1];
    res[2] = g[0] * g[3] + g[2] * g[1] - a[2];
    res[3] = g[1] * g[3] - a[3];
    double n = 0.0;
    for (int i = 0; i < 4; ++i) n = std::fmax(n, std::fabs(res[i]) / (1.0 + std::fabs(a[i])));
    return n;
  };
  double res[4];
  double norm = residual(f, res);
  for (int it = 0; it < 8 && norm > 0.0; ++it) {
    // Jacobian columns: d/db1, d/dc1, d/db2, d/dc2.
    double m[4][5] = {{1, 0, 1, 0, -res[0]},
                      {f[2], 1, f[0], 1, -res[1]},
                      {f[3], f[2], f[1], f[0], -res[2]},
                      {0, f[3], 0, f[1], -res[3]}};
    for (int c = 0; c < 4; ++c) {
      int piv = c;
      for (int i = c + 1; i < 4; ++i)
        if (std::fabs(m[i][c]) > std::fabs(m[piv][c])) piv = i;
      if (m[piv][c] == 0.0) return;  // singular: f stays
      for (int j = 0; j < 5; ++j) std::swap(m[c][j], m[piv][j]);
      for (int i = c + 1; i < 4; ++i) {
        const double t = m[i][c] / m[c][c];
        for (int j = c; j < 5; ++j) m[i][j] -= t * m[c][j];
      }
    }
    double d[4];
    for (int i = 3; i >= 0; --i) {
      double t = m[i][4];
      for (int j = i + 1; j < 4; ++j) t -= m[i][j] * d[j];
      d[i] = t / m[i][i];
    }
    double g[4];
    for (int i = 0; i < 4; ++i) g[i] = f[i] + d[i];
    double gres[4];
    const double gnorm = residual(g, gres);
    if (!(gnorm < norm)) return;
    for (int i = 0; i < 4; ++i) f[i] = g[i], res[i] = gres[i];
    norm = gnorm;
  }
}

// Writes the roots z[0 ... n-1] into columns 1 ... n, each to the column of
// the nearest of the roots `old` that were there (the assignment with the
// least total distance |dx| + |dy|; in order when the old roots are not
// finite).
void PlaceNearest(const Cx* z, const Cx* old, int n, double (*r)[5]) {
  int perm[4] = {0, 1, 2, 3};
  int best[4] = {0, 1, 2, 3};
  double bestCost = std::numeric_limits<double>::infinity();
  do {
    double cost = 0.0;
    for (int k = 0; k < n; ++k)
      cost += std::fabs(z[perm[k]].real() - old[k].real()) +
              std::fabs(z[perm[k]].imag() - old[k].imag());
    if (cost < bestCost) {
      bestCost = cost;
      std::copy(perm, perm + 4, best);
    }
  } while (std::next_permutation(perm, perm + n));
  for (int k = 0; k < n; ++k) {
    r[1][k + 1] = z[best[k]].real();
    r[2][k + 1] = z[best[k]].imag();
  }
}

// Power of two e with the roots of the monic polynomial c scaled by 2^-e near
// 1: from the largest exponent of |c_k|^(1/k). 0 when no scaling is needed.
int ScaleExponent(const double* c, int n) {
  // Every exponent within [-60, 60]: no scaling, without the ilogb calls.
  bool near = true;
  for (int k = 0; k < n; ++k) {
    const double a = std::fabs(c[k]);
    near = near && (a == 0.0 || (a >= 0x1p-60 && a < 0x1p61));
  }
  if (near) return 0;
  int e = std::numeric_limits<int>::min();
  for (int k = 0; k < n; ++k)
    if (c[k] != 0.0) e = std::max(e, std::ilogb(c[k]) / (k + 1));
  return (e > 60 || (e < -60 && e != std::numeric_limits<int>::min())) ? e : 0;
}

// A zero constant term of the scaled b: 0 is a root, and the root of best
// nearest it is that one (a backward error relative to sum |q_k| |z|^k stays
// near 1 at any z != 0), also in column k0 + 1 of r (r scaled by 2^e). When
// the nearest is a member of a pair (a double root at 0 that rounding split,
// as in x^3 + x^2), the pair stands for 0 and a real root near its sum: both
// become real, 0 and the sum, and the screen and steps below judge the latter.
void ZeroConstantRoot(const double* b, int n, int e, Cx* best, double (*r)[5]) {
  if (b[n - 1] != 0.0) return;
  int k0 = 0;
  for (int k = 1; k < n; ++k)
    if (std::abs(best[k]) < std::abs(best[k0])) k0 = k;
  if (best[k0] == 0.0) return;
  int partner = -1;
  for (int k = 0; k < n && best[k0].imag() != 0.0; ++k)
    if (k != k0 && best[k] == std::conj(best[k0])) partner = k;
  if (best[k0].imag() != 0.0 && partner < 0) return;
  if (partner >= 0) {
    best[partner] = 2.0 * best[k0].real();
    r[1][partner + 1] = std::ldexp(best[partner].real(), e);
    r[2][partner + 1] = 0.0;
  }
  best[k0] = 0.0;
  r[1][k0 + 1] = 0.0;
  r[2][k0 + 1] = 0.0;
}

// Columns 1 ... n of r from z scaled by 2^e.
void WriteScaled(const Cx* z, int n, int e, double (*r)[5]) {
  for (int k = 0; k < n; ++k) {
    r[1][k + 1] = e == 0 ? z[k].real() : std::ldexp(z[k].real(), e);
    r[2][k + 1] = e == 0 ? z[k].imag() : std::ldexp(z[k].imag(), e);
  }
}

// The steps the plain screen could not judge (a shifted cluster), kept in r
// (scaled back by 2^e) when compensated Horner finds them no worse than
// bestError and good enough; roots written far off (a widened zero test of a
// genuine small m) get two more rounds of steps on every root first.
bool KeepStepped(const double* b, int n, int e, Cx* stepped, double bestError, double (*r)[5]) {
  double steppedError = BackwardError(b, n, stepped);
  const bool none[4] = {false, false, false, false};
  for (int round = 0; round < 2 && !(steppedError <= kGoodEnough); ++round) {
    Cx again[4];
    bool ok = false;
    const bool screened = NewtonAll(b, n, stepped, none, again, &ok);
    if (!screened && !ok) break;
    if (!screened) std::copy(again, again + n, stepped);
    steppedError = BackwardError(b, n, stepped);
  }
  if (!(steppedError <= bestError && steppedError <= kGoodEnough)) return false;
  WriteScaled(stepped, n, e, r);
  return true;
}

// z replaces best when its backward error is lower (or equal and a number).
void Consider(const double* b, int n, const Cx* z, Cx* best, double& bestError) {
  const double err = BackwardError(b, n, z);
  if (Better(err, bestError) || (err == bestError && err == err)) {
    bestError = err;
    std::copy(z, z + n, best);
  }
}

// Quartic candidates: refined factors of best; if still not good enough, the
// other form's roots and their refined factors.
void QuarticCandidates(const double* b, int (*other)(double*, double (*)[5]), Cx* best,
                       double& bestError) {
  auto refine = [&](const Cx* from) {
    double f[4];
    if (!Factors(from, f)) return;
    RefineFactors(b, f);
    Cx z[4];
    SolveFactor(f[0], f[1], z);
    SolveFactor(f[2], f[3], z + 2);
    Consider(b, 4, z, best, bestError);
  };
  refine(best);
  if (bestError <= kGoodEnough) return;
  double q[5] = {1.0, b[0], b[1], b[2], b[3]};
  double rr[3][5] = {};
  if (other(q, rr) == 4) {
    Cx z[4];
    for (int k = 0; k < 4; ++k) z[k] = Cx(rr[1][k + 1], rr[2][k + 1]);
    Consider(b, 4, z, best, bestError);
    refine(z);
  }
}

// Cubic candidate: the real root of largest magnitude, one Newton step; the
// other two from x^2 + B x + C = q / (x - t), B from whichever of its two
// forms cancels less.
void CubicCandidate(const double* b, Cx* best, double& bestError) {
  int j = -1;
  for (int k = 0; k < 3; ++k)
    if (best[k].imag() == 0.0 && (j < 0 || std::fabs(best[k].real()) > std::fabs(best[j].real())))
      j = k;
  if (j < 0 || best[j].real() == 0.0) return;
  const double t = NewtonStep(b, 3, best[j]).real();
  const double c = -b[2] / t;
  const double b1 = b[0] + t;
  const double b2 = (c - b[1]) / t;
  const double k1 = (std::fabs(b[0]) + std::fabs(t)) / std::fabs(b1);
  const double k2 = (std::fabs(c) + std::fabs(b[1])) / std::fabs(c - b[1]);
  const double bb = k2 < k1 ? b2 : b1;
  Cx z[3];
  z[0] = Cx(t, 0.0);
  SolveFactor(bb, c, z + 1);
  z[1] = NewtonStep(b, 3, z[1]);
  z[2] = z[2].imag() == 0.0 ? NewtonStep(b, 3, z[2]) : std::conj(z[1]);
  Consider(b, 3, z, best, bestError);
}

// The screens and candidates for roots best (scaled by 2^-e, b the scaled
// coefficients) that ProvenRoots could not finish: they are kept when their
// backward error is small. Otherwise the better of: the written roots, the
// roots of the other form (quartics), and those roots refined (Newton on the
// two quadratic factors for a quartic; for a cubic a Newton step on its
// largest real root, the others from the deflated factor); placed in the
// columns of the nearest written roots.
void PolishByCandidates(const double* b, int n, int e, Cx* best, const Cx* written, double (*r)[5],
                        int (*other)(double*, double (*)[5])) {
  bool good[4];
  if (ClearlyGood(b, n, best, good, true, true)) return;
  Cx stepped[4];
  bool haveStepped = false;
  if (NewtonAll(b, n, best, good, stepped, &haveStepped)) {
    WriteScaled(best, n, e, r);
    return;
  }
  double bestError = BackwardError(b, n, best);
  if (haveStepped && KeepStepped(b, n, e, stepped, bestError, r)) return;
  if (bestError <= kGoodEnough) return;
  const double writtenError = bestError;
  if (n == 4)
    QuarticCandidates(b, other, best, bestError);
  else
    CubicCandidate(b, best, bestError);
  if (!(Better(bestError, writtenError))) return;
  Cx z[4];
  for (int k = 0; k < n; ++k)
    z[k] = Cx(std::ldexp(best[k].real(), e), std::ldexp(best[k].imag(), e));
  PlaceNearest(z, written, n, r);
}

// The roots in r (columns 1 ... n) of the monic x^n + a[0] x^(n-1) + ...,
// on the coefficients scaled by a power of two: finished by ProvenRoots when
// it can; otherwise by PolishByCandidates, whose roots ProvenRoots then tries
// once more (a pair that rounding made complex comes back real there).
void Polish(const double* a, int n, double (*r)[5], int (*other)(double*, double (*)[5])) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(a[k])) return;
  Cx written[4];
  for (int k = 0; k < n; ++k) written[k] = Cx(r[1][k + 1], r[2][k + 1]);
  const int e = ScaleExponent(a, n);
  double b[4] = {};
  Cx best[4];
  for (int k = 0; k < n; ++k) {
    b[k] = e == 0 ? a[k] : std::ldexp(a[k], -e * (k + 1));
    best[k] = e == 0 ? written[k]
                     : Cx(std::ldexp(written[k].real(), -e), std::ldexp(written[k].imag(), -e));
  }
  ZeroConstantRoot(b, n, e, best, r);
  if (ProvenRoots(b, n, best)) {
    WriteScaled(best, n, e, r);
    return;
  }
  PolishByCandidates(b, n, e, best, written, r, other);
  Cx z[4];
  for (int k = 0; k < n; ++k) z[k] = Cx(std::ldexp(r[1][k + 1], -e), std::ldexp(r[2][k + 1], -e));
  if (ProvenRoots(b, n, z)) WriteScaled(z, n, e, r);
}

}  // namespace

KxAnalyticalPolSolver::KxAnalyticalPolSolver() {}

KxAnalyticalPolSolver::~KxAnalyticalPolSolver() {}

int KxAnalyticalPolSolver::QuadRoots(const double* p, double (*r)[5]) {
  return QuadWritten(p, r);
}

int KxAnalyticalPolSolver::CubicRoots(double* p, double (*r)[5]) {
  Normalise(p, 3);
  const double a[3] = {p[1], p[2], p[3]};
  const int value = CubicWritten(p, r);
  Polish(a, 3, r, nullptr);
  return value;
}

int KxAnalyticalPolSolver::BiquadRoots(double* p, double (*r)[5]) {
  Normalise(p, 4);
  const double a[4] = {p[1], p[2], p[3], p[4]};
  const int value = BiquadWritten(p, r);
  if (value == 4) Polish(a, 4, r, QuarticWritten);
  return value;
}

int KxAnalyticalPolSolver::QuarticRoots(double* p, double (*r)[5]) {
  Normalise(p, 4);
  const double a[4] = {p[1], p[2], p[3], p[4]};
  const int value = QuarticWritten(p, r);
  Polish(a, 4, r, BiquadWritten);
  return value;
}

namespace {

template <std::size_t N>
KxAnalyticalPolSolver::Roots Collect(const double (&r)[3][5]) {
  KxAnalyticalPolSolver::Roots out;
  out.count = int(N) - 1;
  for (std::size_t k = 1; k < N; ++k) out.roots[k - 1] = std::complex<double>(r[1][k], r[2][k]);
  return out;
}

}  // namespace

KxAnalyticalPolSolver::Roots KxAnalyticalPolSolver::QuadRoots(const std::array<double, 3>& p) {
  double r[3][5] = {};
  QuadRoots(p.data(), r);
  return Collect<3>(r);
}

KxAnalyticalPolSolver::Roots KxAnalyticalPolSolver::CubicRoots(const std::array<double, 4>& p) {
  std::array<double, 4> q = p;
  double r[3][5] = {};
  CubicRoots(q.data(), r);
  return Collect<4>(r);
}

KxAnalyticalPolSolver::Roots KxAnalyticalPolSolver::BiquadRoots(const std::array<double, 5>& p) {
  std::array<double, 5> q = p;
  double r[3][5] = {};
  BiquadRoots(q.data(), r);
  return Collect<5>(r);
}

KxAnalyticalPolSolver::Roots KxAnalyticalPolSolver::QuarticRoots(const std::array<double, 5>& p) {
  std::array<double, 5> q = p;
  double r[3][5] = {};
  QuarticRoots(q.data(), r);
  return Collect<5>(r);
}
