#include "Batch.h"

#include "Simulation.h"
#include "SimulationHost.h"

#include "../model/SimConstants.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The newly infected of day index j from a cumulative series, or nothing for
// a day the run did not reach.
int newOnDay(const std::vector<int>& series, int j)
{
    if (j >= static_cast<int>(series.size()))
        return 0;
    return j == 0 ? series[0] : series[j] - series[j - 1];
}

} // namespace

bool averageRuns(const std::vector<std::unique_ptr<Simulation>>& runs, int executed, int runCount,
                 int days, SimulationHost* host)
{
    std::vector<const DaySeries*> series;
    const int n = std::min<int>(executed, static_cast<int>(runs.size()));
    for (int r = 0; r < n; ++r)
        series.push_back(&runs[r]->series());
    return averageRuns(series, runCount, days, host);
}

bool averageRuns(const std::vector<const DaySeries*>& runs, int runCount, int days,
                 SimulationHost* host)
{
    const char* name = "output_general_stats.txt";
    std::FILE* out = std::fopen(name, "w");
    if (!out && host)
        host->reportOutputError(QStringLiteral("Cannot create the output file %1 in %2: %3")
                                    .arg(QLatin1String(name), QFileInfo(name).absolutePath(),
                                         QString::fromLocal8Bit(std::strerror(errno))));
    if (out)
        std::fputs("Day\t\tInfected_total\t\tInfected_p\t\tInfected_s\n", out);

    for (int j = 0; j < days; ++j) {
        const int a = j + 1;
        if (host)
            host->setDay(a, a);
        int total = 0;
        int virus1 = 0;
        int virus2 = 0;
        for (const DaySeries* run : runs) {
            total += newOnDay(run->infectedTotal, j);
            virus1 += newOnDay(run->infectedP, j);
            virus2 += newOnDay(run->infectedS, j);
        }
        total /= runCount;
        virus1 /= runCount;
        virus2 /= runCount;
        if (host) {
            host->setNewInfectedVirus1(a, virus1);
            host->setNewInfectedVirus2(a, virus2);
            host->setNewInfectedTotal(a, total);
        }
        if (out)
            std::fprintf(out, "%d\t\t%d\t\t\t%d\t\t\t%d\n", a, total, virus1, virus2);
    }
    if (!out)
        return false;
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
        if (host)
            host->reportOutputError(
                QStringLiteral("Cannot write the output file %1").arg(QLatin1String(name)));
        return false;
    }
    return true;
}

int executeBatch(SimulationHost* host, int jobs, std::vector<std::unique_ptr<Simulation>>& runs)
{
    const int runCount = SimConstants::instance()->runCount;
    runs.clear();
    runs.resize(runCount);
    std::vector<int> numbers(runCount);
    for (int r = 0; r < runCount; ++r)
        numbers[r] = r;
    executeRuns(host, jobs, numbers, jobs > 1,
                [&runs](std::unique_ptr<Simulation> sim) { runs[sim->runNumber] = std::move(sim); });
    // The runs executed are the leading ones that exist.
    int executed = 0;
    while (executed < runCount && runs[executed])
        ++executed;
    runs.resize(executed);
    return executed;
}

void executeRuns(SimulationHost* host, int jobs, const std::vector<int>& runNumbers,
                 bool lastRunLogsLocations,
                 const std::function<void(std::unique_ptr<Simulation>)>& finished)
{
    const int count = static_cast<int>(runNumbers.size());
    const int lastRun = SimConstants::instance()->runCount - 1;
    jobs = std::max(1, std::min(jobs, count));

    // Runs are handed out in order; a stop lets no further run start, as in a
    // sequential batch, and the runs started before it still finish their files.
    std::atomic<int> next{0};
    auto worker = [&]() {
        for (;;) {
            if (host && host->isStopRequested())
                return;
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            const int r = runNumbers[i];
            auto sim = std::make_unique<Simulation>(r, host);
            if (lastRunLogsLocations)
                sim->setWritesLocationLog(r == lastRun);
            sim->run();
            sim->releasePopulation();
            finished(std::move(sim));
        }
    };
    if (jobs == 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        for (int t = 0; t < jobs; ++t)
            threads.emplace_back(worker);
        for (auto& t : threads)
            t.join();
    }
}
