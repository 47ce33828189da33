// Least-squares fit of a small spectrum: a Gaussian peak on a linear
// background, fitted by Nelder–Mead with a lambda that captures the data; then
// Brent along the peak position with the other parameters held.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "KxBrentMinimum.hh"
#include "KxNelderMead.hh"

// Parameters: background b0 + b1 E, peak area, centre and width;
// 2.50662... is sqrt(2 pi).
static double Model(const std::vector<double>& p, double e) {
  const double z = (e - p[3]) / p[4];
  return p[0] + p[1] * e + p[2] / (2.5066282746310002 * p[4]) * std::exp(-0.5 * z * z);
}

static const char* StatusName(KxMinimumStatus s) {
  switch (s) {
    case KxMinimumStatus::Converged:
      return "Converged";
    case KxMinimumStatus::CallLimit:
      return "CallLimit";
    case KxMinimumStatus::NotFinite:
      return "NotFinite";
    case KxMinimumStatus::BadInput:
      return "BadInput";
  }
  return "?";
}

int main() {
  // 40 channels of width 0.25 between 0 and 10. The counts are the true model
  // with a fixed, noise-like offset of one standard deviation (rms), so the
  // run is the same everywhere.
  const std::vector<double> truth = {6.0, -0.3, 30.0, 4.3, 0.6};
  std::vector<double> energy, counts;
  for (int i = 0; i < 40; ++i) {
    const double e = 0.125 + 0.25 * i;
    const double mu = Model(truth, e);
    energy.push_back(e);
    counts.push_back(std::round(mu + std::sqrt(2.0 * mu) * std::sin(12.9898 * i + 0.7)));
  }

  // Chi-square with the Neyman weights 1/max(n, 1).
  auto chi2 = [&energy, &counts](const std::vector<double>& p) {
    double s = 0.0;
    for (std::size_t i = 0; i < energy.size(); ++i) {
      const double r = counts[i] - Model(p, energy[i]);
      s += r * r / std::max(counts[i], 1.0);
    }
    return s;
  };

  // A rough start read off the plot; the width kept within (0.05, 5) and the
  // area non-negative, the background free.
  const std::vector<double> start = {5.0, 0.0, 20.0, 4.0, 1.0};
  const std::vector<double> step = {1.0, 0.1, 5.0, 0.5, 0.2};
  const double inf = HUGE_VAL;
  const std::vector<double> lower = {-inf, -inf, 0.0, 0.0, 0.05};
  const std::vector<double> upper = {inf, inf, inf, 10.0, 5.0};
  const KxNelderMead fitter(1e-8, 1e-10);
  const KxMinimum fit = fitter.Minimize(chi2, start, step, lower, upper);

  const char* names[] = {"b0", "b1", "area", "centre", "width"};
  std::printf("Gaussian peak on a linear background, 40 channels\n");
  std::printf("Nelder-Mead: %s after %d calls, chi2 = %.4f for %d degrees of freedom\n",
              StatusName(fit.status), fit.calls, fit.value, 40 - 5);
  std::printf("  parameter    start      fit     true\n");
  for (std::size_t j = 0; j < truth.size(); ++j)
    std::printf("  %-8s  %7.3f  %7.3f  %7.3f\n", names[j], start[j], fit.x[j], truth[j]);

  // One parameter alone: chi2 along the centre, the others held at the fit.
  auto alongCentre = [&chi2, &fit](double c) {
    std::vector<double> p = fit.x;
    p[3] = c;
    return chi2(p);
  };
  const KxBrentMinimum line(1e-8);
  const KxMinimum1D best = line.Minimize(alongCentre, 3.0, 6.0);
  std::printf("Brent along the centre on [3, 6]: %s after %d calls, centre %.6f (fit %.6f)\n",
              StatusName(best.status), best.calls, best.x, fit.x[3]);
  return fit.status == KxMinimumStatus::Converged && best.status == KxMinimumStatus::Converged ? 0
                                                                                               : 1;
}
