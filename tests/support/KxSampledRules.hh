// Test helpers for Gaussian rules sampled at high precision by the scripts
// in tools/: reading the data files and comparing a rule with its sample.
#ifndef KxSampledRules_hh
#define KxSampledRules_hh

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KxVGaussianQuadrature.hh"

namespace kxtest {

/// One sampled node: its index in the rule, abscissa and weight.
struct SampledNode {
  int index;
  double x, w;
};

/// Sampled nodes grouped by the leading fields of their rows (order, exponent ...).
using SampledRules = std::map<std::vector<double>, std::vector<SampledNode>>;

/// Reads the rows "k_1 ... k_keys index x w" of the data file `name`
/// (blank lines and '#' comments skipped) into `out`, grouped by the keys.
/// A missing file or a short row is a fatal failure.
inline void ReadSampledRules(const std::string& name, int keys, SampledRules& out) {
  std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/" + name);
  ASSERT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> key(static_cast<std::size_t>(keys));
    for (double& k : key) fields >> k;
    SampledNode e;
    fields >> e.index >> e.x >> e.w;
    ASSERT_FALSE(fields.fail()) << line;
    out[key].push_back(e);
  }
}

/// Nodes within 2 ulp of max(1, x); weights in the normal double range
/// within 1e-14 relative, those below it 0 or subnormal.
inline void ExpectSampledNodes(const KxVGaussianQuadrature& rule,
                               const std::vector<SampledNode>& nodes) {
  const double tiny = std::numeric_limits<double>::min();
  for (const SampledNode& e : nodes) {
    const double scale = std::fmax(1.0, e.x);
    const double ulp = std::nextafter(scale, 2 * scale) - scale;
    EXPECT_NEAR(rule.GetAbscissa(e.index), e.x, 2 * ulp) << "node " << e.index;
    if (e.w >= tiny)
      EXPECT_NEAR(rule.GetWeight(e.index), e.w, 1e-14 * e.w) << "weight " << e.index;
    else
      EXPECT_LT(rule.GetWeight(e.index), tiny) << "weight " << e.index;
  }
}

}  // namespace kxtest

#endif
