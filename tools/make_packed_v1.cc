// Writes tests/data/packed_v1.txt: version-1 packed forms of a KxStatDouble
// and of a KxConvergenceTester, with the report the tester printed after
// unpacking its own bytes. Built once against release 0.1 (the last release
// to write version 1), so the data are what that release wrote:
//   g++ -std=c++17 tools/make_packed_v1.cc -I<0.1>/include -I<0.1>/host/include \
//       -L<build> -lkxnumerics -lkxnumerics-host && ./a.out > tests/data/packed_v1.txt
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "KxConvergenceTester.hh"
#include "KxIos.hh"
#include "KxStatDouble.hh"
#include "KxTimer.hh"

namespace {

// Every reading advances the user time by 2^-10 s and the system time by 2^-12 s.
KxTimerReading gReading;
KxTimerReading Clock() {
  const KxTimerReading r = gReading;
  gReading.user += 0x1p-10;
  gReading.system += 0x1p-12;
  return r;
}

void Hex(const char* name, const std::vector<unsigned char>& b) {
  std::printf("%s %zu ", name, b.size());
  for (unsigned char c : b) std::printf("%02x", c);
  std::printf("\n");
}

}  // namespace

int main() {
  KxTimer::SetClock(&Clock);
  std::ostringstream notices;
  Kxcout.rdbuf(notices.rdbuf());  // keep the slope notices out of the data
  KxStatDouble s;
  for (int i = 0; i < 9; ++i) s.fill(0.5 * i - 1.0, 0.25 * (1 + i % 3));
  s.scale(3.0);
  Hex("statdouble", s.pack());

  // 1500 events, 40 % non-zero with a Pareto-like tail: enough for a fit.
  std::uint64_t state = 21;
  const auto uniform = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (double(state >> 11) + 0.5) * 0x1.0p-53;
  };
  KxConvergenceTester t;
  for (int i = 0; i < 1500; ++i) t.AddScore(uniform() < 0.4 ? std::pow(uniform(), -0.3) : 0.0);
  std::ostringstream sink;
  t.ShowResult(sink);  // cuts the top scores and fits: the slope travels too
  const std::vector<unsigned char> bytes = t.Pack();
  Hex("tester", bytes);

  KxConvergenceTester u;
  u.Unpack(bytes);
  std::ostringstream report;
  report << std::setprecision(17);
  u.ShowResult(report);
  u.ShowHistory(report);
  std::printf("report\n%s", report.str().c_str());
  return 0;
}
