// The clock reader of a convergence tester: the time, in seconds, since the
// reader was started, taken from the process's CPU time through the host's
// KxTimer, from the calling thread's CPU time, or from a caller's callable.
// The thread clock follows the thread that reads: a tester made on one thread
// and fed on another counts the feeding thread's time from its first score.
// EventCount needs no reader: a tester on it counts its events instead.
// ProcessCpu counts every thread's work: the first reading from a thread other
// than the first reading one reports once, under the tester's origin.
//
// Private to the library: not installed.
#ifndef KxTesterClockSource_hh
#define KxTesterClockSource_hh

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "KxConvergenceCheck.hh"
#include "KxException.hh"
#include "KxTimer.hh"

// The codes of the clocks in the packed forms of the testers and the tally
// array, shared so that the forms agree.
namespace kxclock {

constexpr std::uint32_t kProcessCpuCode = 0;
constexpr std::uint32_t kThreadCpuCode = 1;
constexpr std::uint32_t kEventCountCode = 2;
constexpr std::uint32_t kCallerCode = 3;  // a caller's callable

/// The code of a clock, no clock standing for a caller's; a value outside the
/// enumeration counts as ProcessCpu.
inline std::uint32_t PackedCode(const std::optional<KxTesterClock>& c) {
  if (!c) return kCallerCode;
  if (*c == KxTesterClock::ThreadCpu) return kThreadCpuCode;
  if (*c == KxTesterClock::EventCount) return kEventCountCode;
  return kProcessCpuCode;
}

/// The clock of a code other than kCallerCode: ThreadCpu and EventCount for
/// theirs, ProcessCpu for any other.
inline KxTesterClock ClockOfCode(std::uint32_t code) {
  if (code == kThreadCpuCode) return KxTesterClock::ThreadCpu;
  if (code == kEventCountCode) return KxTesterClock::EventCount;
  return KxTesterClock::ProcessCpu;
}

}  // namespace kxclock

class KxTesterClockSource {
 public:
  /// A reader of ProcessCpu or ThreadCpu (not EventCount), started.
  explicit KxTesterClockSource(KxTesterClock clock) : fThread(clock == KxTesterClock::ThreadCpu) {
    Start();
  }
  /// A reader of the caller's clock (seconds, any origin), started.
  explicit KxTesterClockSource(std::function<double()> clock)
      : fThread(false), fCaller(std::move(clock)) {
    Start();
  }

  bool IsCaller() const { return static_cast<bool>(fCaller); }
  bool IsThread() const { return fThread; }

  /// Takes the origin reading: the timer's Start() for ProcessCpu.
  void Start() {
    if (fCaller) {
      fOrigin = fCaller();
    } else if (fThread) {
      fOrigin = ThreadSeconds();
      fOwner = std::this_thread::get_id();
      fBase = 0.0;
      fLast = 0.0;
    } else {
      fTimer.Start();
    }
  }

  /// Seconds since Start(). ProcessCpu: one timer Stop() and its system and
  /// user readings, summed as user + system; read from a second thread, it
  /// reports once with the given origin (the tester's AddScore).
  double Elapsed(const char* origin) {
    if (fCaller) return fCaller() - fOrigin;
    if (fThread) return ThreadElapsed();
    const std::thread::id self = std::this_thread::get_id();
    if (self != fOwner) NoteFeeder(self, origin);
    fTimer.Stop();
    const double system = fTimer.GetSystemElapsed();
    const double user = fTimer.GetUserElapsed();
    return user + system;
  }

  /// CPU time, user + system, of the calling thread in seconds (0 if it
  /// cannot be read). getrusage(RUSAGE_THREAD), microsecond resolution, costs
  /// about 300 ns here, the thread's CPU-time clock about 540 ns; the clock is
  /// the fallback where the first is missing.
  static double ThreadSeconds() {
#ifdef RUSAGE_THREAD
    rusage ru{};
    if (getrusage(RUSAGE_THREAD, &ru) != 0) return 0.0;
    return (double(ru.ru_utime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec)) +
           (double(ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_stime.tv_usec));
#else
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0.0;
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
#endif
  }

 private:
  // ProcessCpu: the first reader becomes the feeder; another one is reported
  // the first time it reads.
  void NoteFeeder(std::thread::id self, const char* origin) {
    if (fOwner == std::thread::id()) {
      fOwner = self;
    } else if (!fSecondFeeder) {
      fSecondFeeder = true;
      KxException(origin, "InvalidCall", KxWarning,
                  "ProcessCpu tester fed from a second thread: T counts every thread !");
    }
  }

  // The CPU time of the thread that reads, since its first reading (or since
  // Start() on that thread); a reading from another thread continues from
  // the last value, counting that thread's time from then on.
  double ThreadElapsed() {
    const double now = ThreadSeconds();
    const std::thread::id self = std::this_thread::get_id();
    if (self != fOwner) {
      fOwner = self;
      fBase = fLast;
      fOrigin = now;
    }
    fLast = fBase + (now - fOrigin);
    return fLast;
  }

  bool fThread;
  std::thread::id fOwner;      // ThreadCpu: the thread read; ProcessCpu: the first feeder
  bool fSecondFeeder = false;  // ProcessCpu: a second feeder has been reported
  double fBase = 0.0;          // ThreadCpu: time counted on earlier threads
  double fLast = 0.0;          // ThreadCpu: the last reading
  std::function<double()> fCaller;
  KxTimer fTimer;  // ProcessCpu only
  double fOrigin = 0.0;
};

#endif
