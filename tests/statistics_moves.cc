// Moves of the statistics classes (and the other classes kept beside them)
// allocate nothing and cannot throw; moved-from objects answer as new ones;
// the accessors and reports work on const objects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "KxChebyshevApproximation.hh"
#include "KxConvergenceTester.hh"
#include "KxSimpleIntegration.hh"
#include "KxSimplexDownhill.hh"
#include "KxStatDouble.hh"
#include "KxStreamingConvergenceTester.hh"
#include "KxTestSupport.hh"
#include "KxTimer.hh"

// Every allocation of this program is counted.
namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// GCC, inlining these into the test factories at -O2 (the tsan preset), takes
// the replaced operator new for the standard one and flags the free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

struct Bowl {
  double slope_fitting_function(std::vector<double> q) {
    return (q[0] - 3) * (q[0] - 3) + (q[1] + 1) * (q[1] + 1) + 1;
  }
};

template <class T>
constexpr bool kNothrowMovable =
    std::is_nothrow_move_constructible<T>::value&& std::is_nothrow_move_assignable<T>::value &&
    !std::is_copy_constructible<T>::value && !std::is_copy_assignable<T>::value;

static_assert(kNothrowMovable<KxStatDouble>, "KxStatDouble");
static_assert(kNothrowMovable<KxConvergenceTester>, "KxConvergenceTester");
static_assert(kNothrowMovable<KxStreamingConvergenceTester>, "KxStreamingConvergenceTester");
static_assert(kNothrowMovable<KxChebyshevApproximation>, "KxChebyshevApproximation");
static_assert(kNothrowMovable<KxSimpleIntegration>, "KxSimpleIntegration");
static_assert(kNothrowMovable<KxSimplexDownhill<Bowl>>, "KxSimplexDownhill");
static_assert(kNothrowMovable<KxTimer>, "KxTimer");

// Allocations made by f.
template <class F>
long AllocationsOf(F f) {
  const long before = gAllocations.load();
  f();
  return gAllocations.load() - before;
}

template <class T>
std::string Report(const T& t) {
  std::ostringstream out;
  out.precision(17);
  t.ShowResult(out);
  t.ShowHistory(out);
  return out.str();
}

template <class T>
void Feed(T& t, int n) {
  kxtest::Uniform u(7);
  for (int i = 0; i < n; ++i) {
    const double r = u();
    t.AddScore(r < 0.5 ? 0.0 : 1.0 / (r - 0.49));
  }
}

}  // namespace

// A fed, reported tester moves without an allocation; the moved-to one
// reports as before, the moved-from one as a new EventCount tester, both
// from const references, and the moved-from one takes scores again.
template <class T>
void CheckTesterMoves() {
  kxtest::CoutCapture cout;
  T t(KxTesterClock::EventCount);
  Feed(t, 20000);
  const std::string expected = Report(t);  // fits the tail
  const T fresh(KxTesterClock::EventCount);
  const std::string freshReport = Report(fresh);

  T* moved = nullptr;
  alignas(T) unsigned char place[sizeof(T)];
  EXPECT_EQ(AllocationsOf([&] { moved = new (place) T(std::move(t)); }), 0);
  EXPECT_EQ(Report(*moved), expected);
  T target(KxTesterClock::ProcessCpu);
  Feed(target, 100);
  long assigned = -1;
  {
    T victim(KxTesterClock::EventCount);
    assigned = AllocationsOf([&] { victim = std::move(*moved); });
    EXPECT_EQ(Report(victim), expected);
    target = std::move(victim);
  }
  EXPECT_EQ(assigned, 0);
  EXPECT_EQ(Report(target), expected);
  moved->~T();

  const T& movedFrom = t;
  EXPECT_EQ(movedFrom.GetClock(), KxTesterClock::EventCount);
  EXPECT_EQ(Report(movedFrom), freshReport);
  EXPECT_EQ(movedFrom.Pack(), fresh.Pack());
  Feed(t, 20000);
  EXPECT_EQ(Report(t), expected) << "the moved-from tester scores again from the start";
}

TEST(Moves, StoredTesterAllocatesNothingAndLeavesANewTester) {
  CheckTesterMoves<KxConvergenceTester>();
}

TEST(Moves, StreamingTesterAllocatesNothingAndLeavesANewTester) {
  CheckTesterMoves<KxStreamingConvergenceTester>();
}

TEST(Moves, MinimiserMovesItsResultAndTheMovedFromSearchesAfresh) {
  Bowl bowl;
  KxSimplexDownhill<Bowl> m(&bowl, 2);
  const std::vector<double> best = m.GetMinimumPoint();
  KxSimplexDownhill<Bowl>* moved = nullptr;
  alignas(KxSimplexDownhill<Bowl>) unsigned char place[sizeof(KxSimplexDownhill<Bowl>)];
  EXPECT_EQ(AllocationsOf([&] { moved = new (place) KxSimplexDownhill<Bowl>(std::move(m)); }), 0);
  EXPECT_EQ(moved->GetMinimumPoint(), best);
  EXPECT_EQ(m.GetMinimumPoint(), best) << "a fresh search of the same target";
  moved->~KxSimplexDownhill<Bowl>();
}

TEST(ConstSurface, AccessorsOnAConstTesterBringTheFiguresUpToDate) {
  kxtest::CoutCapture cout;
  KxConvergenceTester stored(KxTesterClock::EventCount);
  KxStreamingConvergenceTester streaming(KxTesterClock::EventCount);
  const KxConvergenceTester& cs = stored;
  const KxStreamingConvergenceTester& cz = streaming;
  for (double x : {0.0, 2.0, 0.0, 4.0}) {
    stored.AddScore(x);
    streaming.AddScore(x);
  }
  // Scores 0, 2, 0, 4: mean 1.5, the largest 4 at event 3, half non-zero.
  EXPECT_EQ(cs.GetMean(), 1.5);
  EXPECT_EQ(cz.GetMean(), 1.5);
  EXPECT_EQ(cs.GetLargestScore(), 4.0);
  EXPECT_EQ(cz.GetLargestScoreEvent(), 3);
  EXPECT_EQ(cs.GetEfficiency(), 0.5);
  EXPECT_EQ(cs.GetCheck(3).value, cz.GetCheck(3).value);
  stored.AddScore(6.0);
  EXPECT_EQ(cs.GetMean(), 12.0 / 5.0) << "new scores are seen by the next const call";
}
