// Chebyshev approximation: a series, its derivative and its integral.
#include <cmath>
#include <cstdio>

#include "KxChebyshevApproximation.hh"

// Expands one function, its derivative and its integral from 0 as three Chebyshev series on [0,
// 3], and prints how far each lies from its closed form.
static double Function(double x) {
  return std::sin(x) * std::exp(-0.5 * x);
}

// Closed forms of the derivative and of the integral from 0.
static double Derivative(double x) {
  return std::exp(-0.5 * x) * (std::cos(x) - 0.5 * std::sin(x));
}
static double Integral(double x) {
  // The leading 0.8 makes this zero at the lower limit x = 0: 0.8 - 0.8 * 1 * (0 + 1) = 0.
  return 0.8 - 0.8 * std::exp(-0.5 * x) * (0.5 * std::sin(x) + std::cos(x));
}

int main() {
  const double a = 0.0;
  const double b = 3.0;
  const int n = 20;
  KxChebyshevApproximation series(&Function, n, a, b);
  KxChebyshevApproximation derivative(&Function, n, 1, a, b);
  // The position of the int n among the double limits picks the overload: n last gives the
  // integral.
  KxChebyshevApproximation integral(&Function, a, b, n);

  std::printf("sin(x) exp(-x/2) on [0, 3], %d Chebyshev coefficients\n", n);
  std::printf("  |c_j| for j = 0, 5, 10, 15, 19: %.1e %.1e %.1e %.1e %.1e\n",
              std::fabs(series.GetChebyshevCof(0)), std::fabs(series.GetChebyshevCof(5)),
              std::fabs(series.GetChebyshevCof(10)), std::fabs(series.GetChebyshevCof(15)),
              std::fabs(series.GetChebyshevCof(19)));
  std::printf("     x    f error   f' error  integral error\n");
  // 0.75 is exact in binary, so x reaches 3.0 exactly and the endpoint gets the fifth row.
  for (double x = 0.0; x <= 3.0; x += 0.75) {
    std::printf("  %4.2f  %9.1e  %9.1e  %9.1e\n", x, series.ChebyshevEvaluation(x) - Function(x),
                derivative.ChebyshevEvaluation(x) - Derivative(x),
                integral.ChebyshevEvaluation(x) - Integral(x));
  }
  return 0;
}
