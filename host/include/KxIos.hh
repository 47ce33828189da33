/// \file
/// Kxcout — the host toolkit's console stream.
///
/// The numerics write their notices (a non-positive weight, too few scores for
/// a tail fit) here, each line ended by std::endl. It writes to standard output
/// by default, through the buffer std::cout has at the time of writing (a
/// program that redirects std::cout's buffer redirects the notices too); a
/// program may redirect or capture the notices by swapping its
/// buffer, e.g. `auto* old = Kxcout.rdbuf(capture.rdbuf()); ... Kxcout.rdbuf(old);`.
/// That swap is process-wide. To take one thread's notices only, hold a
/// KxReportScope(true) on that thread (KxException.hh): while Kxcout keeps
/// the host's own buffer, each line written on that thread becomes a report
/// of the scope instead of output; other threads still write to standard
/// output.
///
/// Threads: one std::ostream must not be written from two threads at once (the
/// formatted output operators change its state). The numerics therefore write
/// each notice with KxcoutLine, which holds KxcoutMutex() for the whole line. A
/// program that writes to Kxcout, or swaps its buffer, while other threads may
/// write notices takes the same lock.
#ifndef KxIos_hh
#define KxIos_hh

#include <mutex>
#include <ostream>

/// The console stream; writes to standard output (or to a notice-taking
/// KxReportScope of the writing thread) unless its rdbuf() is swapped.
extern std::ostream Kxcout;

/// The lock that serialises writes to Kxcout (defined here, so that a host
/// providing its own Kxcout needs nothing more).
inline std::mutex& KxcoutMutex() {
  static std::mutex m;
  return m;
}

/// Writes the parts to Kxcout with its current formatting, then std::endl, as
/// one operation under KxcoutMutex(): lines from several threads never
/// interleave, and each goes to the buffer Kxcout has at that moment.
template <class... Parts>
void KxcoutLine(const Parts&... parts) {
  std::lock_guard<std::mutex> lock(KxcoutMutex());
  (Kxcout << ... << parts) << std::endl;
}

#endif
