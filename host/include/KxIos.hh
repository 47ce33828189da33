/// \file
/// Kxcout — the host toolkit's console stream.
///
/// The numerics write their notices (a non-positive weight, too few scores for
/// a tail fit) here, each line ended by std::endl. It writes to standard output
/// by default; a program may redirect or capture the notices by swapping its
/// buffer, e.g. `auto* old = Kxcout.rdbuf(capture.rdbuf()); ... Kxcout.rdbuf(old);`.
#ifndef KxIos_hh
#define KxIos_hh

#include <ostream>

/// The console stream; writes to standard output unless its rdbuf() is swapped.
extern std::ostream Kxcout;

#endif
