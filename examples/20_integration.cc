// Composite rules and adaptive two-point Gauss integration.
#include <cmath>
#include <cstdio>

#include "KxException.hh"
#include "KxSimpleIntegration.hh"

// Tabulates the errors of four composite rules against a closed-form integral, then runs adaptive
// Gauss integration at three tolerances. Integrand bumps gCalls on each evaluation, which gives
// the adaptive rows their cost.
static long gCalls = 0;

static double Integrand(double x) {
  ++gCalls;
  return std::exp(-x) * std::sin(x);
}

int main() {
  // Integral of e^-x sin x over [0, pi] = (1 + e^-pi) / 2.
  const double exact = 0.5 * (1.0 + std::exp(-M_PI));
  KxSimpleIntegration rules(&Integrand);
  std::printf("Composite rules, integral of exp(-x) sin(x) over [0, pi] = %.15f\n", exact);
  std::printf("  errors for n sub-intervals\n  %-3s  %12s  %12s  %12s  %13s\n", "n", "trapezoidal",
              "midpoint", "Simpson", "2-point Gauss");
  for (int n : {4, 16, 64}) {
    std::printf("  %-3d  %12.3e  %12.3e  %12.3e  %13.3e\n", n,
                rules.Trapezoidal(0, M_PI, n) - exact, rules.MidPoint(0, M_PI, n) - exact,
                rules.Simpson(0, M_PI, n) - exact, rules.Gauss(0, M_PI, n) - exact);
  }

  std::printf("Adaptive 2-point Gauss (absolute tolerance per piece)\n");
  int reports = 0;
  // The lambda holds a reference to the local reports, so the previous handler has to go back
  // before main returns.
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
  for (double tolerance : {1e-4, 1e-8, 1e-12}) {
    KxSimpleIntegration adaptive(&Integrand, tolerance);
    // The composite rules and the preceding tolerance bumped gCalls too.
    gCalls = 0;
    reports = 0;
    // Stored first because printf arguments are evaluated in unspecified order: gCalls could
    // otherwise be read before the integration has run.
    const double value = adaptive.AdaptGaussIntegration(0, M_PI);
    std::printf("  tolerance %.0e: error %9.1e  %5ld calls  %3d reports\n", tolerance,
                value - exact, gCalls, reports);
  }
  KxSetExceptionHandler(previous);
  return 0;
}
