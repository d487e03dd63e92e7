/*
 * Turns the events of a run into text files. The start opens the run's totals, one daily file per
 * city and the shared log; hour and day events append lines to them; the closing events shut each
 * one and write the reproduction tables in one go. A null handle means that a file is not open,
 * whether it failed, was switched off or is already closed, and the line writers skip it. Files
 * are opened through createOutput and, outside the destructor, shut through closeOutput, which is
 * where failures are gathered.
 */
#include "RunFiles.h"

#include "Simulation.h"
#include "SimulationHost.h"

#include "../model/City.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

RunFiles::~RunFiles()
{
    // Files still open here belong to a run that never ended (it was built
    // and dropped, or left by an exception): they are closed, unreported.
    for (std::FILE* f : m_dailyFiles)
        if (f)
            std::fclose(f);
    // closeOutput nulls each handle it closes, so after a completed run nothing is left here to
    // close twice.
    for (std::FILE* f : {m_runFile, m_locationLog})
        if (f)
            std::fclose(f);
}

QString RunFiles::cityFileName(int city, const char* kind) const
{
    // Run 3, city 0 and kind "R_Output" give "Run_3_City_no0_R_Output.txt".
    return QStringLiteral("Run_%1_City_no%2_%3.txt")
        .arg(m_runNumber)
        .arg(city)
        .arg(QLatin1String(kind));
}

// The run's file first, then each city's daily file; the first city opens
// the location log right after its own file.
void RunFiles::runStarted(const Simulation& run)
{
    // Host and run number are set before the first file is created: createOutput reports to the
    // host, and every name but the log's carries the number.
    m_host = run.host;
    m_runNumber = run.runNumber;
    m_runFile = createOutput(QStringLiteral("Run_no%1_output_general_stats.txt").arg(m_runNumber));
    if (m_runFile)
        std::fputs("Day  Population  Infected_total  Infected_p  Recovered_p  Infected_s  "
                   "Recovered_s  Infected_p_only  Infected_s_only coinfected_s_p reinfected_s_p "
                   "coinfected_p_s reinfected_p_s coinfected_sim\n",
                   m_runFile);
    // Each slot starts null, so a city whose file cannot be created simply gets no lines.
    m_dailyFiles.assign(run.cities.size(), nullptr);
    for (const auto& c : run.cities) {
        // City indices must lie below the number of cities, as they address this vector directly.
        std::FILE*& daily = m_dailyFiles[static_cast<std::size_t>(c->index)];
        daily = createOutput(cityFileName(c->index, "dailyStatistics"));
        // The count stands left of && so that it rises for each city even with the log switched
        // off. Three cities bring it to 3, and only the first, finding 0, tries to open the log.
        if (m_locationLogUsers++ == 0 && m_writeLocationLog)
            m_locationLog = createOutput(QStringLiteral("locationCheck.txt"));
        if (daily)
            std::fputs("Day  Population  Infected_p  Recovered_p  Infected_s  Recovered_s  "
                       "Infected_p_only  Infected_s_only coinfected_s_p reinfected_s_p "
                       "coinfected_p_s reinfected_p_s coinfected_sim\n",
                       daily);
    }
}

void RunFiles::hourCounted(const City& city, int hour, int day)
{
    // Null when this run does not write the log or could not create it.
    if (!m_locationLog)
        return;
    std::fprintf(m_locationLog, "There are %d household people in the hour %d and day %d \n",
                 city.householdPresent, hour, day);
    std::fprintf(m_locationLog, "There are %d business people in the hour %d and day %d \n",
                 city.businessPresent, hour, day);
}

// A city stepped outside run() (as tests do) has no file open.
void RunFiles::cityDayEnded(const City& city)
{
    // A negative index becomes a huge unsigned value, so the one size test below rejects it too.
    const auto i = static_cast<std::size_t>(city.index);
    std::FILE* daily = i < m_dailyFiles.size() ? m_dailyFiles[i] : nullptr;
    if (!daily)
        return;
    const auto& t = city.totalInCategory;
    std::fprintf(daily,
                 "%d    %d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d \n",
                 city.dayCounter, city.population, city.totalInfectedP, city.recoveredP,
                 city.totalInfectedS, city.recoveredS, t[POnly], t[SOnly], t[CoinfectedSP],
                 t[ReinfectedSP], t[CoinfectedPS], t[ReinfectedPS], t[CoinfectedSim]);
}

void RunFiles::dayEnded(const Simulation& run, int day)
{
    if (!m_runFile)
        return;
    const auto& t = run.cumulativeInCategory;
    // The fourteen values must keep the order of the header's columns; the daily files have
    // thirteen, without the infected total.
    std::fprintf(
        m_runFile,
        "%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d \n", day,
        run.population, run.infectedTotal, run.infectedP, run.recoveredTodayP, run.infectedS,
        run.recoveredTodayS, t[POnly], t[SOnly], t[CoinfectedSP], t[ReinfectedSP], t[CoinfectedPS],
        t[ReinfectedPS], t[CoinfectedSim]);
}

void RunFiles::hoursEnded(const Simulation&)
{
    // The name is built again for the error message alone, and must match the one used in
    // runStarted.
    closeOutput(m_runFile, QStringLiteral("Run_no%1_output_general_stats.txt").arg(m_runNumber));
}

