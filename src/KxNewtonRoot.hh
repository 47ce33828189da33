// Bounded Newton iteration shared by the Hermite, Laguerre and Jacobi
// constructors. Private to the library sources.
#ifndef KxNewtonRoot_hh
#define KxNewtonRoot_hh

#include <cmath>

#include "KxException.hh"

/// Iterates z <- step(z) from the first guess until two iterates differ by at
/// most `tolerance`, for at most 12 steps. `step` evaluates the polynomial at z,
/// keeps what the weight needs and returns the Newton iterate. After the 12th
/// step without convergence the report (origin, "OutOfRange", 0, description)
/// is made once and the last iterate is returned anyway.
template <class Step>
double KxNewtonRoot(double z, double tolerance, Step step, const char* origin,
                    const char* description) {
  const int maxSteps = 12;
  for (int steps = 1;; ++steps) {
    const double z1 = step(z);
    if (std::fabs(z1 - z) <= tolerance) return z1;
    if (steps == maxSteps) {
      KxException(origin, "OutOfRange", KxExceptionSeverity(0), description);
      return z1;
    }
    z = z1;
  }
}

#endif
