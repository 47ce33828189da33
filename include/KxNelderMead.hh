/// \class KxNelderMead
/// KxNelderMead — minimum of a real function of N real parameters by the
/// Nelder–Mead simplex method, for any callable, with optional box bounds.
///
/// The method: a starting simplex of the start point and the N points
/// start + step_j e_j; reflection, expansion, outside and inside contraction
/// and shrink with the coefficients of Gao and Han for the dimension
/// (1, 1 + 2/N, 3/4 - 1/(2N), 1 - 1/N; the classic 1, 2, 1/2, 1/2 for N <= 2).
/// Every N iterations the simplex is checked for collapse: its edges from the
/// best vertex, scaled by the steps, span a normalised volume (the product of
/// the sines of each edge's angle to the span of the others) below 1e-20. A
/// collapsed simplex that has not met the tolerances is rebuilt around its
/// best vertex, with the steps scaled down to its present size, and the
/// search goes on. The threshold is low on purpose: narrow valleys in 10 to 20
/// dimensions flatten a healthy simplex to 1e-10 and lose more to a rebuild
/// than they gain; a simplex pressed flat against the kinks of a non-smooth
/// objective goes far lower.
///
/// Stopping test: both
///   max_{i,j} |x_ij - xbest_j| <= max(xTolerance max(1, |xbest_j|), 4 eps |xbest_j|)  (size)
///   f_worst - f_best <= max(fTolerance max(1, |f_best|), 4 eps |f_best|)             (spread)
/// absolute below 1 and relative above, so values that cross or equal 0
/// converge like any others. Tolerances finer than rounding are thus met at
/// rounding; and the spread counts as met once every vertex lies within
/// 4 eps |xbest_j| of the best, where only the objective's own rounding tells
/// the values apart (a least-squares sum with residuals of order 1 keeps a few
/// ulps of noise at its minimum and would otherwise run to the call limit).
/// The result is the best point evaluated, which meets the tolerances in this
/// sense only: a flat valley or a non-smooth objective can stop at a point
/// that is not a local minimum.
///
/// Non-finite values: a NaN or infinite value (also -inf) ranks as +inf, so
/// such points are never kept over finite ones; a region where the objective
/// is undefined only steers the search. If no point of the starting simplex
/// is finite the search stops at once: NotFinite, x the start and value the
/// objective's value there, N + 1 calls.
///
/// Bounds: a box lower_j <= x_j <= upper_j (either side may be infinite) is
/// handled by searching over an unbounded variable y: x = l + (u - l)(sin y + 1)/2
/// for two finite sides, x = l - 1 + sqrt(y^2 + 1) or x = u + 1 - sqrt(y^2 + 1)
/// for one, x = y for none. The objective is never called outside the box; a
/// minimum on a bound is approached, to about sqrt(eps) in x, and the returned
/// point lies inside the box.
///
/// Bad input — an empty start, step (or bounds) of another size, a NaN or
/// infinite start or step, a zero step, a NaN or negative tolerance, maxCalls
/// below N + 1; with bounds also a NaN bound, lower_j >= upper_j or a start
/// outside the box — gives BadInput with no call and x the start, value NaN.
/// Every status but Converged makes one report through KxException (origin
/// "KxNelderMead::Minimize()", code "InvalidCall" for BadInput, "Error"
/// otherwise). Minimize allocates its simplex once per call (O(N^2) doubles)
/// and does not change the object; the callable is only referred to during
/// the call.
#ifndef KxNelderMead_hh
#define KxNelderMead_hh

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "KxMinimum.hh"

class KxNelderMead {
 public:
  /// Stops when the simplex size and the spread of its values meet the two
  /// tolerances (class notes), or after maxCalls objective calls. Nothing is
  /// checked here: Minimize refuses invalid settings with BadInput.
  KxNelderMead(double xTolerance, double fTolerance, int maxCalls = 100000);
  ~KxNelderMead() = default;

  KxNelderMead(const KxNelderMead&) = delete;
  KxNelderMead& operator=(const KxNelderMead&) = delete;
  /// Moves the settings (the object holds nothing else).
  KxNelderMead(KxNelderMead&&) noexcept = default;
  /// Moves the settings.
  KxNelderMead& operator=(KxNelderMead&&) noexcept = default;

  /// Minimum of f from start, with the first simplex edges given by step (one
  /// signed length per coordinate, about the distance to look). f is any
  /// callable taking const std::vector<double>& (or const double* and int,
  /// the point and N) and returning something convertible to double; the
  /// point it receives is valid during the call only. Costs per iteration:
  /// one to two calls (N + 1 on a shrink) and O(N) work, O(N^3) per collapse
  /// check. A smooth bowl in 2-D converges to 1e-8 in about 150 calls.
  template <class F>
  KxMinimum Minimize(F&& f, std::vector<double> start, std::vector<double> step) const {
    return Forward(f, std::move(start), std::move(step), nullptr, nullptr);
  }

  /// As Minimize(f, start, step) within the box lower <= x <= upper (class
  /// notes); +-inf leaves a side open. With both bounds of every coordinate
  /// infinite the search and its result are those of the unbounded form.
  template <class F>
  KxMinimum Minimize(F&& f, std::vector<double> start, std::vector<double> step,
                     const std::vector<double>& lower, const std::vector<double>& upper) const {
    return Forward(f, std::move(start), std::move(step), &lower, &upper);
  }

  double GetXTolerance() const { return fXTolerance; }  ///< as constructed
  double GetFTolerance() const { return fFTolerance; }  ///< as constructed
  int GetMaxCalls() const { return fMaxCalls; }         ///< as constructed

 private:
  // Non-owning reference to the objective; valid for one Minimize call.
  class ObjectiveRef {
   public:
    ObjectiveRef(void* object, double (*call)(void*, const std::vector<double>&))
        : fObject(object), fCall(call) {}
    double operator()(const std::vector<double>& x) const { return fCall(fObject, x); }

   private:
    void* fObject;
    double (*fCall)(void*, const std::vector<double>&);
  };

  // A function given by name is referred to through a pointer that lives in
  // this frame for the whole search.
  template <class F>
  KxMinimum Forward(F& f, std::vector<double> start, std::vector<double> step,
                    const std::vector<double>* lower, const std::vector<double>* upper) const {
    if constexpr (std::is_function<F>::value) {
      F* pointer = &f;
      return Run(MakeRef(pointer), std::move(start), std::move(step), lower, upper);
    } else {
      return Run(MakeRef(f), std::move(start), std::move(step), lower, upper);
    }
  }

  template <class G>
  static ObjectiveRef MakeRef(G& g) {
    void* object = const_cast<void*>(static_cast<const void*>(std::addressof(g)));
    if constexpr (std::is_invocable<G&, const std::vector<double>&>::value) {
      return ObjectiveRef(object, [](void* o, const std::vector<double>& x) -> double {
        return static_cast<double>((*static_cast<G*>(o))(x));
      });
    } else {
      static_assert(std::is_invocable<G&, const double*, int>::value,
                    "the objective takes const std::vector<double>& or (const double*, int)");
      return ObjectiveRef(object, [](void* o, const std::vector<double>& x) -> double {
        return static_cast<double>((*static_cast<G*>(o))(x.data(), static_cast<int>(x.size())));
      });
    }
  }

  KxMinimum Run(ObjectiveRef f, std::vector<double> start, std::vector<double> step,
                const std::vector<double>* lower, const std::vector<double>* upper) const;

  double fXTolerance;
  double fFTolerance;
  int fMaxCalls;
};

#endif
