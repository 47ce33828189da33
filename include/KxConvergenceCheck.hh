/// \file KxConvergenceCheck.hh
/// The clock a convergence tester times its events with, and the result of
/// one of its convergence checks.
#ifndef KxConvergenceCheck_hh
#define KxConvergenceCheck_hh

/// What a convergence tester takes as the time of its events (the T of the
/// figure of merit FOM = 1 / (r^2 T)).
enum class KxTesterClock {
  /// CPU time of the whole process (user + system), read through the host's
  /// KxTimer: every thread's work counts.
  ProcessCpu,
  /// CPU time of the calling thread: a tester on this clock is meant to be
  /// fed from one thread.
  ThreadCpu,
  /// Every event counts as one unit of time: T is the number of events and
  /// the FOM is per event, so a seeded run gives the same figures every time.
  EventCount
};

/// The verdict of one convergence check. `value` is the figure the check
/// judged (a Student t of a correlation, the relative error r, a VOV, the
/// largest rise of a sequence or the slope of the score tail), `threshold`
/// the limit it was compared with, and `name` a short stable identifier: a
/// string literal with static storage, never null, safe to keep and compare.
struct KxConvergenceCheck {
  bool passed = false;     ///< the check passes
  double value = 0.0;      ///< the figure judged
  double threshold = 0.0;  ///< the limit it is compared with
  const char* name = "";   ///< stable identifier, e.g. "mean_random"
};

#endif
