/*
 * Collects one score per event and works out from them the run's figures, a history at grid
 * events, a fitted tail slope and the convergence checks. AddScore and Merge extend a table of
 * non-zero scores, their sum, a sorted list of top scores and, when there is a clock, the elapsed
 * times, and mark the figures stale. ShowResult, GetCheck and GetChecksPassed recompute stale
 * figures before judging them. Figures are cached and rewritten even by const methods, so threads
 * sharing a tester need their own locking. Pack and Unpack carry the collected data and the slope;
 * other figures are rebuilt.
 */
#include "KxConvergenceTester.hh"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <tuple>
#include <utility>

#include "KxConvergenceCore.hh"
#include "KxIos.hh"
#include "KxPackedBytes.hh"
#include "KxTesterClockSource.hh"

namespace {

// The history as the core reads it; grid receives the grid events widened.
kxcore::HistoryView ViewOf(const std::vector<int>& grid,
                           const std::array<std::vector<double>*, 10>& columns,
                           std::vector<std::int64_t>& grid64) {
  // The view borrows grid64 and the column storage, so grid64 must outlive it and the columns must
  // not be resized while it is in use.
  grid64.assign(grid.begin(), grid.end());
  kxcore::HistoryView h;
  h.points = int(grid.size());
  h.grid = grid64.data();
  for (std::size_t c = 0; c < columns.size(); ++c) h.columns[c] = columns[c]->data();
  return h;
}

}  // namespace

KxConvergenceTester::KxConvergenceTester() : KxConvergenceTester(KxTesterClock::ProcessCpu) {}

// Delegates with EventCount so that the main constructor makes neither a clock nor a first time;
// both are added here. An empty function falls back to process CPU time.
KxConvergenceTester::KxConvergenceTester(std::function<double()> clock)
    : KxConvergenceTester(KxTesterClock::EventCount) {
  if (clock) {
    fClock = std::make_unique<KxTesterClockSource>(std::move(clock));
  } else {
    fClock = std::make_unique<KxTesterClockSource>(KxTesterClock::ProcessCpu);
  }
  fCpuTimes.push_back(0.0);
}

KxConvergenceTester::KxConvergenceTester(KxTesterClock clock)
    : fScoresByEvent(),
      fEventCount(0),
      fScoreSum(0.0),
      fTimeOffset(0.0),
      fHistPoints(16),
      fSlope(0.0),
      fTailBins(10),
      fChecksTotal(8),
      fStatsCurrent(true) {
  Revive();  // the placeholder top score, reserved so that insertion never allocates
  if (clock != KxTesterClock::EventCount) {
    fClock = std::make_unique<KxTesterClockSource>(clock);  // started
    // fCpuTimes[i] is the time after i events. The leading 0 makes the list one entry longer than
    // the event count, and event e lasts from entry e to entry e + 1.
    fCpuTimes.push_back(0.0);
  }
}

KxConvergenceTester::KxConvergenceTester(KxConvergenceTester&& other) noexcept {
  TakeFrom(other);
}

KxConvergenceTester& KxConvergenceTester::operator=(KxConvergenceTester&& other) noexcept {
  // Without this test a self-move would end in BecomeMovedFrom and wipe the tester's own data.
  if (&other != this) TakeFrom(other);
  return *this;
}

// Members are moved one by one, so a new member has to be added here and in BecomeMovedFrom, and
// in ClearFigures if it is a figure that a refresh rebuilds.
void KxConvergenceTester::TakeFrom(KxConvergenceTester& o) noexcept {
  fScoresByEvent = std::move(o.fScoresByEvent);
  fEventCount = o.fEventCount;
  fScoreSum = o.fScoreSum;
  fClock = std::move(o.fClock);
  fCpuTimes = std::move(o.fCpuTimes);
  fTimeOffset = o.fTimeOffset;
  for (auto f :
       {&KxConvergenceTester::fMean, &KxConvergenceTester::fVariance, &KxConvergenceTester::fSD,
        &KxConvergenceTester::fRelError, &KxConvergenceTester::fEfficiency,
        &KxConvergenceTester::fR2Eff, &KxConvergenceTester::fR2Int, &KxConvergenceTester::fShift,
        &KxConvergenceTester::fVOV, &KxConvergenceTester::fFOM, &KxConvergenceTester::fLargestScore,
        &KxConvergenceTester::fAffMean, &KxConvergenceTester::fAffVariance,
        &KxConvergenceTester::fAffSD, &KxConvergenceTester::fAffRelError,
        &KxConvergenceTester::fAffShift, &KxConvergenceTester::fAffVOV,
        &KxConvergenceTester::fAffFOM, &KxConvergenceTester::fSlope})
    this->*f = o.*f;
  fLargestScoreEvent = o.fLargestScoreEvent;
  fHistPoints = o.fHistPoints;
  fGridEvents = std::move(o.fGridEvents);
  const std::array<std::vector<double>*, 10> mine = HistoryColumns();
  const std::array<std::vector<double>*, 10> theirs = o.HistoryColumns();
  for (std::size_t c = 0; c < mine.size(); ++c) *mine[c] = std::move(*theirs[c]);
  fTopScores = std::move(o.fTopScores);
  fTailX = std::move(o.fTailX);
  fTailDensity = std::move(o.fTailDensity);
  fTailBins = o.fTailBins;
  // The minimiser points at its tester: it stays behind and is released.
  fMinimizer.reset();
  fChecksPassed = o.fChecksPassed;
  fChecksTotal = o.fChecksTotal;
  fStatsCurrent = o.fStatsCurrent;
  // Comes last because it overwrites the counts and figures that were copied above.
  o.BecomeMovedFrom();
}

