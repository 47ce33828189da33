// Downhill simplex on up to six parameters with targets that return NaN,
// infinities or any value the fuzzer chooses, and every public step at any
// vertex index.
#include <cmath>
#include <limits>
#include <vector>

#include "FuzzSupport.hh"
#include "KxSimplexDownhill.hh"

using kxfuzz::Check;

namespace {

// A bowl around a fuzzed centre whose call number `poisonAt` (and every
// `period`-th call after it) returns `poison`.
class Target {
 public:
  void Read(FuzzInput& in, int n) {
    centre.assign(n > 0 ? n : 0, 0.0);
    for (double& c : centre) c = in.Double();
    offset = in.Double();
    poisonAt = in.Int(-1, 5000);
    period = in.Int(0, 50);
    poison = in.Double();
  }
  double slope_fitting_function(std::vector<double> p) {
    const long call = calls++;
    Check(p.size() == centre.size(), "target receives N coordinates", p.size(), centre.size());
    if (poisonAt >= 0 && call >= poisonAt &&
        (call == poisonAt || (period > 0 && call % period == 0)))
      return poison;
    double s = offset;
    for (size_t i = 0; i < p.size(); ++i) s += (p[i] - centre[i]) * (p[i] - centre[i]);
    return s;
  }
  long calls = 0;

 private:
  std::vector<double> centre;
  double offset = 0.0;
  long poisonAt = -1;
  int period = 0;
  double poison = 0.0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kxfuzz::SilenceHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int n = in.Int(-2, 6);
  const size_t dims = n > 0 ? size_t(n) : 0;
  Target target;
  target.Read(in, n);
  KxSimplexDownhill<Target> simplex(&target, n);
  const double minimum = simplex.GetMinimum();
  const long limit = 2L * 10000 * (n + 3);
  Check(target.calls <= (n > 0 ? limit : 0), "target calls bounded", target.calls, limit);
  if (n <= 0) Check(std::isnan(minimum), "no simplex gives NaN", minimum);
  const std::vector<double> best = simplex.GetMinimumPoint();
  Check(best.size() == dims, "minimum point size", best.size(), dims);
  // The single steps, at any vertex index.
  const int k = in.Take<int>();
  simplex.initialize();
  simplex.calHeights();
  (void)simplex.isItGoodEnough();
  const std::vector<double> ctr = simplex.calCentroid(k);
  Check(ctr.size() == dims, "centroid size", ctr.size(), dims);
  std::vector<double> p(dims);
  for (double& v : p) v = in.Double();
  Check(simplex.getReflectionPoint(p, ctr).size() == dims, "reflection size");
  Check(simplex.getExpansionPoint(p, ctr).size() == dims, "expansion size");
  Check(simplex.getContractionPoint(p, ctr).size() == dims, "contraction size");
  simplex.init();
  simplex.doDownhill();
  return 0;
}
