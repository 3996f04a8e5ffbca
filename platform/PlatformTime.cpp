// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformTime.h"

#include <ctime>

namespace {

// Copies a broken-down time into TSystemTime, adding 1900 to the year and 1 to the month. A leap
// second (tm_sec 60) is held at 59, which keeps the field inside the 0–59 range that
// PlatformSystemTimeToUnixMilliseconds accepts.
void FillFromTm(const std::tm& tm, long nanoseconds, TSystemTime& t) {
  t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  t.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  t.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  t.wDay = static_cast<uint16_t>(tm.tm_mday);
  t.wHour = static_cast<uint16_t>(tm.tm_hour);
  t.wMinute = static_cast<uint16_t>(tm.tm_min);
  t.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  t.wMilliseconds = static_cast<uint16_t>(nanoseconds / 1000000);
}

}  // namespace

// When localtime_r fails, the time falls back to gmtime_r with offset 0 and the result is false.
// tm_gmtoff is in seconds east of UTC, so 3600 becomes 60 minutes.
bool PlatformLocalTimeNow(TSystemTime& time, int& utcOffsetMinutes) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // localtime_r need not look at TZ again; tzset makes a changed zone count.
  tzset();
  std::tm tm{};
  if (localtime_r(&ts.tv_sec, &tm) != nullptr) {
    FillFromTm(tm, ts.tv_nsec, time);
    utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return true;
  }
  gmtime_r(&ts.tv_sec, &tm);
  FillFromTm(tm, ts.tv_nsec, time);
  utcOffsetMinutes = 0;
  return false;
}

int64_t PlatformUnixMillisecondsNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool PlatformSystemTimeToUnixMilliseconds(const TSystemTime& t, bool isUtc, int64_t& ms) {
  if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 ||
      t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
    return false;
  std::tm tm{};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  // -1 lets mktime decide whether summer time is in force at that local time; timegm does not use
  // the field.
  tm.tm_isdst = -1;
  if (!isUtc) tzset();
  const time_t secs = isUtc ? timegm(&tm) : mktime(&tm);
  // -1 is also the true result for the second just before the epoch. The call has normalised tm,
  // so year 69 with day 31 marks that case and it is accepted.
  if (secs == static_cast<time_t>(-1) && (tm.tm_year != 69 || tm.tm_mday != 31)) return false;
  ms = static_cast<int64_t>(secs) * 1000 + t.wMilliseconds;
  return true;
}