void KxConvergenceTester::BecomeMovedFrom() noexcept {
  // Moved-from containers are cleared (a no-op for the standard ones) and
  // released; the empty top list marks the state Revive restores.
  fScoresByEvent = ScoreTable();
  fEventCount = 0;
  fScoreSum = 0.0;
  // GetClock reports a missing clock as EventCount, so a moved-from tester counts events and
  // AddScore stores no times for it.
  fClock.reset();
  std::vector<double>().swap(fCpuTimes);
  fTimeOffset = 0.0;
  for (double* f : {&fMean, &fVariance, &fSD, &fRelError, &fEfficiency, &fR2Eff, &fR2Int, &fShift,
                    &fVOV, &fFOM, &fLargestScore, &fAffMean, &fAffVariance, &fAffSD, &fAffRelError,
                    &fAffShift, &fAffVOV, &fAffFOM, &fSlope})
    *f = 0.0;
  fLargestScoreEvent = 0;
  fHistPoints = 16;
  std::vector<int>().swap(fGridEvents);
  for (std::vector<double>* h : HistoryColumns()) std::vector<double>().swap(*h);
  for (std::vector<double>* v : {&fTopScores, &fTailX, &fTailDensity})
    std::vector<double>().swap(*v);
  fTailBins = 10;
  fMinimizer.reset();
  fChecksPassed = 0;
  fChecksTotal = 8;
  fStatsCurrent = true;
}

void KxConvergenceTester::Revive() const {
  // A tester in use keeps at least one entry in this list, either the placeholder or a score, so
  // an empty list can serve as the mark of a moved-from tester.
  if (!fTopScores.empty()) return;
  // The extra place is for InsertTopScore, which inserts first and drops the surplus entry
  // afterwards.
  fTopScores.reserve(fMaxTopScores + 1);
  fTopScores.push_back(0.0);
  ClearFigures();
}

std::optional<KxTesterClock> KxConvergenceTester::GetClock() const {
  if (!fClock) return KxTesterClock::EventCount;
  // A caller's function has no enum value. Merge compares these results, so two testers with
  // callers' clocks count as having the same clock.
  if (fClock->IsCaller()) return std::nullopt;
  return fClock->IsThread() ? KxTesterClock::ThreadCpu : KxTesterClock::ProcessCpu;
}

// fSlope is left out on purpose: Unpack stores the slope it has read and then calls this.
void KxConvergenceTester::ClearFigures() const {
  for (double* f : {&fMean, &fVariance, &fSD, &fRelError, &fEfficiency, &fR2Eff, &fR2Int, &fShift,
                    &fVOV, &fFOM, &fLargestScore, &fAffMean, &fAffVariance, &fAffSD, &fAffRelError,
                    &fAffShift, &fAffVOV, &fAffFOM})
    *f = 0.0;
  fLargestScoreEvent = 0;
  fChecksPassed = 0;
  // Gives the grid and the columns their fHistPoints entries. GridOfHistory and StatHistory write
  // by index and rely on this size.
  fGridEvents.assign(std::size_t(fHistPoints), 0);
  for (std::vector<double>* h : HistoryColumns()) h->assign(std::size_t(fHistPoints), 0.0);
  fTailX.clear();
  fTailDensity.clear();
  fMinimizer.reset();
}

KxConvergenceTester::~KxConvergenceTester() = default;

void KxConvergenceTester::AddScore(double x) {
  // fTimeOffset holds the time taken over from merged or unpacked testers, so the stored times run
  // on from the last entry.
  if (fClock) fCpuTimes.push_back(fTimeOffset + fClock->Elapsed("KxConvergenceTester::AddScore"));
  // A zero is not stored, just counted; the statistics recover the zeros as the event count less
  // the table size. The event index is the count before the increment, so the first event is 0.
  if (x != 0.0) RecordScore(fEventCount, x);  // NaN is recorded too
  fEventCount += 1;
  fStatsCurrent = false;
}

