#pragma once

#include "RandomTable.h"

#include <array>
#include <cstdint>

// The hour of an errand as the run's table gives it: trunc(U(8, 20)) on
// weekdays and trunc(U(10, 21)) on weekend days, worked out once per table
// entry for the cities of a run.
class ErrandHours {
public:
    // The bounds of the draw: errands fall from 8 to 19 on weekdays and from
    // 10 to 20 on weekend days.
    static constexpr int WeekdayFrom = 8;
    static constexpr int WeekdayTo = 20;
    static constexpr int WeekendFrom = 10;
    static constexpr int WeekendTo = 21;

    void workOut(const RandomTable& table);
    // Whether the table can give three distinct errand hours on weekdays or
    // weekend days (it cannot when, for instance, every entry is 1.0).
    bool possible(bool weekend) const { return m_possible[weekend ? 1 : 0]; }
    int at(bool weekend, int cursor) const
    {
        return m_hour[weekend ? 1 : 0][static_cast<std::size_t>(cursor)];
    }

private:
    bool m_possible[2] = {true, true};
    std::array<std::int8_t, RandomTable::Size + 1> m_hour[2]{};
};
