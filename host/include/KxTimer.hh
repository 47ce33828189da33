/// \class KxTimer
/// KxTimer — the host toolkit's CPU timer.
///
/// Start() and Stop() each take one reading of the process's user and system
/// CPU time (getrusage, microsecond resolution) and of a monotonic real-time
/// clock; the Get*Elapsed() operations return seconds between the last Start()
/// and the last Stop(). Before the first Stop() after a Start() they return 0.
///
/// Tests may substitute the clock (KxTimer::SetClock) so that time-dependent
/// figures can be checked exactly. The substitution is process-wide and affects
/// every timer's next reading.
#ifndef KxTimer_hh
#define KxTimer_hh

/// One reading of the clocks, in seconds.
struct KxTimerReading {
  double user = 0.0;    ///< user CPU time of the process
  double system = 0.0;  ///< system CPU time of the process
  double real = 0.0;    ///< monotonic real time
};

/// A clock function: fills one reading. The default reads getrusage and
/// CLOCK_MONOTONIC; about one system call per reading.
using KxTimerClock = KxTimerReading (*)();

class KxTimer {
 public:
  KxTimer() = default;
  KxTimer(const KxTimer&) = delete;
  KxTimer& operator=(const KxTimer&) = delete;
  /// Moves copy the readings (no allocation); the moved-from timer keeps them.
  KxTimer(KxTimer&&) noexcept = default;
  /// As the move constructor.
  KxTimer& operator=(KxTimer&&) noexcept = default;

  /// Takes the start readings and marks the interval as open.
  void Start();
  /// Takes the end readings and marks the interval as complete.
  void Stop();
  /// True between a Stop() and the next Start().
  bool IsValid() const { return fValid; }

  /// User CPU seconds between the last Start() and the last Stop().
  double GetUserElapsed() const;
  /// System CPU seconds between the last Start() and the last Stop().
  double GetSystemElapsed() const;
  /// Real (wall-clock) seconds between the last Start() and the last Stop().
  double GetRealElapsed() const;

  /// Replaces the clock of every timer; a null clock restores the default.
  /// Returns the previous clock (never null). Thread-safe.
  static KxTimerClock SetClock(KxTimerClock clock);
  /// The default clock: getrusage(RUSAGE_SELF) and CLOCK_MONOTONIC.
  static KxTimerReading SystemClock();

 private:
  KxTimerReading fStart;
  KxTimerReading fEnd;
  bool fValid = false;
};

#endif
