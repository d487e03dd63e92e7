#pragma once

#include "../model/DayPolicy.h"
#include "../model/Settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class City;

// The days on which a run's trigger was in force: from `first` to `last`
// (run days, inclusive); `last` is 0 while it still held when the run ended,
// `first` 0 when it never started.
struct TriggerSpan {
    int first = 0;
    int last = 0;
    bool operator==(const TriggerSpan& o) const { return first == o.first && last == o.last; }
};

// The trigger of a closure or of distancing: it follows the daily new
// symptomatic cases as they are reported (a share of them, some days late)
// per 100,000 people, starts once the reports are at or above its level on
// some days in a row, and holds for a set number of days, or until the
// reports fall below a release level. It starts once in a run.
class Trigger {
public:
    Trigger(const Settings& settings, int population);

    bool isSet() const { return m_level > 0; }
    // The new symptomatic cases of run day `day`, days in order from 1.
    void addCases(int day, int cases);
    // Whether it is in force on run day `day`, from the reports known at
    // its start (those of the days before); asked once a day, in order.
    bool inForceOn(int day);
    // The report of run day `day` per 100,000 people: the share of the cases
    // of `delay` days before (0 before any).
    double reportOn(int day) const;
    const TriggerSpan& span() const { return m_span; }

private:
    double m_level;
    double m_share;
    int m_delay;
    int m_daysInRow;
    int m_length;
    double m_release;
    double m_per100k;
    std::vector<int> m_cases; // by run day - 1
    TriggerSpan m_span;
    bool m_on = false;
};

// A run's intervention timeline: the one place where an intervention
// switches. At the start of each run day, before any city plans, it decides
// what is in force that day from the settings (and the trigger), writes it
// where the cities read it, and gives the day's doses of a rationed
// vaccination through the cities (City::giveDose). Without a timeline every
// day is the standing policy, and nothing is done per person.
class InterventionTimeline {
public:
    InterventionTimeline(const Settings& settings, int population);

    // Decides run day `day` (days in order from 1).
    void startDay(int day, DayPolicy& policy, const std::vector<std::unique_ptr<City>>& cities);
    // The run's new symptomatic cases (either virus) of a day that ended.
    void dayEnded(int day, int symptomatic);

    // What was in force on each day decided so far (DayPolicy bits), by run
    // day - 1.
    const std::vector<std::uint8_t>& days() const { return m_days; }
    const Trigger& trigger() const { return m_trigger; }
    // Doses given so far.
    long long dosesGiven() const { return m_dosesGiven; }

private:
    void giveDoses(int day, const std::vector<std::unique_ptr<City>>& cities);

    const Settings& m_settings;
    const DayPolicy m_standing;
    const bool m_timeline;
    int m_population;
    Trigger m_trigger;
    std::vector<std::uint8_t> m_days;
    // The rationed vaccination: per city, its residents drawn for a vaccine
    // in the order they get their dose, and how many have had it.
    std::vector<std::vector<std::uint32_t>> m_doseOrder;
    std::vector<std::size_t> m_dosed;
    long long m_dosesGiven = 0;
};

// The order in which the age bands of the vaccination likelihoods (0-5,
// 6-14, 15-17, 18-29, 30-64, 65+) get rationed doses: by hospitalisations
// per case, highest first.
constexpr int DosePriority[6] = {5, 4, 0, 3, 2, 1};

// The timeline of these settings in words ("Timeline: vaccination from day
// 30, 240 doses a day; schools closed on days 20 to 40"), or empty when it is
// the standing one.
QString timelineText(const Settings& k);
// Its parts, each a phrase; without the start days and doses of
// vaccination, antivirals and absenteeism unless `withStarts`.
QStringList timelineParts(const Settings& k, bool withStarts);
