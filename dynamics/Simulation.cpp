#include "Simulation.h"

#include "SimulationHost.h"

#include "../model/SimConstants.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<int> livingRuns{0};
std::atomic<int> peakRuns{0};

void countBuiltRun()
{
    const int now = ++livingRuns;
    int peak = peakRuns.load();
    while (now > peak && !peakRuns.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

int Simulation::living()
{
    return livingRuns.load();
}

int Simulation::peakLiving()
{
    return peakRuns.load();
}

void Simulation::resetPeakLiving()
{
    peakRuns.store(livingRuns.load());
}

Simulation::Simulation(int runNumber, SimulationHost* host)
    : runNumber(runNumber),
      randomTable(static_cast<int>(static_cast<unsigned>(SimConstants::instance()->seed) +
                                   static_cast<unsigned>(runNumber))),
      mainWindow(host), m_days(SimConstants::instance()->days)
{
    countBuiltRun();
    build();
}

Simulation::Simulation(int runNumber, SimulationHost* host, const RandomTable& table)
    : runNumber(runNumber), randomTable(table), mainWindow(host),
      m_days(SimConstants::instance()->days)
{
    countBuiltRun();
    build();
}

Simulation::~Simulation()
{
    for (std::FILE* f : {m_runFile, m_locationLog})
        if (f)
            std::fclose(f);
    --livingRuns;
}

// Cities are built in order from the one random stream: city 1 continues where
// city 0 stopped, and the hour loop continues where the last city stopped.
void Simulation::build()
{
    // Errand hours trunc(U(8, 20)) on weekdays and trunc(U(10, 21)) on weekend
    // days, per table entry. A table that cannot give three distinct hours at
    // all (every entry 1.0, for instance) would make the repeated draw endless;
    // within one cycle every drawable entry (1 to 9999) comes up, so a table
    // that can, does.
    for (int weekend = 0; weekend < 2; ++weekend) {
        const int lo = weekend ? 10 : 8;
        const int hi = weekend ? 21 : 20;
        bool seen[32] = {};
        int distinct = 0;
        for (int i = 1; i <= RandomTable::Size; ++i) {
            const int hour = static_cast<int>(lo + static_cast<long double>(hi - lo) * randomTable.entries[i]);
            m_errandHour[weekend][i] = static_cast<std::int8_t>(hour);
            if (i < RandomTable::Size && !seen[hour - lo]) {
                seen[hour - lo] = true;
                ++distinct;
            }
        }
        m_errandHoursPossible[weekend] = distinct >= 3;
    }
    const int count = SimConstants::instance()->cityCount;
    cities.reserve(count);
    for (int i = 0; i < count; ++i) {
        cities.push_back(std::make_unique<City>(i, i == 0, this));
        population += cities.back()->population;
        reportStatus(QStringLiteral("city %1 for run %2 generated").arg(i).arg(runNumber));
    }
    for (const auto& c : cities)
        c->knowCities(cities);
}

void Simulation::reportStatus(const QString& text)
{
    if (mainWindow)
        mainWindow->setStatusText(text);
}

bool Simulation::stopRequested() const
{
    return mainWindow && mainWindow->isStopRequested();
}

bool Simulation::anyCityActive() const
{
    for (const auto& c : cities)
        if (c->isActive())
            return true;
    return false;
}

Person* Simulation::newVisitor(int age, City* city)
{
    const std::size_t number = m_visitors.size();
    m_visitors.emplace_back(age, city);
    Person* v = &m_visitors.back();
    v->householdIndex = static_cast<std::int32_t>(-1 - static_cast<long long>(number));
    return v;
}

void Simulation::run()
{
    m_runFile = createOutput(QStringLiteral("Run_no%1_output_general_stats.txt").arg(runNumber));
    if (m_runFile)
        std::fputs("Day  Population  Infected_total  Infected_p  Recovered_p  Infected_s  "
                   "Recovered_s  Infected_p_only  Infected_s_only coinfected_s_p reinfected_s_p "
                   "coinfected_p_s reinfected_p_s coinfected_sim\n",
                   m_runFile);
    for (auto& c : cities)
        c->openOutputs();

    int lastDay = 0;
    for (int h = 0; anyCityActive() && !stopRequested(); ++h) {
        const int day = h / 24 + 1;
        const int hour = h % 24 + 1;
        lastDay = day;
        reportStatus(QStringLiteral("Run %1 Day %2  Hour %3").arg(runNumber).arg(day).arg(hour));
        for (auto& c : cities) {
            if (!c->isActive() || stopRequested())
                continue;
            c->step(hour, day);
            if (hour == 23)
                addDailyTotals(*c);
        }
        if (hour == 24)
            endDay(day);
    }
    // A stop that came before the last city's last day leaves it active.
    m_completed = !anyCityActive();
    finish(lastDay);
}

void Simulation::addDailyTotals(const City& city)
{
    recoveredTodayP += city.recoveredP;
    recoveredTodayS += city.recoveredS;
    for (int c = 0; c < InfectionCategoryCount; ++c)
        cumulativeInCategory[c] += city.newInCategory[c];
    const auto& t = cumulativeInCategory;
    infectedP = t[POnly] + t[CoinfectedSP] + t[ReinfectedSP] + t[CoinfectedSim];
    infectedS = t[SOnly] + t[CoinfectedPS] + t[ReinfectedPS] + t[CoinfectedSim];
    infectedTotal = t[CoinfectedSim] + t[SOnly] + t[POnly];
}

void Simulation::endDay(int day)
{
    m_series.infectedP.push_back(infectedP);
    m_series.infectedS.push_back(infectedS);
    m_series.infectedTotal.push_back(infectedTotal);
    if (m_runFile) {
        const auto& t = cumulativeInCategory;
        std::fprintf(m_runFile,
                     "%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d \n",
                     day, population, infectedTotal, infectedP, recoveredTodayP, infectedS,
                     recoveredTodayS, t[POnly], t[SOnly], t[CoinfectedSP], t[ReinfectedSP],
                     t[CoinfectedPS], t[ReinfectedPS], t[CoinfectedSim]);
    }
    recoveredTodayP = 0;
    recoveredTodayS = 0;
    if (mainWindow)
        mainWindow->dayEnded(runNumber, day);
}

void Simulation::finish(int lastDay)
{
    closeOutput(m_runFile, QStringLiteral("Run_no%1_output_general_stats.txt").arg(runNumber));
    for (auto& c : cities) {
        c->closeOutputs();
        c->writeGenerations();
    }
    writeReproductionFile(std::min(lastDay, m_days));
}

std::FILE* Simulation::createOutput(const QString& name)
{
    std::FILE* f = std::fopen(QFile::encodeName(name).constData(), "w");
    if (!f) {
        const QString message = QStringLiteral("Cannot create the output file %1 in %2: %3")
                                    .arg(name, QFileInfo(name).absolutePath(),
                                         QString::fromLocal8Bit(std::strerror(errno)));
        m_outputErrors << message;
        if (mainWindow)
            mainWindow->reportOutputError(message);
    } else {
        m_createdFiles << name;
    }
    return f;
}

void Simulation::closeOutput(std::FILE*& file, const QString& name)
{
    if (!file)
        return;
    const bool failed = std::ferror(file) != 0;
    const int err = errno;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (failed || closeFailed) {
        const QString message = QStringLiteral("Cannot write the output file %1: %2")
                                    .arg(name, QString::fromLocal8Bit(std::strerror(err)));
        m_outputErrors << message;
        if (mainWindow)
            mainWindow->reportOutputError(message);
    }
}

// "locationCheck.txt" is one file per run that all cities write into through
// one handle, opened by the first city and closed after the last.
std::FILE* Simulation::locationLog()
{
    if (m_locationLogUsers++ == 0 && m_writeLocationLog)
        m_locationLog = createOutput(QStringLiteral("locationCheck.txt"));
    return m_locationLog;
}

void Simulation::releaseLocationLog()
{
    if (--m_locationLogUsers == 0)
        closeOutput(m_locationLog, QStringLiteral("locationCheck.txt"));
}
