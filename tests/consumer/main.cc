// A program of the toolkit: includes by bare name, links the installed package.
#include <cmath>
#include <cstdio>

#include "KxException.hh"
#include "KxGaussLegendreQ.hh"

static double Cube(double x) {
  return x * x * x;
}

int main() {
  int reports = 0;
  KxSetExceptionHandler(
      [&reports](const char*, const char*, KxExceptionSeverity, const char*) { ++reports; });
  KxGaussLegendreQ rule(&Cube, 4);
  const double value = rule.Integral(0.0, 2.0);  // 4
  KxGaussLegendreQ odd(&Cube, 3);                // reported once
  if (std::fabs(value - 4.0) > 1e-9 || reports != 1) {
    std::printf("consumer: FAILED (integral %.17g, reports %d)\n", value, reports);
    return 1;
  }
  std::printf("consumer: OK\n");
  return 0;
}
