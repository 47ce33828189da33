// Reads typed values from a fuzzer's byte string; past the end it yields
// zeros, so every input is a valid script.
#ifndef FuzzInput_hh
#define FuzzInput_hh

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  template <typename T>
  T Take() {
    T value{};
    const size_t n = sizeof(T) < fSize - fPos ? sizeof(T) : fSize - fPos;
    std::memcpy(&value, fData + fPos, n);
    fPos += n;
    return value;
  }
  double Double() { return Take<double>(); }
  /// An integer in [lo, hi].
  int Int(int lo, int hi) {
    const uint32_t span = uint32_t(hi - lo) + 1u;
    return lo + int(Take<uint32_t>() % span);
  }
  bool Empty() const { return fPos >= fSize; }
  size_t Remaining() const { return fSize - fPos; }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
};

#endif
