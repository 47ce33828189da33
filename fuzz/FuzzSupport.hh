// Shared pieces of the harnesses: silent host services, a check that prints
// what it saw before it traps, and an integrand driven by the fuzzer's bytes.
#ifndef FuzzSupport_hh
#define FuzzSupport_hh

#include <atomic>
#include <cmath>
#include <cstdio>
#include <streambuf>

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

/// Installs the counting report handler and sends Kxcout to a null buffer.
inline void SilenceHost() {
  static NullBuffer null;
  KxSetExceptionHandler(
      [](const char*, const char*, KxExceptionSeverity, const char*) { ++Reports(); });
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

}  // namespace kxfuzz

#endif
