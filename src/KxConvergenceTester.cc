#include "KxConvergenceTester.hh"

#include <algorithm>
#include <cmath>
#include <functional>

#include "KxIos.hh"

KxConvergenceTester::KxConvergenceTester()
    : fEventCount(0),
      fScoreSum(0.0),
      fMean(0.0),
      fVariance(0.0),
      fSD(0.0),
      fRelError(0.0),
      fEfficiency(0.0),
      fR2Eff(0.0),
      fR2Int(0.0),
      fShift(0.0),
      fVOV(0.0),
      fFOM(0.0),
      fLargestScore(0.0),
      fLargestScoreEvent(0),
      fAffMean(0.0),
      fAffVariance(0.0),
      fAffSD(0.0),
      fAffRelError(0.0),
      fAffShift(0.0),
      fAffVOV(0.0),
      fAffFOM(0.0),
      fHistPoints(16),
      fSlope(0.0),
      fTailBins(10),
      fMinimizer(nullptr, nullptr),
      fChecksPassed(0),
      fChecksTotal(8),
      fStatsCurrent(true) {
  fScoresByEvent.clear();
  fTopScores.clear();
  fTopScores.reserve(fMaxTopScores + 1);  // insertion never allocates
  fTopScores.push_back(0.0);              // the placeholder
  fGridEvents.assign(fHistPoints, 0);
  for (std::vector<double>* h : {&fHistMean, &fHistVar, &fHistSD, &fHistR, &fHistVOV, &fHistFOM,
                                 &fHistShift, &fHistEfficiency, &fHistR2Eff, &fHistR2Int})
    h->assign(fHistPoints, 0.0);
  fTimer = std::make_unique<KxTimer>();
  fTimer->Start();
  fCpuTimes.clear();
  fCpuTimes.push_back(0.0);
}

KxConvergenceTester::~KxConvergenceTester() = default;

void KxConvergenceTester::AddScore(double x) {
  fTimer->Stop();
  const double system = fTimer->GetSystemElapsed();
  const double user = fTimer->GetUserElapsed();
  fCpuTimes.push_back(user + system);

  if (x == 0.0) {
    fEventCount += 1;
    fStatsCurrent = false;
    return;
  }
  fScoresByEvent.push_back(fEventCount, x);
  // Only a score above the last entry enters; NaN never does.
  if (x > fTopScores.back()) InsertTopScore(x);
  fScoreSum += x;
  fEventCount += 1;
  fStatsCurrent = false;
}

void KxConvergenceTester::InsertTopScore(double x) {
  // First entry smaller than x, i.e. after all entries equal to it.
  const auto at = std::upper_bound(fTopScores.begin(), fTopScores.end(), x, std::greater<double>());
  fTopScores.insert(at, x);
  if (fTopScores.size() > fMaxTopScores) fTopScores.pop_back();
}

void KxConvergenceTester::ScoreTable::AddBlock() {
  fBlocks.emplace_back();
  fBlocks.back().fEvent.reserve(kBlock);
  fBlocks.back().fScore.reserve(kBlock);
}

void KxConvergenceTester::calStat() {
  const std::size_t nonZero = fScoresByEvent.size();
  const double n = double(fEventCount);
  const double k = double(nonZero);
  const double S = fScoreSum;
  const double T = fCpuTimes.back();
  const double z = n - k;

  // Figures of the run.
  fEfficiency = k / n;
  fMean = S / n;
  const double m = fMean;

  double Q = 0.0;
  double D2 = 0.0;
  double D3 = 0.0;
  double D4 = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - m;
    const double d3 = d * (d * d);
    Q += x * x;
    D2 += d * d;
    D3 += d3;
    D4 += d * d3;
  });
  // Each zero score deviates by -m.
  D2 += z * m * m;
  D3 -= z * m * m * m;
  D4 += m * (z * m * m * m);

  fVOV = D4 / (D2 * D2) - 1.0 / n;
  fVariance = D2 / (n - 1.0);
  fSD = std::sqrt(fVariance);
  fRelError = (fSD / m) / std::sqrt(n);
  fR2Eff = (1.0 - fEfficiency) / (fEfficiency * n);
  fR2Int = Q / (S * S) - 1.0 / (n * fEfficiency);
  fShift = D3 / (2.0 * fVariance * n);
  fFOM = 1.0 / (fRelError * fRelError) / T;

  // Largest score: strict comparison, so the earliest of equal scores wins.
  fLargestScore = 0.0;
  fLargestScoreEvent = 0;
  double t = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    if (x > fLargestScore) {
      fLargestScore = x;
      fLargestScoreEvent = e;
      t = fCpuTimes[std::size_t(e) + 1] - fCpuTimes[std::size_t(e)];
    }
  });
  const double L = fLargestScore;

  // Figures with one more event of score L.
  const double n1 = n + 1.0;
  const double ma = (S + L) / n1;
  fAffMean = ma;
  double E2 = 0.0;
  double E3 = 0.0;
  double E4 = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - ma;
    const double d3 = d * (d * d);
    E2 += d * d;
    E3 += d3;
    E4 += d * d3;
  });
  const double dL = L - ma;
  const double dL3 = dL * (dL * dL);
  E2 = E2 + dL * dL + z * ma * ma;
  E3 = E3 + dL3 - z * ma * ma * ma;
  E4 = E4 + dL * dL3 + z * ma * ma * ma * ma;

  fAffVOV = E4 / (E2 * E2) - 1.0 / n1;
  fAffVariance = E2 / n;
  fAffSD = std::sqrt(fAffVariance);
  fAffRelError = (fAffSD / ma) / std::sqrt(n1);
  fAffShift = E3 / (2.0 * fAffVariance * n1);
  fAffFOM = 1.0 / (fRelError * fRelError) / (t + T);

  // Tail of the score distribution.
  if (nonZero < 500) {
    Kxcout << "Number of non zero history too small to calculate SLOPE" << std::endl;
  } else {
    const std::size_t keep = std::size_t(0.05 * k);
    if (fTopScores.size() > keep) fTopScores.resize(keep);
    calc_slope_fit(fTopScores);
  }

  calc_grid_point_of_history();
  calc_stat_history();
  fStatsCurrent = true;
}

void KxConvergenceTester::calc_slope_fit(std::vector<double>) {}

void KxConvergenceTester::calc_grid_point_of_history() {}

void KxConvergenceTester::calc_stat_history() {}
