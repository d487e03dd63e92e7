#pragma once

#include <array>
#include <cstddef>

// What planners read of a run, day by day, by region and age group: the
// measures of the outcomes table. Each measure is a name, a label and a line
// of what it counts; the day's step fills the counted ones and the rest are
// worked out from them, so a new measure is its counter, its entry here and
// its label.
enum class Measure {
    NewInfections,      // people infected for the first time (either virus)
    NewInfectionsV1,    // infections with virus 1, first or second
    NewInfectionsV2,    // infections with virus 2, first or second
    NewSymptomatic,     // infections with symptoms, either virus
    NewAsymptomatic,    // infections without symptoms, either virus
    Absent,             // people kept home by illness (hospital included)
    InHospital,         // people in hospital
    HospitalAdmissions, // people admitted to hospital that day
    // Derived from the counted ones, which come first.
    CumulativeInfected, // people infected so far (from NewInfections)
};
// The measures the day's step counts, then all of them.
constexpr int CountedMeasures = static_cast<int>(Measure::CumulativeInfected);
constexpr int MeasureCount = CountedMeasures + 1;

// The age groups of the US influenza scenario hubs.
constexpr int AgeGroupCount = 5;
inline int ageGroupOf(int age)
{
    return age < 5 ? 0 : age < 18 ? 1 : age < 50 ? 2 : age < 65 ? 3 : 4;
}

// One city's counts of one day, by counted measure and age group: plain
// counters that the passes which already touch a person add to.
struct OutcomeTally {
    std::array<std::array<int, AgeGroupCount>, CountedMeasures> n{};
    void add(Measure m, int age) { ++n[static_cast<int>(m)][std::size_t(ageGroupOf(age))]; }
    void clear() { n = {}; }
};
