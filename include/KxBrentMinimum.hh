/// \class KxBrentMinimum
/// KxBrentMinimum — minimum of a real function of one variable on an interval
/// by Brent's method: golden-section steps, replaced by a step to the minimum
/// of the parabola through the three best points whenever that step is short
/// enough and falls inside the bracket.
///
/// Tolerance: the search ends when the bracket around the best point x is no
/// wider than tolerance (|x| + 1) on either side, so for a function unimodal on
/// [a, b] the true minimiser lies within tolerance (|x| + 1) of x (relative for
/// large |x|, absolute near 0). Tolerances below 4 eps are raised to 4 eps; the
/// value at x is then accurate, but x itself is only determined to about
/// sqrt(eps) relative by the values near a smooth minimum.
///
/// The ends a and b are never evaluated: a minimum at an end is approached to
/// within the tolerance from inside. A NaN or infinite value (also -inf) ranks
/// as +inf, so the search moves away from it; if no finite value is ever seen,
/// the status is NotFinite. Bad input — a NaN or infinite end, a NaN or
/// negative tolerance, maxCalls below 1 — gives BadInput, x and value NaN, no
/// call. Ends in either order are accepted; a = b gives x = a after one call.
/// Every status but Converged makes one report through KxException (origin
/// "KxBrentMinimum::Minimize()", code "InvalidCall" for BadInput, "Error"
/// otherwise).
#ifndef KxBrentMinimum_hh
#define KxBrentMinimum_hh

#include <type_traits>

#include "KxFunctionRef.hh"
#include "KxMinimum.hh"

class KxBrentMinimum {
 public:
  /// Stops at the tolerance of the class notes, or after maxCalls calls.
  /// Nothing is checked here: Minimize refuses invalid settings.
  KxBrentMinimum(double tolerance, int maxCalls = 1000);
  ~KxBrentMinimum() = default;

  KxBrentMinimum(const KxBrentMinimum&) = delete;
  KxBrentMinimum& operator=(const KxBrentMinimum&) = delete;
  /// Moves the settings (the object holds nothing else).
  KxBrentMinimum(KxBrentMinimum&&) noexcept = default;
  /// Moves the settings.
  KxBrentMinimum& operator=(KxBrentMinimum&&) noexcept = default;

  /// Minimum of f on [a, b]; f is any callable taking a double and returning
  /// something convertible to double, referred to during the call only. A
  /// smooth minimum takes about 10 to 15 calls at tolerance 1e-8; at worst the
  /// golden section shrinks the bracket by 0.618 every two calls. O(1) memory.
  template <class F>
  KxMinimum1D Minimize(F&& f, double a, double b) const {
    using G = std::remove_reference_t<F>;
    if constexpr (std::is_function<G>::value) {
      G* pointer = &f;
      return Run(FunctionRef(pointer), a, b);
    } else {
      return Run(FunctionRef(f), a, b);
    }
  }

  double GetTolerance() const { return fTolerance; }  ///< as constructed
  int GetMaxCalls() const { return fMaxCalls; }       ///< as constructed

 private:
  using FunctionRef = KxFunctionRef;

  KxMinimum1D Run(FunctionRef f, double a, double b) const;

  double fTolerance;
  int fMaxCalls;
};

#endif
