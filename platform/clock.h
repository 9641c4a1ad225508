// The local calendar date, replaceable for tests.
#pragma once

#include <functional>

namespace lodrin::platform {

struct LocalDate {
  int year;   // e.g. 2024
  int month;  // 1 to 12
  int day;    // 1 to 31
};

LocalDate Today();

// Replaces the clock until reset with an empty function.
void SetClockHook(std::function<LocalDate()> hook);

}  // namespace lodrin::platform
