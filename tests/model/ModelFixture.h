#pragma once

// Tiny worlds for the model tests: baseline settings, start-up tables set in
// code, workplace files written into a temporary working directory, scripted
// random tables and a recording host.

#include "dynamics/PresenceIndex.h"
#include "dynamics/Simulation.h"
#include "model/City.h"
#include "model/InputTables.h"
#include "model/RandomTable.h"
#include "model/SimConstants.h"

#include "RecordingHost.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace fixture {

inline bool writeText(const QString& dir, const QString& name, const QString& text)
{
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return true;
}

inline QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Settings every test starts from: one city of the scaled population, no
// interventions, no movement between cities, no initial cases.
inline void resetConstants()
{
    SimConstants& k = *SimConstants::instance();
    k.setBuiltInValues();
    k.seed = 1;
    k.days = 3;
    k.runCount = 1;
    k.cityCount = 1;
    k.scaledPopulation = 1;
    k.threadCount = 1;
    k.initialInfectedP = 0;
    k.initialInfectedS = 0;
    k.visitorsEnabled = 0;
    k.travelEnabled = 0;
    k.reproductionNumberP = 1.8f;
    k.reproductionNumberS = 1.3f;
    k.asymptomaticInfectiousness = 0.5f;
    k.homeModifier = 1.0f;
    k.workplaceModifier = 1.0f;
    k.errandModifier = 1.0f;
    k.coinfectionFactorP = 1.0f;
    k.reinfectionFactorP = 1.0f;
    k.spareFactorP = 1.0f;
    k.coinfectionFactorS = 1.0f;
    k.reinfectionFactorS = 1.0f;
    k.spareFactorS = 1.0f;
    k.severity = 0.5f;
    k.sheddingProfile = 0;
    k.absenteeismMode = 0;
    k.vaccinateP = 0;
    k.vaccinateS = 0;
    k.useAntivirals = 0;
}

// One workplace-type record as the tests care about it.
struct TypeRecord {
    int count;
    float workShare;
    float weekdayShare;
    float weekendShare;
    int contactCount;
};

// The tiny world's workplaces, types 0 to 13 (records 1 to 14). List positions:
// type 0 at 0, type 1 at 1-2, type 2 none (its share must be passed over),
// type 3 at 3-5, type 4 at 6-7, type 5 at 8, type 6 at 9, type 7 at 10,
// type 8 at 11-12, type 9 at 13, type 10 at 14, type 11 none, type 12 at 15-16,
// type 13 at 17. The work shares add up to 0.9.
inline std::array<TypeRecord, 14> tinyTypes()
{
    return {{
        {1, 0.10f, 0.05f, 0.05f, 0}, // 0: no real workplace
        {2, 0.20f, 0.15f, 0.15f, 5}, // 1
        {0, 0.50f, 0.50f, 0.50f, 9}, // 2: no workplaces, shares ignored
        {3, 0.06f, 0.00f, 0.00f, 4}, // 3: school, ages 6 to 11
        {2, 0.04f, 0.00f, 0.00f, 4}, // 4: school, ages 12 to 17
        {1, 0.02f, 0.00f, 0.00f, 6}, // 5: school, ages 18 to 22
        {1, 0.02f, 0.00f, 0.00f, 6}, // 6
        {1, 0.02f, 0.00f, 0.00f, 3}, // 7: day care, ages 0 to 5
        {2, 0.04f, 0.00f, 0.00f, 5}, // 8: after school
        {1, 0.10f, 0.30f, 0.20f, 4}, // 9
        {1, 0.10f, 0.30f, 0.20f, 3}, // 10
        {0, 0.00f, 0.00f, 0.00f, 3}, // 11
        {2, 0.10f, 0.00f, 0.20f, 3}, // 12: lodging
        {1, 0.10f, 0.20f, 0.20f, 2}, // 13
    }};
}

inline QString workplaceFileText(const std::array<TypeRecord, 14>& types)
{
    QString text = QStringLiteral("0 0 0.0 0.0 0.0 0.0 0 0 0.0 0.0 0.0 0.0\n");
    for (int t = 0; t < 14; ++t) {
        const TypeRecord& r = types[t];
        text += QStringLiteral("%1 %2 %3 %4 %5 0.0 %6 0 0.0 0.0 0.0 0.0\n")
                    .arg(t + 1)
                    .arg(r.count)
                    .arg(double(r.workShare), 0, 'g', 9)
                    .arg(double(r.weekdayShare), 0, 'g', 9)
                    .arg(double(r.weekendShare), 0, 'g', 9)
                    .arg(r.contactCount);
    }
    return text;
}

