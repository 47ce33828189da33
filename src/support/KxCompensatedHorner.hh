// Compensated Horner evaluation of a real polynomial at a real or complex
// point: about twice the working precision, from error-free transformations.
// Private to the library sources.
#ifndef KxCompensatedHorner_hh
#define KxCompensatedHorner_hh

#include <cmath>
#include <complex>

namespace kxdetail {

/// s + e = a + b exactly.
inline void TwoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

/// p + e = a b exactly: a fused multiply-add where the target has one,
/// otherwise Dekker's product on Veltkamp's splits (a software fma is slow).
inline void TwoProduct(double a, double b, double& p, double& e) {
  p = a * b;
#ifdef __FMA__
  e = std::fma(a, b, -p);
#else
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = kSplit * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}

/// p(x + i y) for c[0] x^n + ... + c[n] taken with stride `step` from c (+1
/// from the first coefficient, -1 from the last for the reversed polynomial),
/// as if computed in twice the precision and rounded; dp = p' in plain
/// arithmetic. O(n), about 25 flops per coefficient.
inline void CompensatedHorner(const double* c, int n, int step, double x, double y,
                              std::complex<double>& p, std::complex<double>& dp) {
  if (y == 0.0) {
    // Real point: one product and one sum per coefficient.
    double s = *c, e = 0.0, d = 0.0;
    for (int k = 1; k <= n; ++k) {
      c += step;
      d = d * x + s;
      double pp, ep, es;
      TwoProduct(s, x, pp, ep);
      TwoSum(pp, *c, s, es);
      e = e * x + (ep + es);
    }
    p = std::complex<double>(s + e, 0.0);
    dp = std::complex<double>(d, 0.0);
    return;
  }
  double sr = *c, si = 0.0, cr = 0.0, ci = 0.0, dr = 0.0, di = 0.0;
  for (int k = 1; k <= n; ++k) {
    c += step;
    const double ndr = dr * x - di * y + sr;
    di = dr * y + di * x + si;
    dr = ndr;
    double p1, e1, p2, e2, p3, e3, p4, e4, h1, e5, h2, e6, g1, e7;
    TwoProduct(sr, x, p1, e1);
    TwoProduct(si, y, p2, e2);
    TwoProduct(sr, y, p3, e3);
    TwoProduct(si, x, p4, e4);
    TwoSum(p1, -p2, h1, e5);
    TwoSum(h1, *c, h2, e6);
    TwoSum(p3, p4, g1, e7);
    const double ncr = cr * x - ci * y + (e1 - e2 + e5 + e6);
    ci = cr * y + ci * x + (e3 + e4 + e7);
    cr = ncr;
    sr = h2;
    si = g1;
  }
  p = std::complex<double>(sr + cr, si + ci);
  dp = std::complex<double>(dr, di);
}

/// p(x + i y) for complex coefficients c[0] x^n + ... + c[n] (stride as
/// above), as if computed in twice the precision and rounded; dp = p' in
/// plain arithmetic. O(n).
inline void CompensatedHorner(const std::complex<double>* c, int n, int step, double x, double y,
                              std::complex<double>& p, std::complex<double>& dp) {
  double sr = c->real(), si = c->imag(), cr = 0.0, ci = 0.0, dr = 0.0, di = 0.0;
  for (int k = 1; k <= n; ++k) {
    c += step;
    const double ndr = dr * x - di * y + sr;
    di = dr * y + di * x + si;
    dr = ndr;
    double p1, e1, p2, e2, p3, e3, p4, e4, h1, e5, h2, e6, g1, e7, g2, e8;
    TwoProduct(sr, x, p1, e1);
    TwoProduct(si, y, p2, e2);
    TwoProduct(sr, y, p3, e3);
    TwoProduct(si, x, p4, e4);
    TwoSum(p1, -p2, h1, e5);
    TwoSum(h1, c->real(), h2, e6);
    TwoSum(p3, p4, g1, e7);
    TwoSum(g1, c->imag(), g2, e8);
    const double ncr = cr * x - ci * y + (e1 - e2 + e5 + e6);
    ci = cr * y + ci * x + (e3 + e4 + e7 + e8);
    cr = ncr;
    sr = h2;
    si = g2;
  }
  p = std::complex<double>(sr + cr, si + ci);
  dp = std::complex<double>(dr, di);
}

}  // namespace kxdetail

#endif
