/// \file
/// KxMinimum — results of the general minimisers KxNelderMead (N dimensions)
/// and KxBrentMinimum (one dimension), which share one status so that a caller
/// reads both the same way.
#ifndef KxMinimum_hh
#define KxMinimum_hh

#include <vector>

/// Outcome of one minimisation.
enum class KxMinimumStatus {
  Converged,  ///< the minimiser's tolerances were met at the returned point
  CallLimit,  ///< maxCalls was reached first; the best point so far is returned
  NotFinite,  ///< the objective never returned a finite value
  BadInput    ///< invalid start, step, interval, bounds or settings; no call made
};

/// Best point, its value, objective calls and status of an N-dimensional search.
struct KxMinimum {
  std::vector<double> x;   ///< the best point found (the start for BadInput)
  double value;            ///< the objective at x (NaN for BadInput)
  int calls;               ///< objective calls made, never above maxCalls
  KxMinimumStatus status;  ///< whether x and value can be trusted
};

/// Best abscissa, its value, objective calls and status of a 1-D search.
struct KxMinimum1D {
  double x;                ///< the best abscissa found (NaN for BadInput)
  double value;            ///< the objective at x (NaN for BadInput)
  int calls;               ///< objective calls made, never above maxCalls
  KxMinimumStatus status;  ///< whether x and value can be trusted
};

#endif
