#pragma once

#include <cstdint>

// An infection's clock waits for the first hour 8 after the infection, then
// counts one an hour up to ClockEnd: the person is infectious while it stands
// at 1 to ClockEnd - 1, and the infection ends at the hour that finds it at
// ClockEnd.
constexpr int ClockStartHour = 8;
constexpr std::int16_t ClockEnd = 240;

// The share of infections with symptoms.
constexpr double ShareSymptomatic = 0.669;
