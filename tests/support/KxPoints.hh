// Test helpers for points of a minimiser: the largest coordinate distance
// between two points and a printout of one, for failure messages.
#ifndef KxPoints_hh
#define KxPoints_hh

#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kxtest {

/// Largest |a[j] - b[j]|; infinity when the sizes differ.
inline double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double d = a.size() == b.size() ? 0.0 : std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < a.size() && j < b.size(); ++j)
    d = std::fmax(d, std::fabs(a[j] - b[j]));
  return d;
}

/// "(p0, p1, ...)" to 17 digits.
inline std::string Show(const std::vector<double>& p) {
  std::ostringstream s;
  s.precision(17);
  s << "(";
  for (std::size_t j = 0; j < p.size(); ++j) s << (j ? ", " : "") << p[j];
  s << ")";
  return s.str();
}

}  // namespace kxtest

#endif
