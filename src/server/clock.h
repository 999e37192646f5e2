#pragma once
// The monotonic clock of sessions and lock-outs; tests hand in their own.
#include <chrono>
#include <functional>

namespace orv::server {

using MonoTime = std::chrono::steady_clock::time_point;
using MonoClock = std::function<MonoTime()>;

inline MonoTime steady_now() { return std::chrono::steady_clock::now(); }

// now - earlier, or zero when the clock reads earlier than `earlier`.
inline std::chrono::nanoseconds elapsed_since(MonoTime earlier, MonoTime now) {
  return now > earlier ? std::chrono::duration_cast<std::chrono::nanoseconds>(now - earlier)
                       : std::chrono::nanoseconds(0);
}

}  // namespace orv::server
