// Composite and adaptive integration: any limits and tolerance, bounded
// sub-interval counts of either sign, an integrand that may return NaN or
// infinity, and AdaptGauss from any starting subdivision count.
#include <cmath>

#include <functional>

#include "FuzzSupport.hh"
#include "KxSimpleIntegration.hh"

using kxfuzz::Check;
using kxfuzz::Function;
using kxfuzz::Integrand;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const double a = in.Double();
  const double b = in.Double();
  const double tolerance = in.Double();
  const int n = in.Int(-100, 20000);
  const int startCount = in.Take<int>();
  Integrand().Read(in);
  // Odd orders take the integrand through a reference wrapper, the held
  // (non-plain) callable path; the calls and results are the same.
  KxSimpleIntegration integration = n % 2 != 0
                                        ? KxSimpleIntegration(std::ref(Integrand()), tolerance)
                                        : KxSimpleIntegration(&Function, tolerance);
  const long m = n > 0 ? n : 0;
  // Each composite rule makes a fixed number of calls.
  struct Rule {
    double (KxSimpleIntegration::*rule)(double, double, int);
    long calls;
    const char* name;
  };
  const Rule rules[] = {
      {&KxSimpleIntegration::Trapezoidal, m > 0 ? m + 1 : 0, "Trapezoidal calls"},
      {&KxSimpleIntegration::MidPoint, m, "MidPoint calls"},
      {&KxSimpleIntegration::Simpson, m > 0 ? 2 * m + 1 : 0, "Simpson calls"},
      {&KxSimpleIntegration::Gauss, 2 * m, "Gauss calls"},
  };
  for (const Rule& r : rules) {
    Integrand().calls = 0;
    const double v = (integration.*r.rule)(a, b, n);
    Check(Integrand().calls == r.calls, r.name, Integrand().calls, r.calls);
    if (n <= 0) Check(v == 0.0, "composite rule with n <= 0 gives 0", v, 0.0);
  }
  Integrand().calls = 0;
  (void)integration.Gauss(a, b);
  Check(Integrand().calls == 2, "two-point Gauss calls", Integrand().calls, 2);

  // At most fMaxSubdivisions subdivisions, 2 fMaxSubdivisions + 1 passes of 6 calls.
  const long maxCalls = 6L * (2L * KxSimpleIntegration::fMaxSubdivisions + 1);
  Integrand().calls = 0;
  (void)integration.AdaptGaussIntegration(a, b);
  Check(Integrand().calls <= maxCalls, "adaptive calls bounded", Integrand().calls, maxCalls);
  Check(Integrand().calls % 6 == 0, "adaptive calls in passes of 6", Integrand().calls);

  double sum = 0.0;
  int count = startCount;
  Integrand().calls = 0;
  integration.AdaptGauss(a, b, sum, count);
  Check(Integrand().calls <= maxCalls, "AdaptGauss calls bounded", Integrand().calls, maxCalls);
  const long made = long(count) - long(startCount);
  Check(made >= 0 && made <= KxSimpleIntegration::fMaxSubdivisions, "AdaptGauss subdivisions", made,
        KxSimpleIntegration::fMaxSubdivisions);
  return 0;
}
