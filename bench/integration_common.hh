// Pieces the integration benchmarks share: the outcome of one run, the median
// of a sample, and the lookup of the battery's reference values by name.
#ifndef KxIntegrationCommon_hh
#define KxIntegrationCommon_hh

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kxbench {

struct Run {
  double value;
  double error;
  long calls;
  bool converged;
};

// NaN for an empty sample.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? NAN : (n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// Sets the exact value of every case from the entry of refs with its name;
// a case without one ends the program.
template <class Case, class Reference, size_t N>
void FillReferences(std::vector<Case>& cases, const Reference (&refs)[N]) {
  for (Case& k : cases) {
    bool found = false;
    for (const Reference& r : refs)
      if (std::strcmp(r.name, k.name) == 0) {
        k.exact = r.value;
        found = true;
      }
    if (!found) {
      std::fprintf(stderr, "no reference for %s: run tools/adaptive_battery.py\n", k.name);
      std::exit(1);
    }
  }
}

}  // namespace kxbench

#endif
