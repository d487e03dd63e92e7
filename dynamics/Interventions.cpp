/*
 * Works out day by day which interventions act, hands out rationed vaccine doses, and puts the
 * same settings into words. Starting a day resets its policy to the standing one and lays the
 * dated and triggered measures over it; ending a day passes its symptomatic count to the trigger,
 * which reads it back later as a delayed report. Days must therefore come in rising order, each
 * one's count stored before the next day starts.
 */
#include "Interventions.h"

#include "../model/City.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

// A population of 0 gives a factor of 0, so every report is 0 and nothing is divided by zero.
Trigger::Trigger(const Settings& s, int population)
    : m_level(s.triggerCasesPer100k), m_share(s.triggerReportedShare), m_delay(s.triggerDelayDays),
      m_daysInRow(s.triggerDaysInRow), m_length(s.triggerLengthDays),
      m_release(s.triggerReleasePer100k), m_per100k(population > 0 ? 100000.0 / population : 0.0)
{
}

void Trigger::addCases(int day, int cases)
{
    if (day < 1)
        return;
    if (m_cases.size() < static_cast<std::size_t>(day))
        m_cases.resize(static_cast<std::size_t>(day), 0);
    m_cases[static_cast<std::size_t>(day - 1)] = cases;
}

// The report of a day covers the cases of m_delay days earlier, per 100,000 people. With a share
// of 0.1, a delay of 2 and 250,000 people, 500 cases on day 8 are reported on day 10 as 0.1 * 500
// * 0.4 = 20.
double Trigger::reportOn(int day) const
{
    const int caseDay = day - m_delay;
    if (caseDay < 1 || static_cast<std::size_t>(caseDay) > m_cases.size())
        return 0;
    return m_share * m_cases[static_cast<std::size_t>(caseDay - 1)] * m_per100k;
}

// Moves the trigger's state on to this day, so it is no plain query: on a day that is skipped the
// trigger can neither start nor end.
bool Trigger::inForceOn(int day)
{
    if (!isSet())
        return false;
    if (m_on) {
        // Started on day 10 with a length of 14, the trigger holds on days 10 to 23; day 24 finds
        // it over. With a release level of 0 only the length ends it.
        const bool lengthOver = day >= m_span.first + m_length;
        const bool released = m_release > 0 && reportOn(day - 1) < m_release;
        if (lengthOver || released) {
            m_on = false;
            m_span.last = day - 1;
        }
        return m_on;
    }
    // The start day stays set after the trigger ends, so it fires only once. The second test waits
    // for enough reports: with 3 days in a row, day 4 is the first that can fire, on the reports
    // of days 1 to 3.
    if (m_span.first != 0 || day <= m_daysInRow)
        return false;
    for (int r = day - m_daysInRow; r < day; ++r)
        if (!(reportOn(r) >= m_level))
            return false;
    m_on = true;
    m_span.first = day;
    return true;
}

InterventionTimeline::InterventionTimeline(const Settings& settings, int population)
    : m_settings(settings), m_standing(standingPolicy(settings)),
      m_timeline(settings.hasTimeline()), m_population(population), m_trigger(settings, population)
{
}

void InterventionTimeline::startDay(int day, DayPolicy& policy,
                                    const std::vector<std::unique_ptr<City>>& cities)
{
    const Settings& k = m_settings;
    // Starting afresh each day lets a measure lapse by itself: once its window or the trigger is
    // over, nothing has to be undone.
    policy = m_standing;
    if (m_timeline) {
        const auto within = [day](int first, int last) {
            return Settings::windowSet(first, last) && day >= first && day <= last;
        };
        const bool vaccinating = k.vaccinateP == 1 || k.vaccinateS == 1;
        policy.vaccination = day >= k.vaccinationFromDay;
        policy.antivirals = day >= k.antiviralsFromDay;
        if (day < k.absenteeismFromDay)
            policy.absenteeismMode = 0;
        // Asked once and shared by distancing and school closure, because the call changes the
        // trigger's state.
        const bool triggered = k.hasTrigger() && m_trigger.inForceOn(day);
        const bool distancing = k.distancingOnTrigger != 0
                                    ? triggered
                                    : within(k.distancingFirstDay, k.distancingLastDay);
        if (distancing) {
            policy.workplaceModifier = k.distancingWorkplace;
            policy.errandModifier = k.distancingErrand;
        }
        policy.schoolsClosed = k.schoolClosureOnTrigger != 0
                                   ? triggered
                                   : within(k.schoolClosureFirstDay, k.schoolClosureLastDay);
        policy.inForce = inForceBits(k, policy, distancing, triggered);
        if (vaccinating && policy.vaccination && k.dosesPerDay > 0)
            giveDoses(day, cities);
    }
    if (m_days.size() < static_cast<std::size_t>(day))
        m_days.resize(static_cast<std::size_t>(day), 0);
    m_days[static_cast<std::size_t>(day - 1)] = policy.inForce;
}

void InterventionTimeline::dayEnded(int day, int symptomatic)
{
    if (m_trigger.isSet())
        m_trigger.addCases(day, symptomatic);
}