// Shared by AddScore and Merge. Events must arrive in rising order, because StatHistory walks the
// table against a rising grid and Unpack refuses a table out of order.
void KxConvergenceTester::RecordScore(std::int32_t event, double x) {
  Revive();  // a moved-from tester's first score
  fScoresByEvent.push_back(event, x);
  // Only a score above the last entry enters; NaN never does.
  if (x > fTopScores.back()) InsertTopScore(x);
  fScoreSum += x;
}

// The order must match the Column enum of the core, whose checks pick columns by index. Moves,
// clearing and the history report use the same list.
std::array<std::vector<double>*, 10> KxConvergenceTester::HistoryColumns() const {
  return {&fHistMean, &fHistVar,   &fHistSD,         &fHistR,     &fHistVOV,
          &fHistFOM,  &fHistShift, &fHistEfficiency, &fHistR2Eff, &fHistR2Int};
}

void KxConvergenceTester::InsertTopScore(double x) const {
  // First entry smaller than x, i.e. after all entries equal to it.
  const auto at = std::upper_bound(fTopScores.begin(), fTopScores.end(), x, std::greater<double>());
  fTopScores.insert(at, x);
  if (fTopScores.size() > fMaxTopScores) fTopScores.pop_back();
}

void KxConvergenceTester::ScoreTable::AddBlock() {
  // Both arrays reserve the full block at once, so filling it up to kBlock entries does not
  // reallocate them.
  fBlocks.emplace_back();
  fBlocks.back().fEvent.reserve(kBlock);
  fBlocks.back().fScore.reserve(kBlock);
}

void KxConvergenceTester::calStat() {
  // Recomputes even when the figures are current, unlike UpdateStatistics.
  Refresh();
}

void KxConvergenceTester::Refresh() const {
  Revive();
  // The order matters: the affected FOM needs fRelError from the run figures, and the history
  // needs the grid of the current event count.
  ComputeRunFigures();
  ComputeAffectedFigures();
  FitTail();
  GridOfHistory();
  StatHistory();
  // Set after the last step, so an exception on the way leaves the figures marked stale.
  fStatsCurrent = true;
}

// Takes the mean from the running sum and then passes once over the table for the powers of the
// deviations. With no events the mean is 0 / 0, and the NaN spreads to the figures built on it.
void KxConvergenceTester::ComputeRunFigures() const {
  const double n = double(fEventCount);
  const double k = double(fScoresByEvent.size());
  const double z = n - k;
  // Deviations over the non-zero scores, then the zero scores, each of which
  // deviates by -m.
  kxcore::Sums run;
  run.n = n;
  run.nonZero = k;
  run.sum = fScoreSum;
  run.mean = fScoreSum / n;
  run.time = TimeAt(std::size_t(fEventCount));
  const double m = run.mean;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - m;
    const double d3 = d * (d * d);
    run.sumSq += x * x;
    run.d2 += d * d;
    run.d3 += d3;
    run.d4 += d * d3;
  });
  // For the scores 1, 0, 0, 0 the loop leaves d2 = 0.5625, and the three zeros add 3 * 0.0625 =
  // 0.1875, together 0.75. The third power of -m is negative, hence the subtraction for d3.
  run.d2 += z * m * m;
  run.d3 -= z * m * m * m;
  run.d4 += m * (z * m * m * m);
  const kxcore::Figures f = kxcore::FiguresOf(run);
  fEfficiency = f.efficiency;
  fMean = f.mean;
  fVOV = f.vov;
  fVariance = f.variance;
  fSD = f.sd;
  fRelError = f.relError;
  fR2Eff = f.r2Eff;
  fR2Int = f.r2Int;
  fShift = f.shift;
  fFOM = f.fom;
}

void KxConvergenceTester::ComputeAffectedFigures() const {
  // Largest score: strict comparison, so the earliest of equal scores wins.
  fLargestScore = 0.0;
  fLargestScoreEvent = 0;
  double t = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    if (x > fLargestScore) {
      fLargestScore = x;
      fLargestScoreEvent = e;
      // The time this one event took, added to the run's time for the affected FOM.
      t = TimeAt(std::size_t(e) + 1) - TimeAt(std::size_t(e));
    }
  });
  const double L = fLargestScore;
  const double n = double(fEventCount);
  const double k = double(fScoresByEvent.size());
  const double z = n - k;

  // Figures with one more event of score L.
  kxcore::Sums aff;
  // The extra event shifts the mean, so the deviations are summed afresh. Example: 1, 0, 0, 0
  // becomes five events with mean 0.4 and d2 = 0.36 + 0.36 + 3 * 0.16 = 1.2, and the variance
  // rises from 0.25 to 0.3.
  aff.n = n + 1.0;
  aff.nonZero = k + 1.0;
  aff.sum = fScoreSum + L;
  aff.mean = (fScoreSum + L) / aff.n;
  const double ma = aff.mean;
  fScoresByEvent.ForEach([&](std::int32_t, double x) {
    const double d = x - ma;
    const double d3 = d * (d * d);
    aff.d2 += d * d;
    aff.d3 += d3;
    aff.d4 += d * d3;
  });
  const double dL = L - ma;
  const double dL3 = dL * (dL * dL);
  aff.d2 = aff.d2 + dL * dL + z * ma * ma;
  aff.d3 = aff.d3 + dL3 - z * ma * ma * ma;
  aff.d4 = aff.d4 + dL * dL3 + z * ma * ma * ma * ma;
  const double T = TimeAt(std::size_t(fEventCount));
  // Since the run's own r is passed, the affected FOM differs from the run's just through the
  // time: their ratio is T / (T + t), for instance 0.99 for T = 10 and t = 0.1.
  const kxcore::Figures a = kxcore::AffectedFiguresOf(aff, fRelError, t + T);
  fAffMean = a.mean;
  fAffVOV = a.vov;
  fAffVariance = a.variance;
  fAffSD = a.sd;
  fAffRelError = a.relError;
  fAffShift = a.shift;
  fAffFOM = a.fom;
}

