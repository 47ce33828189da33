// A toolkit's own host services: reports are counted and printed with a
// prefix of its own, notices go to a stream of its own, time is fixed.
#include <iostream>

#include "KxException.hh"
#include "KxIos.hh"
#include "KxTimer.hh"

int gToolkitReports = 0;

void KxException(const char* origin, const char* code, KxExceptionSeverity, const char* what) {
  ++gToolkitReports;
  std::cout << "toolkit report: " << origin << " " << code << " " << what << "\n";
}

KxExceptionHandler KxSetExceptionHandler(KxExceptionHandler) {
  return {};
}

std::ostream Kxcout(std::cout.rdbuf());

KxTimerReading KxTimer::SystemClock() {
  return KxTimerReading{};
}
KxTimerClock KxTimer::SetClock(KxTimerClock) {
  return &KxTimer::SystemClock;
}
void KxTimer::Start() {
  fValid = false;
}
void KxTimer::Stop() {
  fValid = true;
}
double KxTimer::GetUserElapsed() const {
  return 0.0;
}
double KxTimer::GetSystemElapsed() const {
  return 0.0;
}
double KxTimer::GetRealElapsed() const {
  return 0.0;
}
