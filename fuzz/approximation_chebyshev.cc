// Chebyshev approximation: the three constructors on bounded orders of either
// sign, any derivative order, any interval (empty and reversed included), an
// integrand that may return NaN or infinity, and every operation at any
// point and index.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "FuzzSupport.hh"
#include "KxChebyshevApproximation.hh"

using kxfuzz::Check;
using kxfuzz::Function;
using kxfuzz::Integrand;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int kind = in.Int(0, 2);
  const int n = in.Int(-20, 300);
  const int m = in.Int(-5, 320);
  const double a = in.Double();
  const double b = in.Double();
  Integrand().Read(in);
  std::unique_ptr<KxChebyshevApproximation> c;
  int expected = 0;
  switch (kind) {
    case 0:
      c = std::make_unique<KxChebyshevApproximation>(&Function, n, a, b);
      expected = n >= 1 ? n : 0;
      break;
    case 1:
      c = std::make_unique<KxChebyshevApproximation>(std::ref(Integrand()), n, m, a, b);
      expected = n < 1 ? 0 : m <= 0 ? n : n > m ? n - m : 1;
      break;
    default:
      c = std::make_unique<KxChebyshevApproximation>(&Function, a, b, n);
      expected = n >= 2 ? n : 0;
      break;
  }
  Check(c->GetNumber() == expected, "coefficient count", c->GetNumber(), expected);
  const long calls = Integrand().calls;
  const int count = c->GetNumber();
  std::vector<double> der(count), integ(count);  // exactly GetNumber() entries
  c->DerivativeChebyshevCof(der.data());
  c->IntegralChebyshevCof(integ.data());
  while (!in.Empty()) {
    const int i = in.Take<int>();
    const double x = in.Double();
    const double cof = c->GetChebyshevCof(i);
    if (i < 0 || i >= count) Check(cof == 0.0, "coefficient out of range is 0", cof, 0.0);
    (void)c->ChebyshevEvaluation(x);
  }
  Check(Integrand().calls == calls, "only constructors call the function", Integrand().calls,
        calls);
  return 0;
}
