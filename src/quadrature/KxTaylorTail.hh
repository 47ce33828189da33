// The stopping rule of the Taylor series that the O(n) rule marches carry
// from root to root, and the march's step to the next root. Private to the
// quadrature sources.
#ifndef KxTaylorTail_hh
#define KxTaylorTail_hh

#include <cmath>

#include "KxNewtonRoot.hh"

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

/// Longest step, as a fraction of the distance a to the singular point
/// behind the march, for a solution component that goes like a^-exponent:
/// its Taylor terms reach (1 - h/a)^-exponent times the sum, e^4 at most.
template <class T>
T MarchReach(T exponent) {
  return std::fmin(T(0.4), T(4) / (std::fabs(exponent) + 1));
}

/// The march from the point a (value v, slope dv) to the root nearest its
/// first guess g: through intermediate points while g lies more than
/// reach a beyond, then Newton iteration on the series from g, the series
/// taken to at most 0.6 radius(a) (radius: the distance to the nearest
/// singular point). `taylor(a, v, dv, hmax, c)` forms the coefficients about
/// a in c and returns their count, 0 if too many were needed. Leaves a, v,
/// dv at the root; false if a series failed, the root did not converge or
/// did not lie beyond `last`.
template <class T, class Taylor, class Radius>
bool MarchToRoot(Taylor taylor, Radius radius, T g, T reach, T last, T* c, T& a, T& v, T& dv) {
  while (g - a > reach * a) {
    const T h = reach * a;
    const int terms = taylor(a, v, dv, h, c);
    if (terms == 0) return false;
    TaylorValue(c, terms, h, v, dv);
    a += h;
  }
  T h = g - a;
  const int terms = taylor(a, v, dv, std::fmin(T(0.6) * radius(a), T(1.5) * std::fabs(h)), c);
  // The root may lie behind an intermediate point, never behind the last root.
  if (terms == 0 || !SeriesRoot(c, terms, a, h) || !(a + h > last)) return false;
  TaylorValue(c, terms, h, v, dv);
  a += h;
  return true;
}

}  // namespace kxgauss

#endif
