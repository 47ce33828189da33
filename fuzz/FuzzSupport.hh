// Shared pieces of the harnesses: silent host services, a check that prints
// what it saw before it traps, and an integrand driven by the fuzzer's bytes.
#ifndef FuzzSupport_hh
#define FuzzSupport_hh

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

#include "FuzzInput.hh"
#include "KxException.hh"
#include "KxIos.hh"

namespace kxfuzz {

/// Reports received since the last Reset (the handler only counts them).
inline std::atomic<long>& Reports() {
  static std::atomic<long> n{0};
  return n;
}

/// A stream buffer that accepts and drops everything.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// Description of the last report received (harnesses run single-threaded).
inline std::string& LastReport() {
  static std::string text;
  return text;
}

/// Installs the counting report handler and sends Kxcout to a null buffer.
inline void SilenceHost() {
  static NullBuffer null;
  KxSetExceptionHandler([](const char*, const char*, KxExceptionSeverity, const char* what) {
    ++Reports();
    LastReport() = what;
  });
  Kxcout.rdbuf(&null);
}

/// Traps after printing `what` and the two values when `ok` is false.
inline void Check(bool ok, const char* what, double seen = 0.0, double expected = 0.0) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s (seen %.17g, expected %.17g)\n", what, seen, expected);
  __builtin_trap();
}

/// Integrand c0 + c1 x + c2 x^2 whose call number `poisonAt` returns `poison`
/// (any double, NaN and infinities included); counts its calls.
struct FuzzedFunction {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  long poisonAt = -1;
  double poison = 0.0;
  long calls = 0;

  void Read(FuzzInput& in) {
    c0 = in.Double();
    c1 = in.Double();
    c2 = in.Double();
    poisonAt = in.Int(-1, 200);
    poison = in.Double();
    calls = 0;
  }
  double operator()(double x) { return calls++ == poisonAt ? poison : c0 + x * (c1 + x * c2); }
};

/// The one FuzzedFunction behind Function (harnesses run single-threaded).
inline FuzzedFunction& Integrand() {
  static FuzzedFunction f;
  return f;
}
inline double Function(double x) {
  return Integrand()(x);
}

/// Coefficients, highest power first, of the monic polynomial with the given
/// real roots; exact for small integer roots.
inline std::vector<double> FromRoots(const std::vector<double>& roots) {
  std::vector<double> p{1.0};
  for (double z : roots) {
    p.push_back(0.0);
    for (size_t i = p.size() - 1; i > 0; --i) p[i] -= z * p[i - 1];
  }
  return p;
}

/// Sensitivity of the root z of p (exact integer data, roots as given to
/// FromRoots): (eps S(R) / |p^(k)(z) / k!|)^(1/k) for a root of multiplicity
/// k, S(R) the sum of the terms' magnitudes at the largest root magnitude R
/// (a root smaller than R carries R's rounding), and never below eps R.
inline double RootSensitivity(const std::vector<double>& p, const std::vector<double>& roots,
                              double z) {
  constexpr double eps = 2.220446049250313e-16;
  int k = 0;
  double R = 1.0;
  for (double w : roots) {
    k += w == z;
    R = std::fmax(R, std::fabs(w));
  }
  const int d = int(p.size()) - 1;
  double dk = 0.0, S = 0.0;  // dk = p^(k)(z) / k! by the binomial sum
  for (int i = 0; i <= d; ++i) {
    const int power = d - i;
    S += std::fabs(p[i]) * std::pow(R, power);
    if (power < k) continue;
    double binom = 1.0;
    for (int j = 0; j < k; ++j) binom *= double(power - j) / double(j + 1);
    dk += p[i] * binom * std::pow(z, power - k);
  }
  return std::fmax(std::pow(eps * S / std::fabs(dk), 1.0 / k), eps * R);
}

/// Distance from z to the nearest of the n computed roots (re[i], im[i]).
inline double Nearest(double z, const double* re, const double* im, int n) {
  double best = INFINITY;
  for (int i = 0; i < n; ++i)
    best = std::fmin(best, std::abs(std::complex<double>(re[i] - z, im[i])));
  return best;
}

}  // namespace kxfuzz

#endif