void KxConvergenceTester::FitTail() const {
  const std::size_t nonZero = fScoresByEvent.size();
  // Below this count the slope is not touched and keeps its earlier value, which may come from
  // Unpack. The limit also means that at least 25 scores are kept below, so the cut cannot empty
  // the list.
  if (nonZero < 500) {
    KxcoutLine("Number of non zero history too small to calculate SLOPE");
    return;
  }
  // Keeps the top 5 percent: 1000 non-zero scores leave 50 entries. The list can already be
  // shorter, because it is capped and negative scores do not enter. The cut list is what Pack
  // writes, and TopScoresFitTable accepts it.
  const std::size_t keep = std::size_t(0.05 * double(nonZero));
  if (fTopScores.size() > keep) fTopScores.resize(keep);
  FitSlope(fTopScores);
}

void KxConvergenceTester::calc_slope_fit(std::vector<double> L) {
  FitSlope(L);
}

void KxConvergenceTester::FitSlope(const std::vector<double>& L) const {
  std::size_t m = 0;
  switch (kxcore::ClassifyTail(L, &m)) {
    case kxcore::Tail::kNone:
      fSlope = 0.0;
      return;
    case kxcore::Tail::kFlat:
      fSlope = 10.0;
      return;
    case kxcore::Tail::kFit:
      break;
  }
  // The histogram must be filled before the search starts, since slope_fitting_function reads
  // fTailX and fTailDensity at the trial points.
  kxcore::TailHistogram(L, m, double(fEventCount), fTailBins, fTailX, fTailDensity);
  fMinimizer.reset();
  // The minimiser only reads the tail arrays through slope_fitting_function.
  fMinimizer = std::make_unique<KxSimplexDownhill<KxConvergenceTester>>(
      const_cast<KxConvergenceTester*>(this), 2);
  // Entry 0 of the minimum is the scale and entry 1 the shape, in the order slope_fitting_function
  // hands them on.
  fSlope = kxcore::SlopeOfShape(fMinimizer->GetMinimumPoint()[1]);
}

double KxConvergenceTester::slope_fitting_function(std::vector<double> q) {
  return kxcore::ParetoObjective(q[0], q[1], fTailX, fTailDensity);
}

void KxConvergenceTester::calc_grid_point_of_history() {
  Revive();
  GridOfHistory();
}

void KxConvergenceTester::GridOfHistory() const {
  const int P = fHistPoints;
  // A negative number of points would become a huge size in the conversion below.
  if (P <= 0) return;
  std::vector<std::int64_t> grid(static_cast<std::size_t>(P));
  kxcore::HistoryGrid(double(fEventCount), P, grid.data());
  // The narrowing is harmless: a grid event lies below fEventCount, which is itself 32 bits wide,
  // or is 0 for an empty tester.
  for (std::size_t i = 0; i < grid.size(); ++i) fGridEvents[i] = int(grid[i]);
}

void KxConvergenceTester::calc_stat_history() {
  Revive();
  StatHistory();
}

