// A program of the toolkit: includes by bare name, links the installed package
// and calls no host function itself, so only the numerics library lists the
// host library as a dependency.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "KxGaussLegendreQ.hh"
#include "KxNumericsVersion.hh"

static double Cube(double x) {
  return x * x * x;
}

int main() {
  KxGaussLegendreQ rule(&Cube, 4);
  const double value = rule.Integral(0.0, 2.0);  // 4
  KxGaussLegendreQ odd(&Cube, 3);  // reported on stderr by the host library's default handler
  const std::string composed = std::to_string(KXNUMERICS_VERSION_MAJOR) + "." +
                               std::to_string(KXNUMERICS_VERSION_MINOR) + "." +
                               std::to_string(KXNUMERICS_VERSION_PATCH);
  if (std::fabs(value - 4.0) > 1e-9) {
    std::printf("consumer: FAILED (integral %.17g)\n", value);
    return 1;
  }
#ifdef KX_PACKAGE_VERSION
  if (std::strcmp(KXNUMERICS_VERSION_STRING, KX_PACKAGE_VERSION) != 0) {
    std::printf("consumer: FAILED (header %s, package %s)\n", KXNUMERICS_VERSION_STRING,
                KX_PACKAGE_VERSION);
    return 1;
  }
#endif
  if (composed != KXNUMERICS_VERSION_STRING) {
    std::printf("consumer: FAILED (version %s, string %s)\n", composed.c_str(),
                KXNUMERICS_VERSION_STRING);
    return 1;
  }
  std::printf("consumer %s: OK\n", KXNUMERICS_VERSION_STRING);
  return 0;
}