// Doses reach the cities in proportion to their people: by the end of the
// campaign's n-th day the first c cities have had, together, the whole
// number of n days' doses their share of the population makes. Within a
// city they go to the residents drawn for a vaccine, the age bands in the
// order of DosePriority and each band in the order its people were made.
// Who was ill, or is, gets a dose as everybody else: nobody knows.
void InterventionTimeline::giveDoses(int day, const std::vector<std::unique_ptr<City>>& cities)
{
    const Settings& k = m_settings;
    // Built on the first dosing day and then kept. The lists hold positions in residents, so a
    // city's residents must keep their order while doses are given.
    if (m_doseOrder.empty()) {
        m_doseOrder.resize(cities.size());
        m_dosed.assign(cities.size(), 0);
        int rank[6];
        // Inverts the priority list into a rank for each band; a band absent from DosePriority
        // would have no rank set.
        for (int i = 0; i < 6; ++i)
            rank[DosePriority[i]] = i;
        for (std::size_t c = 0; c < cities.size(); ++c) {
            const std::vector<Person>& people = cities[c]->residents;
            std::vector<std::uint32_t> byBand[6];
            for (std::size_t i = 0; i < people.size(); ++i)
                if (people[i].vaccinatedP || people[i].vaccinatedS)
                    byBand[rank[vaccinationBandOf(people[i].age)]].push_back(
                        static_cast<std::uint32_t>(i));
            for (const auto& band : byBand)
                m_doseOrder[c].insert(m_doseOrder[c].end(), band.begin(), band.end());
        }
    }
    // All doses due since the campaign began, today included. Rounding the running total over the
    // cities, rather than each city's share, loses no dose: 100 doses over three equal cities make
    // totals of 33, 66 and 100, thus 33, 33 and 34.
    const double total = static_cast<double>(k.dosesPerDay) * (day - k.vaccinationFromDay + 1);
    long long before = 0;
    long long people = 0;
    for (std::size_t c = 0; c < cities.size(); ++c) {
        people += cities[c]->population;
        const long long upTo =
            m_population > 0 ? static_cast<long long>(std::floor(total * people / m_population))
                             : 0;
        const long long allowed = upTo - before;
        before = upTo;
        City& city = *cities[c];
        const std::vector<std::uint32_t>& order = m_doseOrder[c];
        // Counting on from the doses already given hands out only the difference. If rounding
        // lowers the allowance below that, nothing is taken back. What a city cannot use, its list
        // being finished, does not pass to another city.
        std::size_t& given = m_dosed[c];
        // The doses of this city so far: what it was allowed, up to its people.
        for (long long n = static_cast<long long>(given); n < allowed && given < order.size();
             ++n) {
            city.giveDose(order[given++]);
            ++m_dosesGiven;
        }
    }
}

// Words for a caption, a record or a brief.
QStringList timelineParts(const Settings& k, bool withStarts)
{
    const auto tr = [](const char* text) { return QString::fromLatin1(text); };
    const QLocale english(QLocale::English);
    const auto days = [&](int first, int last) {
        return first == last ? tr("on day %1").arg(first)
                             : tr("on days %1 to %2").arg(first).arg(last);
    };
    QStringList parts;
    const bool vaccinating = k.vaccinateP == 1 || k.vaccinateS == 1;
    // A vaccination that protects everybody drawn from day 1 goes unmentioned; only a later start
    // or a daily ration is told.
    if (withStarts && vaccinating && (k.vaccinationFromDay > 1 || k.dosesPerDay > 0)) {
        QString v = tr("vaccination from day %1").arg(k.vaccinationFromDay);
        if (k.dosesPerDay > 0)
            v += tr(", %1 doses a day").arg(english.toString(k.dosesPerDay));
        parts << v;
    }
    if (withStarts && k.useAntivirals == 1 && k.antiviralsFromDay > 1)
        parts << tr("antivirals from day %1").arg(k.antiviralsFromDay);
    if (withStarts && k.absenteeismMode != 0 && k.absenteeismFromDay > 1)
        parts << tr("absenteeism from day %1").arg(k.absenteeismFromDay);
    // As the policy step reads them: a closure or distancing on the trigger
    // never acts on its window days.
    const bool trigger = k.hasTrigger();
    const QString distancingContact = tr("work %1 %, errands %2 %")
                                          .arg(qRound(double(k.distancingWorkplace) * 100))
                                          .arg(qRound(double(k.distancingErrand) * 100));
    if (k.distancingOnTrigger != 0 && trigger)
        parts << tr("distancing while the trigger holds (%1)").arg(distancingContact);
    else if (k.distancingOnTrigger == 0 &&
             Settings::windowSet(k.distancingFirstDay, k.distancingLastDay))
        parts << tr("distancing %1 (%2)")
                     .arg(days(k.distancingFirstDay, k.distancingLastDay), distancingContact);
    if (k.schoolClosureOnTrigger != 0 && trigger)
        parts << tr("schools closed while the trigger holds");
    else if (k.schoolClosureOnTrigger == 0 &&
             Settings::windowSet(k.schoolClosureFirstDay, k.schoolClosureLastDay))
        parts << tr("schools closed %1").arg(days(k.schoolClosureFirstDay, k.schoolClosureLastDay));
    if (trigger) {
        QString t = tr("trigger at %1 reported cases a day per 100,000 (%2 % reported, %3 days "
                       "late, %4 days in a row), holding %5 days")
                        .arg(QString::number(double(k.triggerCasesPer100k), 'g', 6))
                        .arg(qRound(double(k.triggerReportedShare) * 100))
                        .arg(k.triggerDelayDays)
                        .arg(k.triggerDaysInRow)
                        .arg(k.triggerLengthDays);
        if (k.triggerReleasePer100k > 0)
            t += tr(" or until below %1")
                     .arg(QString::number(double(k.triggerReleasePer100k), 'g', 6));
        parts << t;
    }
    if (k.pairedDraws != 0)
        parts << tr("paired draws");
    return parts;
}

QString timelineText(const Settings& k)
{
    QStringList parts = timelineParts(k, true);
    // The first letter can only be raised if there is a part. A school closure alone on days 10 to
    // 20 gives "Timeline: Schools closed on days 10 to 20".
    if (parts.isEmpty())
        return QString();
    parts[0][0] = parts[0][0].toUpper();
    return QStringLiteral("Timeline: %1").arg(parts.join(QStringLiteral("; ")));
}
