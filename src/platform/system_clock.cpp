// The date and the time of day from the system's clock, for the backends
// that run on a real clock (the desktop and the browser).
#include <time.h>

#include "platform/platform.h"

namespace escadrille {

Date Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_year + 1900),
          static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday)};
}

std::uint32_t TimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const auto seconds =
      static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 100 + static_cast<std::uint32_t>(now.tv_nsec / 10'000'000);
}

}  // namespace escadrille
