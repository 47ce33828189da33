// The 7/15 Gauss-Kronrod pair, of the unweighted integrator (GK15) and of the
// weighted forms (from tools/gauss_kronrod.py): non-negative nodes
// descending (the last is 0) with their Kronrod weights, and the Gauss weights
// of nodes 1, 3, 5 and 7.
#ifndef KxKronrod15_hh
#define KxKronrod15_hh

struct KxKronrod15Pair {
  const double* xk;  // 8 nodes
  const double* wk;  // 8 Kronrod weights
  const double* wg;  // 4 Gauss weights
};

inline KxKronrod15Pair KxKronrod15() {
  static const double xk[8] = {
      0.9914553711208126, 0.9491079123427585, 0.8648644233597691,  0.7415311855993945,
      0.5860872354676911, 0.4058451513773972, 0.20778495500789848, 0.0,
  };
  static const double wk[8] = {
      0.022935322010529224, 0.06309209262997856, 0.10479001032225019, 0.14065325971552592,
      0.1690047266392679,   0.19035057806478542, 0.20443294007529889, 0.20948214108472782,
  };
  static const double wg[4] = {
      0.1294849661688697,
      0.27970539148927664,
      0.3818300505051189,
      0.4179591836734694,
  };
  return {xk, wk, wg};
}

#endif