// Writes the same workplace file under the names of all four cities, scaled
// and unscaled.
inline bool writeWorkplaceFiles(const QString& dir, const QString& text)
{
    SimConstants& k = *SimConstants::instance();
    bool ok = true;
    for (const QString& name : k.scaledWorkplaceFiles + k.unscaledWorkplaceFiles)
        ok = writeText(dir, name, text) && ok;
    return ok;
}

constexpr float SheddingDay[11] = {0.0f,  0.05f, 0.2f,  0.25f,  0.2f,  0.12f,
                                   0.08f, 0.05f, 0.03f, 0.015f, 0.005f};

// Start-up tables of the tiny world, set directly into the process-wide set.
// Household compositions (row: adults, children, cumulative):
//   1: 1,0 0.1   2: 0,1 0.2   3: 1,1 0.3   4: 2,0 0.4   5: 2,1 0.5
//   6: 2,2 0.6   7: 1,2 0.7   8: 3,0 0.8   9: 3,1 1.0
// Child bands: 0-2 (u < 0.2, type 7), 3-5 (< 0.4, type 7), 6-11 (< 0.6, type 3),
//   12-17 (< 0.8, type 4), 18-22 (< 1.0, type 5).
// Adult bands: 22-29 (u <= 0.25), 30-64 (u <= 0.75), 65-89.
inline void setTinyTables(int householdsPerCity = 4)
{
    InputTables& t = inputTables();
    t = InputTables{};
    t.householdTable = {{{0, 0, 0.0f},
                         {1, 0, 0.1f},
                         {0, 1, 0.2f},
                         {1, 1, 0.3f},
                         {2, 0, 0.4f},
                         {2, 1, 0.5f},
                         {2, 2, 0.6f},
                         {1, 2, 0.7f},
                         {3, 0, 0.8f},
                         {3, 1, 1.0f}}};
    t.childAgeTable = {
        {{0, 0.0f, 0}, {3, 0.2f, 7}, {6, 0.4f, 7}, {12, 0.6f, 3}, {18, 0.8f, 4}, {23, 1.0f, 5}}};
    t.adultAgeTable = {{{0, 0.0f}, {30, 0.25f}, {65, 0.75f}, {90, 1.0f}}};
    for (int i = 0; i < RegionRows; ++i)
        t.regionTable[i] = {0.05f, 0.3f, householdsPerCity, 10 * householdsPerCity, 7, 3};
    for (auto& profile : t.sheddingProfiles)
        for (int d = 0; d < SheddingDays; ++d)
            profile[d] = SheddingDay[d];
}

// A table of the Park-Miller stream of start state 1 whose first draws are
// given: draw i (from 0) returns entry i + 2.
inline RandomTable scriptedTable(const std::vector<float>& draws)
{
    RandomTable t(1);
    int position = 2;
    for (float d : draws)
        t.entries[position++] = d;
    return t;
}
inline RandomTable scriptedTable(std::initializer_list<float> draws)
{
    return scriptedTable(std::vector<float>(draws));
}

// Makes the next draws of a table return the given entries.
inline void script(RandomTable& t, const std::vector<float>& draws)
{
    int position = t.cursor;
    for (float d : draws) {
        position = position <= RandomTable::Size - 2 ? position + 1 : 1;
        t.entries[position] = d;
    }
}
inline void script(RandomTable& t, std::initializer_list<float> draws)
{
    script(t, std::vector<float>(draws));
}

// The number of draws made since the cursor stood at `from` (no wrap).
inline int drawsSince(const RandomTable& t, int from)
{
    return t.cursor - from;
}

inline QString statusAt(int run, int day, int hour)
{
    return QStringLiteral("Run %1 Day %2  Hour %3").arg(run).arg(day).arg(hour);
}

// A temporary working directory with the tiny world's workplace files; the
// previous working directory comes back when it goes.
class TinyWorld {
public:
    explicit TinyWorld(int householdsPerCity = 4,
                       const std::array<TypeRecord, 14>& types = tinyTypes())
        : m_previous(QDir::currentPath())
    {
        resetConstants();
        setTinyTables(householdsPerCity);
        m_ok = m_dir.isValid() && writeWorkplaceFiles(m_dir.path(), workplaceFileText(types)) &&
               QDir::setCurrent(m_dir.path());
    }
    ~TinyWorld() { QDir::setCurrent(m_previous); }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Position of a workplace in its city's list, or -1 for none.
inline int positionOf(const City& city, const Location* workplace)
{
    for (std::size_t i = 0; i < city.workplaces.size(); ++i)
        if (&city.workplaces[i] == workplace)
            return static_cast<int>(i);
    return -1;
}

} // namespace fixture
