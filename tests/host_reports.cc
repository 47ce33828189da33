// Reports collected per call and per thread by KxReportScope, and Kxcout
// notices taken by a scope.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "KxConvergenceTester.hh"
#include "KxException.hh"
#include "KxGaussLegendreQ.hh"
#include "KxIos.hh"
#include "KxStatDouble.hh"
#include "KxTestSupport.hh"

namespace {

double One(double) {
  return 1.0;
}

const char* kOddOrigin = "KxGaussLegendreQ::KxGaussLegendreQ()";

}  // namespace

TEST(ReportScope, TakesThisThreadsReportsInsteadOfTheHandler) {
  // The handler is installed before the scope opens and outlives it, so it would record any report
  // the scope failed to take.
  kxtest::ReportRecorder handler;
  {
    KxReportScope scope;
    KxGaussLegendreQ odd(&One, 5);
    // These are assertions that end the test on failure, because indexing reports()[0] below needs
    // at least one element.
    ASSERT_EQ(scope.count(), 1u);
    ASSERT_EQ(scope.reports().size(), 1u);
    const KxReport& r = scope.reports()[0];
    EXPECT_EQ(r.origin, kOddOrigin);
    EXPECT_EQ(r.code, "InvalidCall");
    EXPECT_EQ(r.description, "Invalid nLegendre argument !");
    EXPECT_EQ(r.severity, KxWarning);
  }
  EXPECT_EQ(handler.size(), 0u);
  // The scope has ended: the handler gets reports again.
  KxGaussLegendreQ odd(&One, 5);
  EXPECT_EQ(handler.count(kOddOrigin, "InvalidCall", "Invalid nLegendre argument !"), 1u);
}

TEST(ReportScope, InnermostScopeTakesAndOuterResumes) {
  kxtest::ReportRecorder handler;
  KxReportScope outer;
  KxException("a", "Error", KxWarning, "first");
  {
    // While both scopes are open, "second" and "third" go to this one alone. The outer scope ends
    // with two reports, "first" and the null one raised after this block closes.
    KxReportScope inner;
    KxException("b", "Error", KxWarning, "second");
    KxException("c", "Error", KxWarning, "third");
    EXPECT_EQ(inner.count(), 2u);
    EXPECT_EQ(inner.reports()[1].origin, "c");
  }
  KxException(nullptr, nullptr, KxWarning, nullptr);  // null texts become empty
  EXPECT_EQ(outer.count(), 2u);
  EXPECT_EQ(outer.reports()[0].description, "first");
  EXPECT_EQ(outer.reports()[1].origin, "");
  EXPECT_EQ(handler.size(), 0u);
}

TEST(ReportScope, KeepsTheFirstHundredAndCountsAFlood) {
  KxReportScope scope;
  // The descriptions run from "0" to "999". All 1000 are counted, but only the first 100 are
  // stored, so the last one kept is "99" and later reports do not displace earlier ones.
  for (int i = 0; i < 1000; ++i)
    KxException("flood", "Error", KxWarning, std::to_string(i).c_str());
  EXPECT_EQ(scope.count(), 1000u);
  ASSERT_EQ(scope.reports().size(), KxReportScope::kKept);
  EXPECT_EQ(scope.reports().front().description, "0");
  EXPECT_EQ(scope.reports().back().description, "99");
}

TEST(ReportScope, OtherThreadsAreUntouched) {
  kxtest::ReportRecorder handler;
  KxReportScope scope;
  // This thread opens no scope of its own, so its report goes to the handler although the main
  // thread has a scope open.
  std::thread other([] { KxException("other", "Error", KxWarning, "from another thread"); });
  // Joining first ensures the report has been delivered before the counts are read.
  other.join();
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(handler.count("other", "Error", "from another thread"), 1u);
}

TEST(ReportScope, NoticesAreTakenOnlyWhenAsked) {
  kxtest::ReportRecorder handler;
  {
    // A plain scope leaves notices on Kxcout.
    kxtest::CoutCapture capture;
    KxReportScope scope;
    KxStatDouble s;
    s.fill(1.0, 0.0);
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(capture.str(), "[KxStatDouble::fill] WARNING: weight<=0. 0\n");
  }
  KxReportScope outer(true);
  {
    // Notices pass through this scope to the outer one, which asked for them: 100000 from the
    // zero-weight fills plus one from the tester's slope calculation give 100001.
    KxReportScope inner;  // takes reports, not notices
    KxStatDouble s;
    for (int i = 0; i < 100000; ++i) s.fill(1.0, 0.0);
    KxConvergenceTester t(KxTesterClock::EventCount);
    t.AddScore(1.0);
    t.calStat();
    EXPECT_EQ(inner.count(), 0u);
  }
  ASSERT_EQ(outer.count(), 100001u);
  EXPECT_EQ(outer.reports()[0].origin, "Kxcout");
  EXPECT_EQ(outer.reports()[0].code, "Notice");
  // The stored text has no trailing newline, unlike the line captured from Kxcout above.
  EXPECT_EQ(outer.reports()[0].description, "[KxStatDouble::fill] WARNING: weight<=0. 0");
  EXPECT_EQ(handler.size(), 0u);
}

TEST(ReportScope, SlopeNoticeIsTakenAndOtherThreadsStillPrint) {
  KxReportScope scope(true);
  KxConvergenceTester t(KxTesterClock::EventCount);
  t.AddScore(1.0);
  EXPECT_EQ(t.GetMean(), 1.0);
  ASSERT_EQ(scope.count(), 1u);
  EXPECT_EQ(scope.reports()[0].description,
            "Number of non zero history too small to calculate SLOPE");

  // The scope covers only this thread, so the other thread's line should still reach standard
  // output, and the scope's count should stay at 1.
  testing::internal::CaptureStdout();
  std::thread other([] { KxcoutLine("from another thread"); });
  other.join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "from another thread\n");
  EXPECT_EQ(scope.count(), 1u);
}
