// Class templates of the installed headers, instantiated in full so that the
// strict-warning check sees their member definitions too.
#include <vector>

#include "KxSimplexDownhill.hh"

namespace {
struct Bowl {
  double slope_fitting_function(std::vector<double> p) { return p[0] * p[0] + p[1] * p[1]; }
};
}  // namespace

template class KxSimplexDownhill<Bowl>;
