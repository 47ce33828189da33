// The numerics report through the toolkit's KxException, not ours.
#include <cstdio>

#include "KxGaussLegendreQ.hh"

extern int gToolkitReports;

static double One(double) {
  return 1.0;
}

int main() {
  KxGaussLegendreQ odd(&One, 5);  // an odd order is reported once
  if (gToolkitReports != 1) {
    std::printf("host replacement: FAILED (%d reports reached the toolkit)\n", gToolkitReports);
    return 1;
  }
  std::printf("host replacement: OK\n");
  return 0;
}
