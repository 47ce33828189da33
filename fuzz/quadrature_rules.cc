// Gauss–Chebyshev, Gauss–Hermite, Gauss–Laguerre and Gauss–Jacobi: bounded
// orders of either sign, any exponents, any limits, an integrand that may
// return NaN or infinity, and ln Gamma of any argument.
#include <cmath>
#include <functional>

#include "FuzzSupport.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"

using kxfuzz::Check;
using kxfuzz::Function;
using kxfuzz::Integrand;

namespace {

constexpr const char* kRefused = "Rule refused: weights not representable in double";

// True when the rule was refused for weights beyond the double range: no
// entries and that one report.
bool Refused(int entries, long reports) {
  return entries == 0 && reports == 1 && kxfuzz::LastReport() == kRefused;
}

// The weights sum to the moment exp(logMoment) (known within `slack` in the
// log): a refused rule's moment is beyond the double range, and a sound
// rule's (n finite weights) is not beyond n times it. Unjudged where the
// terms of logMoment overflow.
void CheckRange(bool refused, bool sound, double logMoment, double slack, int n, const char* what) {
  if (!std::isfinite(logMoment + slack)) return;  // not known well enough
  const double lnMax = std::log(1.7976931348623157e308);
  if (refused) Check(logMoment + slack > lnMax, what, logMoment, lnMax);
  if (sound) Check(logMoment - slack <= lnMax + std::log(double(n)), what, logMoment, lnMax);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int rule = in.Int(0, 3);
  const int n = in.Int(-300, 300);
  const double alpha = in.Double();
  const double beta = in.Double();
  const double a = in.Double();
  const double b = in.Double();
  Integrand().Read(in);
  const long before = kxfuzz::Reports();
  switch (rule) {
    case 0: {
      const int m = in.Int(-1000, 1000);
      KxGaussChebyshevQ q(&Function, m);
      Check(q.GetNumber() == (m > 0 ? m : 0), "Chebyshev entries", q.GetNumber(), m);
      for (int i = 0; i < q.GetNumber(); ++i) {
        const double x = q.GetAbscissa(i);
        Check(std::fabs(x) <= 1.0, "Chebyshev node in [-1, 1]", x, 1.0);
        Check(i == 0 || x <= q.GetAbscissa(i - 1), "Chebyshev nodes descending", x);
        Check(q.GetWeight(i) >= 0.0, "Chebyshev weight >= 0", q.GetWeight(i));
      }
      (void)q.Integral(a, b);
      Check(Integrand().calls == q.GetNumber(), "Chebyshev calls", Integrand().calls,
            q.GetNumber());
      Check(kxfuzz::Reports() == before, "Chebyshev reports nothing");
      Check(q.IsSound(), "Chebyshev sound");
      break;
    }
    case 1: {
      KxGaussHermiteQ q(std::ref(Integrand()), n);  // the held-callable path
      const int expected = n > 0 ? (n + 1) / 2 : 0;
      Check(q.GetNumber() == expected, "Hermite entries", q.GetNumber(), expected);
      (void)q.Integral();
      // Every order here gives distinct roots; only an odd order's middle node
      // is 0, called once.
      Check(Integrand().calls == (n > 0 ? n : 0), "Hermite calls", Integrand().calls, n);
      Check(q.IsSound() == (kxfuzz::Reports() == before), "Hermite sound exactly without report");
      break;
    }
    case 2: {
      KxGaussLaguerreQ q(&Function, alpha, n);
      const int expected = n > 0 && alpha > -1.0 ? n : 0;
      const bool refused = expected > 0 && Refused(q.GetNumber(), kxfuzz::Reports() - before);
      Check(q.GetNumber() == expected || refused, "Laguerre entries", q.GetNumber(), expected);
      if (expected > 0) {
        const double lg = std::lgamma(alpha + 1.0);
        CheckRange(refused, q.IsSound(), lg, 1e-12 * std::fabs(lg) + 1.0, n,
                   "Laguerre refused exactly beyond the double range");
      }
      (void)q.Integral();
      Check(Integrand().calls == q.GetNumber(), "Laguerre calls", Integrand().calls, q.GetNumber());
      Check(q.IsSound() == (kxfuzz::Reports() == before), "Laguerre sound exactly without report");
      (void)q.GammaLogarithm(a);
      break;
    }
    default: {
      KxGaussJacobiQ q(std::ref(Integrand()), alpha, beta, n);  // the held-callable path
      const int expected = n > 0 && alpha > -1.0 && beta > -1.0 ? n : 0;
      const bool refused = expected > 0 && Refused(q.GetNumber(), kxfuzz::Reports() - before);
      Check(q.GetNumber() == expected || refused, "Jacobi entries", q.GetNumber(), expected);
      if (expected > 0) {
        // 2^(alpha+beta+1) B(alpha+1, beta+1), with the cancellation of its
        // terms in the slack.
        const double t[4] = {(alpha + beta + 1.0) * std::log(2.0), std::lgamma(alpha + 1.0),
                             std::lgamma(beta + 1.0), -std::lgamma(alpha + beta + 2.0)};
        const double lg = t[0] + t[1] + t[2] + t[3];
        double size = 0.0;
        for (double v : t) size += std::fabs(v);
        CheckRange(refused, q.IsSound(), lg, 1e-12 * size + 1.0, n,
                   "Jacobi refused exactly beyond the double range");
      }
      (void)q.Integral();
      Check(Integrand().calls == q.GetNumber(), "Jacobi calls", Integrand().calls, q.GetNumber());
      Check(q.IsSound() == (kxfuzz::Reports() == before), "Jacobi sound exactly without report");
      break;
    }
  }
  return 0;
}
