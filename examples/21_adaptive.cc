// Adaptive Gauss-Kronrod integration with an error estimate, a call count and
// a status: smooth, peaked and singular integrands, infinite ranges, break
// points, and what a failure looks like.
#include <cmath>
#include <cstdio>

#include "KxAdaptiveIntegration.hh"
#include "KxException.hh"

namespace {

const char* Name(KxIntegrationStatus s) {
  switch (s) {
    case KxIntegrationStatus::Converged:
      return "Converged";
    case KxIntegrationStatus::CallLimit:
      return "CallLimit";
    case KxIntegrationStatus::Roundoff:
      return "Roundoff";
    case KxIntegrationStatus::NotFinite:
      return "NotFinite";
    case KxIntegrationStatus::BadInput:
      return "BadInput";
  }
  return "?";
}

void Show(const char* what, const KxIntegrationResult& r, double exact) {
  std::printf("  %-34s %-9s %5d calls  error %8.1e  estimate %8.1e\n", what, Name(r.status),
              r.calls, std::fabs(r.value - exact), r.error);
}

}  // namespace

int main() {
  constexpr double pi = 3.141592653589793;
  KxAdaptiveIntegration integration(0.0, 1e-10);  // relative tolerance 1e-10
  std::printf("Relative tolerance 1e-10, 7/15-point Gauss-Kronrod\n");
  Show("e^x on [0, 1]", integration.Integrate([](double x) { return std::exp(x); }, 0.0, 1.0),
       std::exp(1.0) - 1.0);
  Show("sqrt(50) e^(-50 pi x^2) on [0, 10]",
       integration.Integrate(
           [](double x) { return std::sqrt(50.0) * std::exp(-50.0 * pi * x * x); }, 0.0, 10.0),
       0.5);
  Show("x^(-1/2) on [0, 1]",
       integration.Integrate([](double x) { return 1.0 / std::sqrt(x); }, 0.0, 1.0), 2.0);
  Show("ln x on [0, 1]", integration.Integrate([](double x) { return std::log(x); }, 0.0, 1.0),
       -1.0);
  Show("e^(-x^2) on (-inf, inf)",
       integration.Integrate([](double x) { return std::exp(-x * x); }, -INFINITY, INFINITY),
       std::sqrt(pi));

  // A step: the break point makes it two smooth pieces.
  auto step = [](double x) { return x < 0.3 ? 0.0 : 1.0; };
  const double at = 0.3;
  Show("step at 0.3, no break point", integration.Integrate(step, 0.0, 1.0), 0.7);
  Show("step at 0.3, break point 0.3", integration.Integrate(step, 0.0, 1.0, &at, 1), 0.7);

  // A capturing lambda, and a higher-order rule for a smooth oscillation.
  const double k = 40.0;
  KxAdaptiveIntegration rule31(0.0, 1e-10, 100000, KxKronrodRule::GK31);
  Show("cos 40x on [0, 1], 7/15",
       integration.Integrate([k](double x) { return std::cos(k * x); }, 0.0, 1.0),
       std::sin(40.0) / 40.0);
  Show("cos 40x on [0, 1], 15/31",
       rule31.Integrate([k](double x) { return std::cos(k * x); }, 0.0, 1.0),
       std::sin(40.0) / 40.0);

  // Failures end with a status and a single report.
  std::printf("Failures (each makes one report)\n");
  int reports = 0;
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
  KxAdaptiveIntegration few(0.0, 1e-10, 300);
  Show("cos 10000x with 300 calls",
       few.Integrate([](double x) { return std::cos(1e4 * x); }, 0.0, 1.0), std::sin(1e4) / 1e4);
  Show("sqrt(x - 0.5) (NaN below 0.5)",
       integration.Integrate([](double x) { return std::sqrt(x - 0.5); }, 0.0, 1.0), NAN);
  KxAdaptiveIntegration zero(0.0, 0.0);
  Show("both tolerances zero", zero.Integrate([](double x) { return x; }, 0.0, 1.0), 0.5);
  KxSetExceptionHandler(previous);
  std::printf("  reports: %d\n", reports);
  return 0;
}
