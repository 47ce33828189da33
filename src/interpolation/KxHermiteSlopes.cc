#include "KxHermiteSlopes.hh"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kxinterp {

namespace {

double Sign(double v) {
  return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
}

// Solves the tridiagonal system a[i] d[i-1] + b[i] d[i] + c[i] d[i+1] = r[i]
// by elimination without pivoting (the spline systems are diagonally
// dominant, or nearly so in the not-a-knot end rows). b and r are consumed.
void SolveTridiagonal(const double* a, double* b, const double* c, double* r, std::size_t m,
                      double* d) {
  for (std::size_t i = 1; i < m; ++i) {
    const double w = a[i] / b[i - 1];
    b[i] -= w * c[i - 1];
    r[i] -= w * r[i - 1];
  }
  d[m - 1] = r[m - 1] / b[m - 1];
  for (std::size_t i = m - 1; i-- > 0;) d[i] = (r[i] - c[i] * d[i + 1]) / b[i];
}

// One row a d[i-1] + b d[i] + c d[i+1] = r of a spline system.
struct Row {
  double a, b, c, r;
};

// The C2 condition at interior point i:
// h[i] d[i-1] + 2 (h[i-1] + h[i]) d[i] + h[i-1] d[i+1] = 3 (h[i] s[i-1] + h[i-1] s[i]),
// with h[i] = x[i+1] - x[i] and s[i] = (y[i+1] - y[i]) / h[i].
Row InteriorRow(const double* x, const double* y, std::size_t i) {
  const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
  const double s0 = (y[i] - y[i - 1]) / h0, s1 = (y[i + 1] - y[i]) / h1;
  return {h1, 2.0 * (h0 + h1), h0, 3.0 * (h1 * s0 + h0 * s1)};
}

// The end row at x[0] (h, s: the first two intervals, the second unused
// unless not-a-knot).
Row FirstRow(SplineEnd end, double d1, const double* h, const double* s) {
  switch (end) {
    case SplineEnd::Natural:  // zero second derivative at x[0]
      return {0.0, 2.0, 1.0, 3.0 * s[0]};
    case SplineEnd::Clamped:
      return {0.0, 1.0, 0.0, d1};
    default: {  // not-a-knot: third derivative continuous at x[1]
      const double w = h[0] + h[1];
      return {0.0, h[1], w, ((h[0] + 2.0 * w) * h[1] * s[0] + h[0] * h[0] * s[1]) / w};
    }
  }
}

// The end row at x[m-1] (h, s: the last two intervals, h[1] the last).
Row LastRow(SplineEnd end, double dn, const double* h, const double* s) {
  switch (end) {
    case SplineEnd::Natural:
      return {1.0, 2.0, 0.0, 3.0 * s[1]};
    case SplineEnd::Clamped:
      return {0.0, 1.0, 0.0, dn};
    default: {
      const double w = h[1] + h[0];
      return {w, h[0], 0.0, (h[1] * h[1] * s[0] + (2.0 * w + h[1]) * h[0] * s[1]) / w};
    }
  }
}

// The widths h[i] = x[i+1] - x[i] and secants s[i] = (y[i+1] - y[i]) / h[i]
// of the m-1 intervals. Two points take the line: both slopes the secant, and
// true, the caller has nothing left to do.
bool SecantsOrLine(const double* x, const double* y, std::size_t m, std::vector<double>& h,
                   std::vector<double>& s, double* d) {
  h.resize(m - 1);
  s.resize(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    h[i] = x[i + 1] - x[i];
    s[i] = (y[i + 1] - y[i]) / h[i];
  }
  if (m > 2) return false;
  d[0] = d[1] = s[0];
  return true;
}

// Slopes of a C2 spline: the tridiagonal system eliminated without pivoting
// (diagonally dominant, or nearly so in the not-a-knot end rows), its rows
// formed on the fly; one work array, the eliminated diagonal.
void SplineSlopes(const double* x, const double* y, std::size_t m, SplineEnd first, double d1,
                  SplineEnd last, double dn, double* d) {
  const std::size_t e = m - 1;
  // The first two and the last two intervals (the same ones when m <= 3).
  const std::size_t l = m >= 3 ? m - 3 : 0;
  double h[2] = {x[1] - x[0], m >= 3 ? x[2] - x[1] : 0.0};
  double s[2] = {(y[1] - y[0]) / h[0], m >= 3 ? (y[2] - y[1]) / h[1] : 0.0};
  double hl[2] = {x[l + 1] - x[l], x[e] - x[e - 1]};
  double sl[2] = {(y[l + 1] - y[l]) / hl[0], (y[e] - y[e - 1]) / hl[1]};
  // Not-a-knot needs a cubic over two intervals: with three points it is the
  // parabola, with two the line.
  if (m == 3 && first == SplineEnd::NotAKnot && last == SplineEnd::NotAKnot) {
    const double c = (s[1] - s[0]) / (h[0] + h[1]);
    d[0] = s[0] - c * h[0];
    d[1] = s[0] + c * h[0];
    d[2] = s[0] + c * (h[0] + 2.0 * h[1]);
    return;
  }
  if (m == 2) {
    if (first == SplineEnd::NotAKnot) first = SplineEnd::Natural;
    if (last == SplineEnd::NotAKnot) last = SplineEnd::Natural;
  }
  // Forward elimination: bp holds the reduced diagonal, d the reduced right side.
  std::vector<double> bp(m);
  const Row r0 = FirstRow(first, d1, h, s);
  bp[0] = r0.b;
  d[0] = r0.r;
  double cPrev = r0.c;
  for (std::size_t i = 1; i < m; ++i) {
    const Row row = i < e ? InteriorRow(x, y, i) : LastRow(last, dn, hl, sl);
    const double w = row.a / bp[i - 1];
    bp[i] = row.b - w * cPrev;
    d[i] = row.r - w * d[i - 1];
    cPrev = row.c;
  }
  // Back substitution; the interior c[i] is h[i-1].
  d[e] = d[e] / bp[e];
  for (std::size_t i = e; i-- > 1;) d[i] = (d[i] - (x[i] - x[i - 1]) * d[i + 1]) / bp[i];
  if (e > 0) d[0] = (d[0] - r0.c * d[1]) / bp[0];
}

// Periodic spline: unknowns d[0..p-1], p = m-1, with d[p] = d[0] and the
// C2 rows taken cyclically; solved as a tridiagonal system corrected by the
// Sherman–Morrison formula for the two corner entries.
void PeriodicSlopes(const double* x, const double* y, std::size_t m, double* d) {
  const std::size_t p = m - 1;
  std::vector<double> h, s;
  if (SecantsOrLine(x, y, m, h, s, d)) return;
  std::vector<double> a(p), b(p), c(p), r(p);
  for (std::size_t i = 0; i < p; ++i) {
    const std::size_t im = (i + p - 1) % p;
    a[i] = h[i];
    b[i] = 2.0 * (h[im] + h[i]);
    c[i] = h[im];
    r[i] = 3.0 * (h[i] * s[im] + h[im] * s[i]);
  }
  if (p == 2) {
    // Both neighbours of each unknown are the other one.
    const double a00 = b[0], a01 = a[0] + c[0], a10 = a[1] + c[1], a11 = b[1];
    const double det = a00 * a11 - a01 * a10;
    d[0] = (r[0] * a11 - a01 * r[1]) / det;
    d[1] = (a00 * r[1] - a10 * r[0]) / det;
    d[2] = d[0];
    return;
  }
  const double beta = a[0];       // row 0, column p-1
  const double alpha = c[p - 1];  // row p-1, column 0
  const double gamma = -b[0];
  std::vector<double> bb(b), rr(r), u(p, 0.0), z(p), sol(p);
  bb[0] -= gamma;
  bb[p - 1] -= alpha * beta / gamma;
  std::vector<double> bz(bb);
  SolveTridiagonal(a.data(), bb.data(), c.data(), rr.data(), p, sol.data());
  u[0] = gamma;
  u[p - 1] = alpha;
  SolveTridiagonal(a.data(), bz.data(), c.data(), u.data(), p, z.data());
  const double fact = (sol[0] + beta * sol[p - 1] / gamma) / (1.0 + z[0] + beta * z[p - 1] / gamma);
  for (std::size_t i = 0; i < p; ++i) d[i] = sol[i] - fact * z[i];
  d[p] = d[0];
}

// Fritsch–Carlson slopes: weighted harmonic mean of the neighbouring secants
// where they agree in sign, 0 at extrema; three-point ends limited to keep
// the shape.
void PchipSlopes(const double* x, const double* y, std::size_t m, double* d) {
  std::vector<double> h, s;
  if (SecantsOrLine(x, y, m, h, s, d)) return;
  for (std::size_t k = 1; k + 1 < m; ++k) {
    if (s[k - 1] * s[k] <= 0.0) {
      d[k] = 0.0;
    } else {
      const double w1 = 2.0 * h[k] + h[k - 1];
      const double w2 = h[k] + 2.0 * h[k - 1];
      d[k] = (w1 + w2) / (w1 / s[k - 1] + w2 / s[k]);
    }
  }
  auto end = [](double h0, double h1, double s0, double s1) {
    double e = ((2.0 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
    if (Sign(e) != Sign(s0)) {
      e = 0.0;
    } else if (Sign(s0) != Sign(s1) && std::fabs(e) > 3.0 * std::fabs(s0)) {
      e = 3.0 * s0;
    }
    return e;
  };
  d[0] = end(h[0], h[1], s[0], s[1]);
  d[m - 1] = end(h[m - 2], h[m - 3], s[m - 2], s[m - 3]);
}

// Steffen (1990): the slope of the parabola through three points, limited to
// keep the interpolant monotone between monotone data; the ends take the
// parabola through the first (last) three points, limited the same way.
void SteffenSlopes(const double* x, const double* y, std::size_t m, double* d) {
  std::vector<double> h, s;
  if (SecantsOrLine(x, y, m, h, s, d)) return;
  for (std::size_t i = 1; i + 1 < m; ++i) {
    const double p = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i]);
    d[i] = (Sign(s[i - 1]) + Sign(s[i])) *
           std::min({std::fabs(s[i - 1]), std::fabs(s[i]), 0.5 * std::fabs(p)});
  }
  auto end = [](double h0, double h1, double s0, double s1) {
    const double p = s0 * (1.0 + h0 / (h0 + h1)) - s1 * (h0 / (h0 + h1));
    if (p * s0 <= 0.0) return 0.0;
    if (std::fabs(p) > 2.0 * std::fabs(s0)) return 2.0 * s0;
    return p;
  };
  d[0] = end(h[0], h[1], s[0], s[1]);
  d[m - 1] = end(h[m - 2], h[m - 3], s[m - 2], s[m - 3]);
}

// Akima (1970) and its modified form: slopes as weighted means of the two
// secants on each side, the secants extended by two on each end by linear
// extrapolation.
void AkimaSlopes(const double* x, const double* y, std::size_t m, bool modified, double* d) {
  if (m == 2) {
    d[0] = d[1] = (y[1] - y[0]) / (x[1] - x[0]);
    return;
  }
  // t[k + 2] is the secant of interval k, k = -2 .. m.
  std::vector<double> t(m + 3);
  for (std::size_t i = 0; i + 1 < m; ++i) t[i + 2] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
  t[1] = 2.0 * t[2] - t[3];
  t[0] = 2.0 * t[1] - t[2];
  t[m + 1] = 2.0 * t[m] - t[m - 1];
  t[m + 2] = 2.0 * t[m + 1] - t[m];
  for (std::size_t i = 0; i < m; ++i) {
    // Secants m_{i-2}, m_{i-1}, m_i, m_{i+1} are t[i], t[i+1], t[i+2], t[i+3].
    double w1 = std::fabs(t[i + 3] - t[i + 2]);
    double w2 = std::fabs(t[i + 1] - t[i]);
    if (modified) {
      w1 += 0.5 * std::fabs(t[i + 3] + t[i + 2]);
      w2 += 0.5 * std::fabs(t[i + 1] + t[i]);
    }
    const double w = w1 + w2;
    d[i] = w > 0.0 ? (w1 * t[i + 1] + w2 * t[i + 2]) / w : 0.5 * (t[i + 1] + t[i + 2]);
  }
}

}  // namespace

void HermiteSlopes(KxInterpolationLaw law, const double* x, const double* y, std::size_t m,
                   SplineEnd first, double d1, SplineEnd last, double dn, double* d) {
  switch (law) {
    case KxInterpolationLaw::CubicPeriodic:
      PeriodicSlopes(x, y, m, d);
      break;
    case KxInterpolationLaw::Steffen:
      SteffenSlopes(x, y, m, d);
      break;
    case KxInterpolationLaw::Pchip:
      PchipSlopes(x, y, m, d);
      break;
    case KxInterpolationLaw::Akima:
      AkimaSlopes(x, y, m, false, d);
      break;
    case KxInterpolationLaw::Makima:
      AkimaSlopes(x, y, m, true, d);
      break;
    default:
      SplineSlopes(x, y, m, first, d1, last, dn, d);
      break;
  }
}

}  // namespace kxinterp
