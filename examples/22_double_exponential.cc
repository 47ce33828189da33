// Double-exponential integration: endpoint singularities, half-infinite and
// infinite ranges, the form that reads the distance to the nearer limit, and
// the adaptive integrator beside it for the calls.
#include <cmath>
#include <cstdio>

#include "KxAdaptiveIntegration.hh"
#include "KxDoubleExponentialIntegration.hh"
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
  std::printf("  %-44s %-9s %5d calls  error %8.1e  estimate %8.1e\n", what, Name(r.status),
              r.calls, std::fabs(r.value - exact), r.error);
}

}  // namespace

int main() {
  constexpr double pi = 3.141592653589793;
  const KxDoubleExponentialIntegration de(0.0, 1e-10);  // relative tolerance 1e-10
  const KxAdaptiveIntegration gk(0.0, 1e-10);
  auto both = [&](const char* what, auto f, double a, double b, double exact) {
    char line[64];
    std::snprintf(line, sizeof line, "%s, DE", what);
    Show(line, de.Integrate(f, a, b), exact);
    std::snprintf(line, sizeof line, "%s, Gauss-Kronrod", what);
    Show(line, gk.Integrate(f, a, b), exact);
  };
  std::printf("Relative tolerance 1e-10: tanh-sinh, exp-sinh, sinh-sinh from the limits\n");
  both(
      "x^-1/2 ln(1/x) on [0, 1]", [](double x) { return -std::log(x) / std::sqrt(x); }, 0.0, 1.0,
      4.0);
  both(
      "x^-0.9 on [0, 1]", [](double x) { return std::pow(x, -0.9); }, 0.0, 1.0, 10.0);
  both(
      "1/(sqrt x (1+x)) on [0, inf)", [](double x) { return 1.0 / (std::sqrt(x) * (1.0 + x)); },
      0.0, INFINITY, pi);
  both(
      "e^(-x^2) on (-inf, inf)", [](double x) { return std::exp(-x * x); }, -INFINITY, INFINITY,
      std::sqrt(pi));

  // 1/sqrt(1 - x) near 1: 1 - x cancels once x rounds near 1; the distance d
  // to the nearer limit does not.
  int reports = 0;
  KxExceptionHandler previous = KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
  std::printf("A singularity at the upper limit, with and without the distance\n");
  std::printf("(each failure makes one report, counted here)\n");
  Show("1/sqrt(1 - x) from x",
       de.Integrate([](double x) { return 1.0 / std::sqrt(1.0 - x); }, 0.0, 1.0), 2.0);
  Show(
      "1/sqrt(1 - x) from d",
      de.Integrate([](double x,
                      double d) { return x > 0.5 ? 1.0 / std::sqrt(d) : 1.0 / std::sqrt(1.0 - x); },
                   0.0, 1.0),
      2.0);

  // Not the tool for an interior singularity: give the adaptive integrator the point.
  std::printf("An interior singularity |x - 1/3|^-1/2\n");
  auto interior = [](double x) { return 1.0 / std::sqrt(std::fabs(x - 1.0 / 3.0)); };
  const double exact = 2.0 * (std::sqrt(1.0 / 3.0) + std::sqrt(2.0 / 3.0));
  const double third = 1.0 / 3.0;
  Show("DE", de.Integrate(interior, 0.0, 1.0), exact);
  Show("Gauss-Kronrod, break point 1/3", gk.Integrate(interior, 0.0, 1.0, &third, 1), exact);
  KxSetExceptionHandler(previous);
  std::printf("  reports: %d\n", reports);
  return 0;
}
