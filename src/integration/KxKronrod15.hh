// The 7/15 Gauss-Kronrod pair of KxAdaptiveIntegration.cc, for the weighted
// forms: non-negative nodes descending (the last is 0) with their Kronrod
// weights, and the Gauss weights of nodes 1, 3, 5 and 7.
#ifndef KxKronrod15_hh
#define KxKronrod15_hh

struct KxKronrod15Pair {
  const double* xk;  // 8 nodes
  const double* wk;  // 8 Kronrod weights
  const double* wg;  // 4 Gauss weights
};

KxKronrod15Pair KxKronrod15();

#endif
