// A tabulated cross section as evaluated data files give it: interpolation
// ranges (NBT, INT), a jump marked by a repeated energy, read from text,
// evaluated across the jump and integrated exactly.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <vector>

#include "KxTabulatedFunction.hh"

namespace {

// NR ranges and NP points, then NR pairs (NBT = 1-based last point of the
// range, INT = law code), then NP pairs (energy in eV, cross section in b).
const char* const kTable =
    "2 8\n"
    "5 5   8 2\n"
    "1.0e-4 200.0   1.0e-2 20.0   1.0 2.0   4.0 1.0   16.0 0.5\n"
    "16.0 3.0   100.0 3.0   400.0 2.0\n";

// The evaluated-data law codes: 1 histogram, 2 lin-lin, 3 lin-log, 4 log-lin, 5 log-log.
bool LawFromCode(int code, KxInterpolationLaw& law) {
  const KxInterpolationLaw laws[5] = {KxInterpolationLaw::Histogram, KxInterpolationLaw::LinLin,
                                      KxInterpolationLaw::LinLog, KxInterpolationLaw::LogLin,
                                      KxInterpolationLaw::LogLog};
  if (code < 1 || code > 5) return false;
  law = laws[code - 1];
  return true;
}

struct Table {
  std::vector<double> energy, sigma;
  std::vector<std::size_t> rangeEnds;
  std::vector<KxInterpolationLaw> laws;
};

bool Read(const char* text, Table& t) {
  std::istringstream in(text);
  int nr = 0, np = 0;
  if (!(in >> nr >> np) || nr < 1 || np < 2) return false;
  for (int r = 0; r < nr; ++r) {
    int nbt = 0, code = 0;
    KxInterpolationLaw law;
    if (!(in >> nbt >> code) || nbt < 1 || !LawFromCode(code, law)) return false;
    t.rangeEnds.push_back(static_cast<std::size_t>(nbt - 1));
    t.laws.push_back(law);
  }
  t.energy.resize(static_cast<std::size_t>(np));
  t.sigma.resize(static_cast<std::size_t>(np));
  for (std::size_t i = 0; i < t.energy.size(); ++i) {
    if (!(in >> t.energy[i] >> t.sigma[i])) return false;
  }
  return true;
}

}  // namespace

int main() {
  Table t;
  if (!Read(kTable, t)) {
    std::printf("unreadable table\n");
    return 1;
  }
  // Log-log up to 16 eV (the 2/sqrt(E) law is exact there), a jump to 3 b
  // at 16 eV, lin-lin above. Bad tables are reported by the constructor.
  const KxTabulatedFunction sigma(t.energy, t.sigma, t.rangeEnds, t.laws);
  if (!sigma.IsValid()) return 1;

  std::printf("cross section from %zu points in %zu ranges\n", sigma.Size(), t.laws.size());
  std::printf("        E (eV)     sigma (b)    dsigma/dE (b/eV)\n");
  for (double e : {2.5e-3, 0.5, 15.99, 16.0, 50.0, 400.0, 500.0}) {
    std::printf("  %12.5g  %12.6g  %14.6g\n", e, sigma(e), sigma.Derivative(e));
  }
  std::printf("  (16 eV is the jump: the right-hand value; above 400 eV: NaN, off the table)\n");

  // Exact integrals: 2/sqrt(E) gives 4 (sqrt(b) - sqrt(a)) below the jump,
  // trapezoids above it.
  const double below = sigma.Integral(1.0e-4, 16.0);
  const double above = sigma.Integral(16.0, 400.0);
  const double belowByHand = 4.0 * (4.0 - 0.01);
  const double aboveByHand = 3.0 * 84.0 + 2.5 * 300.0;
  std::printf("integral over [1e-4, 16] eV:  %.15g b eV (by hand %.15g)\n", below, belowByHand);
  std::printf("integral over [16, 400] eV:   %.15g b eV (by hand %.15g)\n", above, aboveByHand);
  std::printf("integral over the table:      %.15g b eV\n", sigma.Integral(1.0e-4, 400.0));

  // A sorted sweep through the batch form: one hint carried along.
  std::vector<double> e(1000), s(1000);
  for (std::size_t k = 0; k < e.size(); ++k) e[k] = 1.0e-4 * std::pow(4.0e6, k / 999.0);
  sigma.Evaluate(e.data(), s.data(), e.size());
  std::printf("sweep of %zu energies: sigma from %.6g b to %.6g b\n", e.size(), s.front(),
              s.back());

  const double tol = 8.0 * 2.220446049250313e-16;
  const bool exact = std::fabs(below - belowByHand) <= tol * belowByHand &&
                     std::fabs(above - aboveByHand) <= tol * aboveByHand;
  return exact ? 0 : 1;
}