// Works in two stages. One pass finds how many scores belong to each point and their sum; then
// each point reads its scores again, because the deviations are taken from that point's own mean.
// The cost grows with the number of points times the number of scores.
void KxConvergenceTester::StatHistory() const {
  const std::size_t P = std::size_t(std::max(fHistPoints, 0));
  // Number and running sum of the non-zero scores up to each grid event (the
  // grid does not decrease).
  std::vector<std::size_t> count(P, 0);
  std::vector<double> sum(P, 0.0);
  std::size_t point = 0;
  std::size_t nz = 0;
  double s = 0.0;
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    // The comparison is strict, so a score at the grid event itself still belongs to that point.
    // Example: with grid events 6 and 12 and scores at 3, 6 and 7, event 7 closes the first point
    // with a count of 2. One score can close several points.
    for (; point < P && e > fGridEvents[point]; ++point) {
      count[point] = nz;
      sum[point] = s;
    }
    nz += 1;
    s += x;
  });
  // Points at or after the last score receive the complete count and sum.
  for (; point < P; ++point) {
    count[point] = nz;
    sum[point] = s;
  }

  for (std::size_t i = 0; i < P; ++i) {
    const int g = fGridEvents[i];
    kxcore::Sums h;
    h.n = double(g) + 1.0;  // the first g + 1 events
    h.nonZero = double(count[i]);
    const double mean = sum[i] / h.n;
    h.mean = mean;
    h.sum = h.n * mean;
    h.time = TimeAt(std::size_t(g));  // after g events
    fScoresByEvent.ForEachOfFirst(count[i], [&](std::int32_t, double x) {
      const double d = x - mean;
      const double d3 = (d * d) * d;
      h.sumSq += x * x;
      h.d2 += d * d;
      h.d3 += d3;
      h.d4 += d * d3;
    });
    // The zeros among these events are added by formula, as in ComputeRunFigures.
    const double z = h.n - h.nonZero;
    const double mean2 = mean * mean;
    h.d2 += z * mean2;
    h.d4 += z * (mean2 * mean2);
    h.d3 -= z * (mean2 * mean);

    const kxcore::Figures f = kxcore::FiguresOf(h);
    fHistMean[i] = f.mean;
    fHistVar[i] = f.variance;
    fHistSD[i] = f.sd;
    fHistR[i] = f.relError;
    fHistVOV[i] = f.vov;
    fHistFOM[i] = f.fom;
    fHistShift[i] = f.shift;
    fHistEfficiency[i] = f.efficiency;
    fHistR2Eff[i] = f.r2Eff;
    fHistR2Int[i] = f.r2Int;
  }
}

double KxConvergenceTester::calc_Pearson_r(int n, std::vector<double> x, std::vector<double> y) {
  return kxcore::PearsonR(n, x.data(), y.data());
}

// A pass also raises fChecksPassed, so repeated calls add up until one of the checking methods
// sets the count again. Vectors with fewer than two entries pass.
bool KxConvergenceTester::is_monotonically_decrease(std::vector<double> v) {
  if (!kxcore::NonIncreasing(v.size(), v.data())) return false;
  fChecksPassed += 1;
  return true;
}

// Judges the history as it stands, without a refresh, and sets the pass count from the first seven
// checks, leaving out the slope.
void KxConvergenceTester::check_stat_history(std::ostream& out) {
  const kxcore::Checks c = EvaluateChecks();
  for (int i = 0; i < 7; ++i) kxcore::PrintCheck(out, i, c[std::size_t(i)]);
  fChecksPassed = kxcore::CountPassed(c, 7);
}

static_assert(std::tuple_size<kxcore::Checks>::value == 10, "the header's count of checks");

// Reads the cached figures without refreshing them; callers that need current ones run
// UpdateStatistics first. The local grid lives until the view has been evaluated.
kxcore::Checks KxConvergenceTester::EvaluateChecks() const {
  Revive();
  std::vector<std::int64_t> grid;
  return kxcore::EvaluateChecks(ViewOf(fGridEvents, HistoryColumns(), grid), fSlope, fVOV);
}

void KxConvergenceTester::UpdateStatistics() const {
  if (!fStatsCurrent) Refresh();
}

void KxConvergenceTester::RunChecks(std::ostream& out) const {
  const kxcore::Checks c = EvaluateChecks();
  for (int i = 0; i < kxcore::kReportChecks; ++i) kxcore::PrintCheck(out, i, c[std::size_t(i)]);
  fChecksPassed = kxcore::CountPassed(c, kxcore::kReportChecks);
}

void KxConvergenceTester::ShowResult(std::ostream& out) const {
  UpdateStatistics();
  const kxcore::Checks c = EvaluateChecks();
  // Fields that the report does not print, such as r2Eff or the affected SD, keep their default of
  // 0.
  kxcore::Figures run;
  run.efficiency = fEfficiency;
  run.mean = fMean;
  run.variance = fVariance;
  run.sd = fSD;
  run.relError = fRelError;
  run.shift = fShift;
  run.vov = fVOV;
  run.fom = fFOM;
  kxcore::Figures aff;
  aff.mean = fAffMean;
  aff.variance = fAffVariance;
  aff.relError = fAffRelError;
  aff.shift = fAffShift;
  aff.fom = fAffFOM;
  kxcore::ResultView r;
  r.run = &run;
  r.largestScore = fLargestScore;
  r.largestScoreEvent = fLargestScoreEvent;
  r.affected = &aff;
  r.checks = &c;
  r.total = fChecksTotal;
  fChecksPassed = kxcore::PrintResult(out, r);
}

// Prints the history as last computed and does not refresh it; a tester not yet computed shows the
// zeros set by ClearFigures.
void KxConvergenceTester::ShowHistory(std::ostream& out) const {
  Revive();
  std::vector<std::int64_t> grid;
  kxcore::PrintHistory(out, ViewOf(fGridEvents, HistoryColumns(), grid));
}

