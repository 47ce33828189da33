// Class templates of the installed headers, instantiated in full so that the
// strict-warning check sees their member definitions too.
#include <vector>

#include "KxDoubleExponentialIntegration.hh"
#include "KxSimplexDownhill.hh"

namespace {
struct Bowl {
  double slope_fitting_function(std::vector<double> p) { return p[0] * p[0] + p[1] * p[1]; }
};
}  // namespace

template class KxSimplexDownhill<Bowl>;

// The double-exponential level loop is a template on the integrand: one-
// and two-argument callables, returning double and float.
double DoubleExponential(const KxDoubleExponentialIntegration& de) {
  return de.Integrate([](double x) { return x; }, 0.0, 1.0).value +
         de.Integrate([](double x, double d) { return static_cast<float>(x * d); }, 0.0, 1.0).value;
}
