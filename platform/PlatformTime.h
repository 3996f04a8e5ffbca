// SPDX-License-Identifier: Apache-2.0
// Clock and time zone of the system.
#pragma once

#include <cstdint>

// A calendar time broken into its fields (months and days from 1, day of week from
// 0 = Sunday).
struct TSystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

// The current local time and its offset east of UTC in minutes (in force at that
// moment, summer time included). The zone follows TZ as it is now. False when the
// local time cannot be had: the time is then UTC and the offset 0.
bool PlatformLocalTimeNow(TSystemTime& time, int& utcOffsetMinutes);

// Milliseconds since 1970-01-01 UTC.
int64_t PlatformUnixMillisecondsNow();

// The moment a calendar time stands for, as milliseconds since 1970-01-01 UTC; the
// time is local unless isUtc. False for fields out of range (month 13, day 0 ...).
bool PlatformSystemTimeToUnixMilliseconds(const TSystemTime& time, bool isUtc, int64_t& ms);