int KxConvergenceTester::GetCheckCount() const {
  return kxcore::kChecks;
}

KxConvergenceCheck KxConvergenceTester::GetCheck(int i) const {
  // Tested before the update, so a bad index costs no recalculation.
  if (i < 0 || i >= kxcore::kChecks) return kxcore::OutOfRangeCheck();
  UpdateStatistics();
  const kxcore::Checks c = EvaluateChecks();
  // The pass count covers the eight report checks whichever check is asked for.
  fChecksPassed = kxcore::CountPassed(c, kxcore::kReportChecks);
  return c[std::size_t(i)];
}

double KxConvergenceTester::GetEfficiency() const {
  return Updated(fEfficiency);
}
double KxConvergenceTester::GetMean() const {
  return Updated(fMean);
}
double KxConvergenceTester::GetVariance() const {
  return Updated(fVariance);
}
double KxConvergenceTester::GetSD() const {
  return Updated(fSD);
}
double KxConvergenceTester::GetR() const {
  return Updated(fRelError);
}
double KxConvergenceTester::GetShift() const {
  return Updated(fShift);
}
double KxConvergenceTester::GetVOV() const {
  return Updated(fVOV);
}
double KxConvergenceTester::GetFOM() const {
  return Updated(fFOM);
}
double KxConvergenceTester::GetLargestScore() const {
  return Updated(fLargestScore);
}
int KxConvergenceTester::GetLargestScoreEvent() const {
  // 0 can mean the first event or that no score was positive; GetLargestScore tells the two apart.
  return Updated(fLargestScoreEvent);
}
double KxConvergenceTester::GetAffectedMean() const {
  return Updated(fAffMean);
}
double KxConvergenceTester::GetAffectedVariance() const {
  return Updated(fAffVariance);
}
double KxConvergenceTester::GetAffectedR() const {
  return Updated(fAffRelError);
}
double KxConvergenceTester::GetAffectedShift() const {
  return Updated(fAffShift);
}
double KxConvergenceTester::GetAffectedFOM() const {
  return Updated(fAffFOM);
}
double KxConvergenceTester::GetSlope() const {
  return Updated(fSlope);
}

int KxConvergenceTester::GetChecksPassed() const {
  UpdateStatistics();
  std::ostream sink(nullptr);  // no buffer: every write is dropped
  RunChecks(sink);
  return fChecksPassed;
}

namespace {
constexpr char kMagic[5] = "KXCT";
constexpr std::uint32_t kVersion = 2;
// Magic, version, n, k, t (32 bits each) and the slope; version 2 has the
// clock after the version and closes with the checksum.
constexpr std::size_t kHeaderSizeV1 = 5 * 4 + 8;
// 28 bytes and 4 for the clock code make 32.
constexpr std::size_t kHeaderSize = kHeaderSizeV1 + 4;
// Event indices are stored as signed 32-bit numbers, which bounds the count.
constexpr std::uint32_t kMaxEvents = std::uint32_t(std::numeric_limits<std::int32_t>::max());
// Clock codes of the packed form.
using kxclock::kCallerCode;
using kxclock::kEventCountCode;
using kxclock::kProcessCpuCode;

using kxpacked::Refuse;
}  // namespace

void KxConvergenceTester::Merge(const KxConvergenceTester& other) {
  const char* origin = "KxConvergenceTester::Merge";
  // The refusals come before the first change, so a refused merge leaves this tester as it was.
  if (&other == this) {
    Refuse(origin, "Cannot merge a tester into itself !");
    return;
  }
  // Written as a subtraction because the sum of the two counts could itself overflow.
  if (other.fEventCount > std::numeric_limits<int>::max() - fEventCount) {
    Refuse(origin, "Event count overflow !");
    return;
  }
  if (GetClock() != other.GetClock()) {
    Refuse(origin, "Cannot merge testers of different clocks !");
    return;
  }
  // Other's times run from its own origin; ours continue from our last one.
  // Event counts need no times.
  if (fClock) {
    // Example: own times 0, 1, 3 and the other's 0, 2, 5 give 0, 1, 3, 5, 8. The loop starts at 1
    // to skip the other's leading 0, and the offset grows by 5 so that later scores here follow
    // on.
    const double T = fCpuTimes.back();
    fCpuTimes.reserve(fCpuTimes.size() + std::size_t(other.fEventCount));
    for (std::size_t i = 1; i < other.fCpuTimes.size(); ++i)
      fCpuTimes.push_back(T + other.fCpuTimes[i]);
    fTimeOffset += other.fCpuTimes.back();
  }

  // Other's table holds every non-zero score, also those its own list dropped.
  const std::int32_t base = fEventCount;
  other.fScoresByEvent.ForEach([&](std::int32_t e, double x) { RecordScore(base + e, x); });
  fEventCount += other.fEventCount;
  if (other.fEventCount > 0) fStatsCurrent = false;
}

