// Test helper: one integrand given as a plain function, a capturing lambda, a
// function object with mutable state (by reference and by value) and a
// captureless lambda; ExpectSameCallPath checks that every form gives the
// plain function's bits and call order.
#ifndef KxCallablePaths_hh
#define KxCallablePaths_hh

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "KxCallable.hh"

namespace kxtest {

/// Arguments of every call of PlainTraced, in order.
inline std::vector<double>& PlainTrace() {
  static std::vector<double> trace;
  return trace;
}

inline double Damped(double x, double damping) {
  return std::exp(-damping * x) * std::cos(3.0 * x);
}

/// The plain-function form; its parameter is fixed at 0.75.
inline double PlainTraced(double x) {
  PlainTrace().push_back(x);
  return Damped(x, 0.75);
}

/// A function object with mutable state: counts its calls and traces them.
struct CountingIntegrand {
  double damping;
  std::vector<double>* trace;
  int calls = 0;
  double operator()(double x) {
    ++calls;
    trace->push_back(x);
    return Damped(x, damping);
  }
};

inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

/// Results of one use of an object built from the given integrand.
using Use = std::function<std::vector<double>(KxCallable)>;

/// Every form of the integrand gives the plain function's results, bit for
/// bit, from the same calls in the same order.
inline void ExpectSameCallPath(const Use& use) {
  PlainTrace().clear();
  const std::vector<double> plain = use(&PlainTraced);
  const std::vector<double> order = PlainTrace();
  ASSERT_FALSE(order.empty());

  std::vector<double> trace;
  const double damping = 0.75;
  EXPECT_TRUE(SameBits(use([damping, &trace](double x) {
                         trace.push_back(x);
                         return Damped(x, damping);
                       }),
                       plain))
      << "capturing lambda";
  EXPECT_EQ(trace, order) << "capturing lambda";

  // By reference: the caller sees the object's own count.
  trace.clear();
  CountingIntegrand counting{damping, &trace};
  EXPECT_TRUE(SameBits(use(std::ref(counting)), plain)) << "function object by reference";
  EXPECT_EQ(trace, order) << "function object by reference";
  EXPECT_EQ(counting.calls, static_cast<int>(order.size()));

  // By value: the object calls its own copy; the original's count stays 0.
  trace.clear();
  CountingIntegrand copied{damping, &trace};
  EXPECT_TRUE(SameBits(use(copied), plain)) << "function object by value";
  EXPECT_EQ(trace, order) << "function object by value";
  EXPECT_EQ(copied.calls, 0);

  // A lambda without captures is kept as a plain pointer.
  PlainTrace().clear();
  EXPECT_TRUE(SameBits(use([](double x) { return PlainTraced(x); }), plain)) << "captureless";
  EXPECT_EQ(PlainTrace(), order) << "captureless";
}

}  // namespace kxtest

#endif
