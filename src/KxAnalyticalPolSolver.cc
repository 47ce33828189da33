#include "KxAnalyticalPolSolver.hh"

#include <cmath>
#include <complex>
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

}  // namespace

KxAnalyticalPolSolver::KxAnalyticalPolSolver() {}

KxAnalyticalPolSolver::~KxAnalyticalPolSolver() {}

int KxAnalyticalPolSolver::QuadRoots(double* p, double (*r)[5]) {
  const double b = (-p[1] / p[0]) * 0.5;
  const double d = b * b - p[2] / p[0];
  if (d >= 0) {
    const double dd = std::sqrt(d);
    r[1][1] = b - dd;
    r[1][2] = b + dd;
    r[2][1] = 0;
    r[2][2] = 0;
  } else {
    const double dd = std::sqrt(-d);
    r[1][1] = b;
    r[1][2] = b;
    r[2][1] = dd;
    r[2][2] = -dd;
  }
  return 2;
}

int KxAnalyticalPolSolver::CubicRoots(double* p, double (*r)[5]) {
  Normalise(p, 3);
  const double a1 = p[1];
  const double a2 = p[2];
  const double a3 = p[3];

  const double s = a1 / 3.0;
  const double q = (a1 * s - a2) / 3.0;
  const double rr = ((a1 * s / 1.5 - a2) * s + a3) * 0.5;
  const double d = rr * rr - q * q * q;

  if (d >= 0) {
    // One real root y - s and the pair -y/2 - s +- i (A - B) sqrt(3)/2.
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
  } else {
    // Three real roots: m cos(theta + 2 pi j / 3) - s.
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
  return 0;
}

int KxAnalyticalPolSolver::BiquadRoots(double* p, double (*r)[5]) {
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

  double sigma = 0;
  double c1 = 0;  // constant of the first factor y^2 + sigma y + c1
  double c2 = 0;  // constant of the second factor y^2 - sigma y + c2
  bool factored = false;
  if (p[3] < 0) {
    CubicRoots(p, r);
    for (int j = 1; j <= 3 && !factored; ++j) {
      if (r[2][j] == 0 && r[1][j] > 0) {
        const double z = r[1][j];
        const double ww = ff + 4.0 * z;
        sigma = std::sqrt(4.0 * z);
        if (!((ww >= 0 && gg >= 0) || (ww <= 0 && gg <= 0))) sigma = -sigma;
        const double v = (gg / sigma + ww) * 0.5;
        c1 = hh / v;
        c2 = v;
        factored = true;
      }
    }
  }
  if (!factored) {
    const double kk = p[2];
    if (kk < 0) {
      const double rho = std::sqrt(hh);
      const double t = 2.0 * rho - ff;
      sigma = t > 0 ? std::sqrt(t) : 0.0;
      c1 = hh / rho;
      c2 = rho;
    } else {
      const double half = ff / 2.0;
      const double kappa = half > 0 ? half + 2.0 * std::sqrt(kk) : half - 2.0 * std::sqrt(kk);
      if (kappa == 0) {
        // A four-fold root at -e.
        for (int j = 1; j <= 4; ++j) {
          r[1][j] = -e;
          r[2][j] = 0;
        }
        return 0;
      }
      sigma = 0;
      c1 = hh / kappa;
      c2 = kappa;
    }
  }

  p[1] = sigma;
  p[2] = c1;
  QuadRoots(p, r);
  r[1][3] = r[1][1];
  r[1][4] = r[1][2];
  r[2][3] = r[2][1];
  r[2][4] = r[2][2];
  p[1] = -p[1];
  p[2] = c2;
  QuadRoots(p, r);

  for (int j = 1; j <= 4; ++j) r[1][j] -= e;
  return 4;
}

int KxAnalyticalPolSolver::QuarticRoots(double* p, double (*r)[5]) {
  Normalise(p, 4);
  const double a1 = p[1];
  const double a2 = p[2];
  const double a3 = p[3];
  const double a4 = p[4];

  p[1] = -a2;
  p[2] = a1 * a3 - 4.0 * a4;
  p[3] = 4.0 * a2 * a4 - a3 * a3 - a1 * a1 * a4;
  CubicRoots(p, r);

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