std::vector<unsigned char> KxConvergenceTester::Pack() const {
  // Guarantees at least one top entry, which ReadLayout demands.
  Revive();
  const std::size_t n = std::size_t(fEventCount);
  const std::size_t k = fScoresByEvent.size();
  const std::size_t t = fTopScores.size();
  const std::size_t times = fClock ? n : 0;
  // A score takes 12 bytes, 4 for its event and 8 for its value. With a clock, 100 events, 10
  // scores and 11 top entries need 32 + 800 + 120 + 88 = 1040 bytes and the checksum.
  kxpacked::Writer out(kHeaderSize + 8 * times + 12 * k + 8 * t + kxpacked::kChecksumSize);
  out.Magic(kMagic);
  out.U32(kVersion);
  const std::optional<KxTesterClock> clock = GetClock();
  out.U32(kxclock::PackedCode(clock));
  out.U32(std::uint32_t(n));
  out.U32(std::uint32_t(k));
  out.U32(std::uint32_t(t));
  out.F64(fSlope);
  // The leading 0 is not written; Unpack puts it back.
  for (std::size_t i = 1; i <= times; ++i) out.F64(fCpuTimes[i]);
  fScoresByEvent.ForEach([&](std::int32_t e, double x) {
    out.I32(e);
    out.F64(x);
  });
  for (double x : fTopScores) out.F64(x);
  out.Checksum();
  return out.Take();
}

namespace {

// What the fixed part of a packed tester says: the layout and the clock.
struct PackedLayout {
  std::uint32_t clock = kProcessCpuCode;  // the only clock of version 1
  std::uint32_t n = 0;
  std::uint32_t k = 0;
  std::uint32_t t = 0;
  bool timed = true;
};

// Reads magic, version, clock and counts, and checks the size against the
// counts and then the checksum: nothing is allocated before the size is
// known to hold every entry. Reports and returns false on a bad buffer.
bool ReadLayout(kxpacked::Reader& in, const unsigned char* data, std::size_t size,
                std::size_t maxTop, PackedLayout& l) {
  const char* origin = "KxConvergenceTester::Unpack";
  if (data == nullptr || size < kHeaderSizeV1) return Refuse(origin, "Bad buffer size !");
  if (!in.Magic(kMagic)) return Refuse(origin, "Bad magic number !");
  const std::uint32_t version = in.U32();
  if (version != 1 && version != kVersion) return Refuse(origin, "Unsupported version !");
  std::size_t header = kHeaderSizeV1;
  std::size_t trailer = 0;
  if (version == kVersion) {
    // The first size test covered the shorter version 1 header, so the longer one is tested before
    // its clock code is read.
    if (size < kHeaderSize + kxpacked::kChecksumSize) return Refuse(origin, "Bad buffer size !");
    l.clock = in.U32();
    header = kHeaderSize;
    trailer = kxpacked::kChecksumSize;
  }
  l.n = in.U32();
  l.k = in.U32();
  l.t = in.U32();
  // These bounds come before the size sum, whose arithmetic relies on them.
  if (l.n > kMaxEvents || l.k > l.n || l.t < 1 || l.t > maxTop)
    return Refuse(origin, "Bad counts !");
  // An unknown clock code counts as timed here and is refused after the checksum.
  l.timed = l.clock != kEventCountCode;
  // No overflow: n, k < 2^31 and t <= 201.
  if (size != header + (l.timed ? 8 * std::uint64_t(l.n) : 0) + 12 * std::uint64_t(l.k) +
                  8 * std::uint64_t(l.t) + trailer)
    return Refuse(origin, "Bad buffer size !");
  // The layout fits the counts; now every byte must be as written.
  if (trailer > 0 && !kxpacked::ChecksumMatches(data, size))
    return Refuse(origin, "Bad checksum !");
  if (l.clock > kCallerCode) return Refuse(origin, "Bad clock !");
  return true;
}

// A slope a tester can hold: 0 before a fit, 1 + 1/k within [1, 10] after
// one (10 for a flat or light tail), or NaN from a fit that met NaN heights.
bool PossibleSlope(double slope) {
  return slope == 0.0 || (slope >= 1.0 && slope <= 10.0) || std::isnan(slope);
}

// Reads t top scores: non-increasing, never NaN, positive but for a last 0.
bool ReadTopScores(kxpacked::Reader& in, std::uint32_t t, std::vector<double>& top) {
  top.reserve(t + 1);
  for (std::uint32_t i = 0; i < t; ++i) {
    const double x = in.F64();
    const bool lastEntry = i + 1 == t;
    const bool ordered = top.empty() || x <= top.back();  // false for NaN
    // Example: 9, 5, 5, 0 is accepted, while 9, 0, 0 is refused because its first 0 is not the
    // last entry.
    if (!ordered || !(x > 0.0 || (lastEntry && x == 0.0))) return false;
    top.push_back(x);
  }
  return true;
}

}  // namespace

