// Calls that compiled before the callable and container overloads, and the new
// forms, all compile (with the project's warnings as errors).
#include <functional>
#include <utility>
#include <vector>

#include "KxChebyshevApproximation.hh"
#include "KxDataInterpolation.hh"
#include "KxGaussChebyshevQ.hh"
#include "KxGaussHermiteQ.hh"
#include "KxGaussJacobiQ.hh"
#include "KxGaussLaguerreQ.hh"
#include "KxGaussLegendreQ.hh"
#include "KxSimpleIntegration.hh"
#include "KxStatDouble.hh"

// Builds each quadrature, integration, interpolation, series and statistics class through the
// argument forms a caller may write: function pointers, plain function names, lambdas, functors,
// integer literals where a double is meant, arrays and vectors. Compiling is the real test. The
// run afterwards only adds orders and a few results into one sum, which decides the exit status.
// Objects that are moved are read before the move, or through their new owner.
double Integrand(double x) {
  return x;
}

struct Scaled {
  double scale;
  double operator()(double x) const { return scale * x; }
};

int main() {
  const double energy = 2.0;
  auto captured = [energy](double x) { return energy * x; };
  KxFunction pointer = &Integrand;
  int sum = 0;

  KxGaussLaguerreQ laguerre1(&Integrand, 0.5, 30);
  KxGaussLaguerreQ laguerre2(Integrand, 0, 30);  // integer exponent
  KxGaussLaguerreQ laguerre3(pointer, 2, 10);
  KxGaussLaguerreQ laguerre4(captured, 0.5, 30);
  KxGaussLaguerreQ laguerre5(Scaled{3.0}, 1.5, 12);
  sum += laguerre1.GetNumber() + laguerre2.GetNumber() + laguerre3.GetNumber() +
         laguerre4.GetNumber() + laguerre5.GetNumber();

  KxGaussJacobiQ jacobi1(&Integrand, 0.5, -0.5, 12);
  KxGaussJacobiQ jacobi2(Integrand, 0, 0, 12);    // integer exponents
  KxGaussJacobiQ jacobi3(Integrand, 1, 0.5, 12);  // one of each
  KxGaussJacobiQ jacobi4(Integrand, 0.5, 1, 12);
  // The wrapper refers to captured instead of copying it, so captured has to outlive any
  // evaluation through this rule.
  KxGaussJacobiQ jacobi5(std::ref(captured), 0.5, -0.5, 12);
  sum += jacobi1.GetNumber() + jacobi2.GetNumber() + jacobi3.GetNumber() + jacobi4.GetNumber() +
         jacobi5.GetNumber();

  KxGaussLegendreQ legendre1(&Integrand);
  KxGaussLegendreQ legendre2(&Integrand, 10);
  KxGaussLegendreQ legendre3(captured, 10);
  // A bare nullptr must select one constructor without ambiguity; the rule is asked only for its
  // order and never integrates.
  KxGaussLegendreQ legendre4(nullptr);
  KxGaussChebyshevQ chebyshevRule([](double x) { return x * x; }, 8);
  KxGaussHermiteQ hermite(captured, 9);
  sum += legendre1.GetNumber() + legendre2.GetNumber() + legendre3.GetNumber() +
         legendre4.GetNumber() + chebyshevRule.GetNumber() + hermite.GetNumber();

  std::vector<KxGaussHermiteQ> rules;
  // The order of hermite was added to the sum above, because its state is given away here.
  rules.push_back(std::move(hermite));
  rules.emplace_back(&Integrand, 4);

  KxSimpleIntegration simple1(&Integrand);
  KxSimpleIntegration simple2(captured, 1e-8);
  KxSimpleIntegration simple3(std::move(simple2));
  sum += static_cast<int>(simple1.Simpson(0.0, 1.0, 4) + simple3.Simpson(0.0, 1.0, 4));

  // The position of the integer order separates the forms: (f, 10, 0.0, 1.0) here against (f, 0.0,
  // 1.0, 10) for series3.
  KxChebyshevApproximation series1(&Integrand, 10, 0.0, 1.0);
  KxChebyshevApproximation series2(captured, 10, 1, 0.0, 1.0);
  KxChebyshevApproximation series3(Scaled{2.0}, 0.0, 1.0, 10);
  KxChebyshevApproximation series4(std::move(series3));
  sum += series1.GetNumber() + series2.GetNumber() + series4.GetNumber();

  double x[3] = {0.0, 1.0, 2.0};
  double y[3] = {1.0, 2.0, 5.0};
  const double cx[3] = {0.0, 1.0, 2.0};
  const double cy[3] = {1.0, 2.0, 5.0};
  const std::vector<double> vx = {0.0, 1.0, 2.0};
  const std::vector<double> vy = {1.0, 2.0, 5.0};
  KxDataInterpolation table1(x, y, 3);
  KxDataInterpolation table2(cx, cy, 3, 1e30, 1e30);
  KxDataInterpolation table3(vx, vy);
  KxDataInterpolation table4(vx, vy, 0.0, 1e30);
  std::vector<KxDataInterpolation> tables;
  tables.push_back(std::move(table1));
  tables.emplace_back(vx, vy, 1e30, 1e30);
  int hint = -1;
  sum += static_cast<int>(table2.CubicSplineInterpolation(0.5, hint) + table3.LocateArgument(0.5) +
                          table4.CubicSplineInterpolation(0.5));

  KxStatDouble stat;
  stat.fill(1.0, 1.0);
  KxStatDouble moved(std::move(stat));
  sum += static_cast<int>(moved.mean());
  // The exit status is 0 only for a positive sum; the five Laguerre rules alone request orders
  // adding up to 114.
  return sum > 0 ? 0 : 1;
}
