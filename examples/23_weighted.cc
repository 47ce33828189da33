// Weighted forms of the adaptive integrator: an oscillatory weight on a finite
// range and on [a, inf), a Cauchy principal value, and algebraic-logarithmic
// end weights, each with its closed form.
#include <cmath>
#include <cstdio>

#include "KxAdaptiveIntegration.hh"

namespace {

// The error column is the true distance from the closed form, while the estimate is the
// integrator's own figure, so the two can be compared.
void Show(const char* what, const KxIntegrationResult& r, double exact) {
  std::printf("  %-40s %-9s %5d calls  error %8.1e  estimate %8.1e\n", what,
              r.status == KxIntegrationStatus::Converged ? "Converged" : "failed", r.calls,
              std::fabs(r.value - exact), r.error);
}

}  // namespace

int main() {
  constexpr double pi = 3.141592653589793;
  // With the relative tolerance at zero, only the absolute one counts: for the omega = 1e6 value,
  // about -1.6e-6, 1e-10 asks for roughly four significant digits.
  const KxAdaptiveIntegration integration(1e-10, 0.0);  // absolute tolerance 1e-10
  auto lnx = [](double x) { return std::log(x); };

  // -Si(omega) / omega, from mpmath (tools/weighted_reference.py).
  const double lnxCos[][2] = {{10.0, -0.1658347594218874049},
                              {1e3, -0.001570233121968771218},
                              {1e6, -0.000001570795390043119081}};
  std::printf("int_0^1 ln x cos(omega x) dx = -Si(omega) / omega: calls grow like log omega\n");
  // Each row holds omega, then the expected integral.
  for (const auto& w : lnxCos) {
    char what[48];
    std::snprintf(what, sizeof what, "omega = %g", w[0]);
    Show(what, integration.IntegrateOscillatory(lnx, 0.0, 1.0, w[0], KxOscillation::Cosine), w[1]);
  }

  std::printf("Fourier integrals over [a, inf)\n");
  // The lambda leaves out the cosine, which the method supplies from omega = 2; the exact value is
  // 1 / (1 + 2^2).
  Show("int_0^inf e^-x cos 2x dx = 1/5",
       integration.IntegrateFourier([](double x) { return std::exp(-x); }, 0.0, 2.0,
                                    KxOscillation::Cosine),
       0.2);
  Show(
      "int_0^inf sin x / x dx = pi/2",
      integration.IntegrateFourier([](double x) { return 1.0 / x; }, 0.0, 1.0, KxOscillation::Sine),
      pi / 2.0);

  std::printf("Cauchy principal values\n");
  // The factor 1/(x - c) belongs to the method, so the lambda is only e^x. Shifting by t = x - 1/2
  // gives e^(1/2) (Ei(1/2) - Ei(-1/2)).
  Show("PV int_0^1 e^x/(x - 1/2) dx",
       integration.IntegrateCauchy([](double x) { return std::exp(x); }, 0.0, 1.0, 0.5),
       std::exp(0.5) * (std::expint(0.5) - std::expint(-0.5)));
  // The antiderivative is ln|x^3 / (5x^3 + 6)| / 18: 125/631 at x = 5, and ln 1 = 0 at x = -1. The
  // cubic's real zero, near -1.063, lies just outside the range.
  Show("PV int_-1^5 1/((5x^3 + 6) x) dx",
       integration.IntegrateCauchy([](double x) { return 1.0 / (5.0 * x * x * x + 6.0); }, -1.0,
                                   5.0, 0.0),
       std::log(125.0 / 631.0) / 18.0);

  std::printf("Algebraic-logarithmic end weights (x - a)^alpha (b - x)^beta ln^mu ln^nu\n");
  Show("int_0^1 x^-1/2 (1 - x)^-1/2 dx = pi",
       integration.IntegrateAlgebraicLog([](double) { return 1.0; }, 0.0, 1.0, -0.5, -0.5, 0, 0),
       pi);
  // With alpha = -0.9 and mu = 1 the value is -1 / (alpha + 1)^2 = -1 / 0.1^2.
  Show("int_0^1 x^-0.9 ln x dx = -100",
       integration.IntegrateAlgebraicLog([](double) { return 1.0; }, 0.0, 1.0, -0.9, 0.0, 1, 0),
       -100.0);
  Show("int_0^1 ln x ln(1 - x) dx = 2 - pi^2/6",
       integration.IntegrateAlgebraicLog([](double) { return 1.0; }, 0.0, 1.0, 0.0, 0.0, 1, 1),
       2.0 - pi * pi / 6.0);
  return 0;
}