bool KxConvergenceTester::ReadScoreTable(kxpacked::Reader& in, std::uint32_t n, std::uint32_t k,
                                         ScoreTable& table, double& sum) {
  // Starting at -1 admits event 0 and refuses negative events, so the unsigned comparison below
  // sees no negative number.
  std::int64_t last = -1;
  for (std::uint32_t i = 0; i < k; ++i) {
    const std::int32_t e = in.I32();
    const double x = in.F64();
    if (e <= last || std::uint32_t(e) >= n || x == 0.0) return false;
    last = e;
    table.push_back(e, x);
    sum += x;  // in event order, as AddScore adds
  }
  return true;
}

bool KxConvergenceTester::TopScoresFitTable(const std::vector<double>& top,
                                            const ScoreTable& table) {
  // The list holds, with its last entry b, exactly the table's scores above
  // b and at most as many entries equal to b as the table has: a score
  // enters only above the last entry, which never falls, and the list
  // drops only its last entries. A trailing 0 (the placeholder) means no
  // positive score was ever dropped.
  const double b = top.back();
  // Example: for the scores 9, 5, 5, 3 the list 9, 5 fits, with one score above 5 and one of the
  // two fives. The list 9, 3 does not, since the table has three scores above 3.
  std::size_t listAbove = 0;
  std::size_t listAtB = 0;
  for (double x : top) (x > b ? listAbove : listAtB) += 1;
  if (b == 0.0) listAtB = 0;  // the placeholder is no score
  std::vector<double> above;
  above.reserve(listAbove);
  std::size_t tableAtB = 0;
  bool fits = true;
  table.ForEach([&](std::int32_t, double x) {
    if (x > b) {
      // Stops collecting at the size of the list, so a large table cannot make this copy grow
      // beyond it.
      if (above.size() == listAbove) fits = false;  // more than the list holds
      if (fits) above.push_back(x);
    } else if (x == b) {
      ++tableAtB;
    }
  });
  if (!fits || above.size() != listAbove || tableAtB < listAtB) return false;
  // The table is in event order and the list in falling order, so the copy is sorted before the
  // two are compared.
  std::sort(above.begin(), above.end(), std::greater<double>());
  return std::equal(above.begin(), above.end(), top.begin());
}

// Reads and checks everything into local variables first; a refusal on the way leaves the tester
// unchanged.
bool KxConvergenceTester::Unpack(const unsigned char* data, std::size_t size) {
  const char* origin = "KxConvergenceTester::Unpack";
  kxpacked::Reader in(data, data == nullptr ? 0 : size);
  PackedLayout l;
  if (!ReadLayout(in, data, size, fMaxTopScores, l)) return false;
  // A caller's function cannot be packed, so the receiving tester has to bring its own.
  if (l.clock == kCallerCode && !(fClock && fClock->IsCaller()))
    return Refuse(origin, "Needs a tester with a caller's clock !");
  const double slope = in.F64();
  if (!PossibleSlope(slope)) return Refuse(origin, "Bad slope !");

  // The size is known to hold every entry: the allocations are bounded by it.
  std::vector<double> times;
  if (l.timed) {
    times.reserve(std::size_t(l.n) + 1);
    times.push_back(0.0);
    for (std::uint32_t i = 0; i < l.n; ++i) times.push_back(in.F64());
  }
  ScoreTable table;
  double sum = 0.0;
  if (!ReadScoreTable(in, l.n, l.k, table, sum)) return Refuse(origin, "Bad score table !");
  std::vector<double> top;
  if (!ReadTopScores(in, l.t, top) || !TopScoresFitTable(top, table))
    return Refuse(origin, "Bad top scores !");

  // Comes before the lines below that use fClock, since it may replace or remove the clock.
  TakeClock(l.clock);
  fEventCount = std::int32_t(l.n);
  fScoreSum = sum;
  fScoresByEvent = std::move(table);
  fCpuTimes = std::move(times);
  fTopScores = std::move(top);
  fSlope = slope;
  ClearFigures();
  if (fClock) fClock->Start();
  // Later scores continue from the last unpacked time: after 8.0, an elapsed 0.5 is stored as 8.5.
  fTimeOffset = fClock ? fCpuTimes.back() : 0.0;
  // Without events the cleared figures count as current, as in a new tester, so a refresh does not
  // turn them into NaN.
  fStatsCurrent = l.n == 0;
  return true;
}

void KxConvergenceTester::TakeClock(std::uint32_t code) {
  // A caller's clock stays this tester's own; another clock is kept if it is
  // already this tester's, otherwise made anew.
  if (code == kCallerCode) return;
  if (code == kEventCountCode) {
    fClock.reset();
    return;
  }
  const KxTesterClock wanted = kxclock::ClockOfCode(code);
  // GetClock gives no value for a caller's clock, which differs from any wanted one, so that clock
  // is replaced too.
  if (GetClock() != wanted) fClock = std::make_unique<KxTesterClockSource>(wanted);
}
