// The same program with the headers named under their package directory, the
// form a toolkit uses to keep its include path unambiguous; the bare names
// that main.cc then includes must resolve to the same headers.
#include <KxNumerics/KxGaussLegendreQ.hh>
#include <KxNumerics/KxNumericsVersion.hh>

#include "main.cc"
