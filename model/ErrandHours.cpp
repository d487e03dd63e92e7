#include "ErrandHours.h"

// A table that cannot give three distinct hours at all (every entry 1.0, for
// instance) would make the repeated draw of a day's errands endless; within
// one cycle every drawable entry (1 to 9999) comes up, so a table that can,
// does.
void ErrandHours::workOut(const RandomTable& table)
{
    for (int weekend = 0; weekend < 2; ++weekend) {
        const int lo = weekend ? WeekendFrom : WeekdayFrom;
        const int hi = weekend ? WeekendTo : WeekdayTo;
        bool seen[32] = {};
        int distinct = 0;
        for (int i = 1; i <= RandomTable::Size; ++i) {
            const int hour =
                static_cast<int>(lo + static_cast<long double>(hi - lo) * table.entries[i]);
            m_hour[weekend][static_cast<std::size_t>(i)] = static_cast<std::int8_t>(hour);
            if (i < RandomTable::Size && !seen[hour - lo]) {
                seen[hour - lo] = true;
                ++distinct;
            }
        }
        m_possible[weekend] = distinct >= 3;
    }
}
