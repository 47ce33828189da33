/*
 * Measures user, system and real time as the difference between readings taken by Start and Stop
 * from one replaceable process-wide clock; swapping the clock between the two would subtract
 * unrelated origins.
 */
#include "KxTimer.hh"

#include <sys/resource.h>
#include <time.h>

#include <atomic>

namespace {

std::atomic<KxTimerClock> gClock{&KxTimer::SystemClock};

double Seconds(const timeval& tv) {
  return double(tv.tv_sec) + 1e-6 * double(tv.tv_usec);
}

}  // namespace

KxTimerReading KxTimer::SystemClock() {
  KxTimerReading r;
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) == 0) {
    r.user = Seconds(ru.ru_utime);
    r.system = Seconds(ru.ru_stime);
  }
  // The monotonic clock has an arbitrary origin, so only differences of real are meaningful.
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) == 0)
    r.real = double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
  return r;
}

KxTimerClock KxTimer::SetClock(KxTimerClock clock) {
  // Null reinstalls SystemClock, so Start and Stop can call the stored pointer unchecked.
  if (clock == nullptr) clock = &KxTimer::SystemClock;
  return gClock.exchange(clock);
}

void KxTimer::Start() {
  fStart = gClock.load(std::memory_order_relaxed)();
  fValid = false;
}

void KxTimer::Stop() {
  fEnd = gClock.load(std::memory_order_relaxed)();
  fValid = true;
}

double KxTimer::GetUserElapsed() const {
  return fValid ? fEnd.user - fStart.user : 0.0;
}

double KxTimer::GetSystemElapsed() const {
  return fValid ? fEnd.system - fStart.system : 0.0;
}

// After a restart fEnd still holds the previous reading, hence 0 until Stop runs again.
double KxTimer::GetRealElapsed() const {
  return fValid ? fEnd.real - fStart.real : 0.0;
}