// A city lets go of the location log and closes its daily file, then writes
// its generation file.
void RunFiles::generationsClosed(const City& city, const GenerationTable& generations)
{
    // Counts down once per city, mirroring runStarted: with three cities the third call reaches 0
    // and closes the log. If it was never opened, closeOutput ignores the null handle.
    if (--m_locationLogUsers == 0)
        closeOutput(m_locationLog, QStringLiteral("locationCheck.txt"));
    closeOutput(m_dailyFiles[static_cast<std::size_t>(city.index)],
                cityFileName(city.index, "dailyStatistics"));

    const QString name = cityFileName(city.index, "R_Output");
    std::FILE* out = createOutput(name);
    if (!out)
        return;
    std::fputs("Generation   Generation_size_p   Avg_R_p   Generation_size_s   Avg_R_s\n", out);
    // Generations are numbered from 1 in the file. The size of sizeP bounds the loop, so the other
    // three columns must be at least as long.
    for (std::size_t g = 0; g < generations.sizeP.size(); ++g)
        std::fprintf(out, "\t%d\t\t\t%d\t\t\t%f\t\t\t%d\t\t\t%f \n", static_cast<int>(g + 1),
                     generations.sizeP[g], generations.meanP[g], generations.sizeS[g],
                     generations.meanS[g]);
    closeOutput(out, name);
}

// The run's reproduction numbers: per generation the summed sizes of the
// cities and a plain mean of the cities' means, over the cities where the
// generation infected anybody; over no city it is 0/0.
void RunFiles::runEnded(const Simulation& run, int generations)
{
    // Written first, so the trigger days are kept even when the reproduction file cannot be
    // created and the method returns early.
    writeTriggerDays(run);
    const QString name = QStringLiteral("Run_no%1output_R.txt").arg(m_runNumber);
    std::FILE* out = createOutput(name);
    if (!out)
        return;
    std::fputs("Generation   Generation_size_p   Avg_R_p   Generation_size_s   Avg_R_s   \n", out);
    for (int i = 0; i < generations; ++i) {
        int sizeP = 0;
        int sizeS = 0;
        float sumP = 0;
        float sumS = 0;
        int citiesP = 0;
        int citiesS = 0;
        for (const auto& c : run.cities) {
            // Cities may have tallied fewer generations than the run asks for; such a city adds
            // nothing to this line.
            if (i >= static_cast<int>(c->generationSizeP.size()))
                continue;
            sizeP += c->generationSizeP[i];
            sizeS += c->generationSizeS[i];
            // Means of 1.5, 0 and 2.5 give 4.0 / 2 = 2.0, not 4.0 / 3. Cities are not weighted by
            // size, and each virus has its own divisor.
            if (c->generationRP[i] > 0) {
                sumP += c->generationRP[i];
                ++citiesP;
            }
            if (c->generationRS[i] > 0) {
                sumS += c->generationRS[i];
                ++citiesS;
            }
        }
        const float meanP = sumP / static_cast<float>(citiesP);
        const float meanS = sumS / static_cast<float>(citiesS);
        std::fprintf(out, "%d\t\t\t%d\t\t\t\t%f\t\t\t%d\t\t\t\t%f\n", i + 1, sizeP, double(meanP),
                     sizeS, double(meanS));
    }
    closeOutput(out, name);
}

// A run whose closure or distancing waits for the trigger says when it held:
// the run days it started and ended (0 for a trigger that never started, or
// that still held when the run ended).
void RunFiles::writeTriggerDays(const Simulation& run)
{
    const Settings& k = run.settings;
    if (!k.hasTrigger())
        return;
    const QString name = QStringLiteral("Run_no%1_trigger.txt").arg(m_runNumber);
    std::FILE* out = createOutput(name);
    if (!out)
        return;
    const TriggerSpan span = run.triggerSpan();
    std::fprintf(out, "level_per_100k\tstarted\tended\n%g\t%d\t%d\n", double(k.triggerCasesPer100k),
                 span.first, span.last);
    closeOutput(out, name);
}

std::FILE* RunFiles::createOutput(const QString& name)
{
    // Mode "w" empties an existing file of that name, so a repeated run number overwrites its
    // earlier output. Names are relative and land in the current directory, which the error
    // message spells out.
    std::FILE* f = std::fopen(QFile::encodeName(name).constData(), "w");
    if (!f) {
        const QString message = QStringLiteral("Cannot create the output file %1 in %2: %3")
                                    .arg(name, QFileInfo(name).absolutePath(),
                                         QString::fromLocal8Bit(std::strerror(errno)));
        // Kept in the list even when there is no host to tell.
        m_outputErrors << message;
        if (m_host)
            m_host->reportOutputError(message);
    } else {
        m_createdFiles << name;
    }
    return f;
}

void RunFiles::closeOutput(std::FILE*& file, const QString& name)
{
    if (!file)
        return;
    // The stream's error flag stays set after a failed write, so the writers need not check each
    // fprintf and a file is reported once. It must be read before fclose, which ends the stream.
    const bool failed = std::ferror(file) != 0;
    const int err = errno;
    // Closing flushes the buffered text, so a full disk may show up only here.
    const bool closeFailed = std::fclose(file) != 0;
    // The handle is passed by reference so that the member itself is cleared; fclose invalidates
    // the stream even when it fails.
    file = nullptr;
    if (failed || closeFailed) {
        const QString message = QStringLiteral("Cannot write the output file %1: %2")
                                    .arg(name, QString::fromLocal8Bit(std::strerror(err)));
        m_outputErrors << message;
        if (m_host)
            m_host->reportOutputError(message);
    }
}
