#pragma once

// The rules of a person's day that the schedules, the registration and the
// contacts all follow.

// People are registered at the places of their day plans, and gather
// contacts there, from hour 8 to hour 21; the lists of hour 21 stand through
// the night.
constexpr int FirstRegistrationHour = 8;
constexpr int LastRegistrationHour = 21;
constexpr int RegistrationHourCount = LastRegistrationHour - FirstRegistrationHour + 1;
