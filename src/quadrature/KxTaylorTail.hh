// The stopping rule of the Taylor series that the O(n) rule marches carry
// from root to root. Private to the quadrature sources.
#ifndef KxTaylorTail_hh
#define KxTaylorTail_hh

#include <cmath>

namespace kxgauss {

/// Watches the terms |c_j| hmax^j of a series as its coefficients are
/// formed, in order: the series is summed far enough once three terms in a
/// row fall below 1e-22 of the largest term seen. `largest` is the size of
/// the leading terms already formed and `power` hmax to the degree of the
/// last of them.
template <class T>
class TaylorTail {
 public:
  TaylorTail(T largest, T power, T hmax) : fLargest(largest), fPower(power), fHmax(hmax) {}

  /// Takes the next coefficient; true when the series may stop after it.
  bool Done(T coefficient) {
    fPower *= fHmax;
    const T term = std::fabs(coefficient) * fPower;
    if (term > fLargest) fLargest = term;
    fSmall = term < T(1e-22) * fLargest ? fSmall + 1 : 0;
    return fSmall == 3;
  }

 private:
  T fLargest;
  T fPower;
  T fHmax;
  int fSmall = 0;
};

}  // namespace kxgauss

#endif
