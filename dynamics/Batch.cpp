#include "Batch.h"

#include "RunFiles.h"
#include "Simulation.h"
#include "SimulationHost.h"

#include "../model/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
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

// Builds run r, executes it and keeps its series; the population goes with
// the Simulation at the end of this function.
RunRecord executeRun(const Settings& settings, int r, int threads, SimulationHost* host,
                     bool writesLocationLog, const RunOutputs& outputs)
{
    if (host)
        host->runStarted(r);
    RunRecord record;
    record.runNumber = r;
    // The run's outputs, told of its events in this order: its files first.
    RunFiles files;
    files.setWritesLocationLog(writesLocationLog);
    std::unique_ptr<OutcomesRecorder> recorder;
    std::unique_ptr<Simulation> sim;
    try {
        sim = std::make_unique<Simulation>(r, host, settings, threads);
        if (outputs.statisticsFiles)
            sim->addObserver(&files);
        if (outputs.outcomes) {
            recorder = std::make_unique<OutcomesRecorder>(settings.days, settings.cityCount);
            sim->addObserver(recorder.get());
        }
        // A city without its workplaces is no run of the batch's world.
        record.inputProblem = sim->inputProblem();
        if (record.inputProblem.isEmpty())
            sim->run();
        record.completed = record.inputProblem.isEmpty() && sim->completed();
        record.population = sim->population;
        record.populationDigest = sim->populationDigest();
        record.interventionDays = sim->interventionDays();
        record.trigger = sim->triggerSpan();
        record.series = sim->takeSeries();
        if (recorder)
            record.outcomes = recorder->take();
    } catch (const std::bad_alloc&) {
        // The population did not fit: the run is cut short like a stopped one.
        record.completed = false;
        record.outOfMemory = true;
    }
    if (!record.completed && sim)
        record.incompleteFiles = files.createdFiles();
    sim.reset();
#ifdef __GLIBC__
    // The population's memory is free now; give it back, or the allocator's
    // growing threshold for fresh mappings lets the next populations spread
    // over a heap that only grows.
    malloc_trim(0);
#endif
    if (host)
        host->runEnded(r, record.completed);
    return record;
}

} // namespace

int BatchRecord::completedCount() const
{
    int n = 0;
    for (const RunRecord& run : runs)
        n += run.completed ? 1 : 0;
    return n;
}

std::vector<const DaySeries*> BatchRecord::completedSeries() const
{
    std::vector<const DaySeries*> series;
    for (const RunRecord& run : runs)
        if (run.completed)
            series.push_back(&run.series);
    return series;
}

bool averageRuns(const std::vector<const DaySeries*>& runs, int days, SimulationHost* host)
{
    const char* name = "output_general_stats.txt";
    std::FILE* out = std::fopen(name, "w");
    if (!out && host)
        host->reportOutputError(QStringLiteral("Cannot create the output file %1 in %2: %3")
                                    .arg(QLatin1String(name), QFileInfo(name).absolutePath(),
                                         QString::fromLocal8Bit(std::strerror(errno))));
    if (out)
        std::fputs("Day\t\tInfected_total\t\tInfected_p\t\tInfected_s\n", out);

    const long long count = std::max<long long>(1, static_cast<long long>(runs.size()));
    for (int j = 0; j < days; ++j) {
        const int a = j + 1;
        if (host)
            host->setDay(a, a);
        // Sums of many runs of a large population pass the range of an int;
        // their quotient, a day's mean, does not.
        long long total = 0;
        long long virus1 = 0;
        long long virus2 = 0;
        for (const DaySeries* run : runs) {
            total += newOnDay(run->infectedTotal, j);
            virus1 += newOnDay(run->infectedP, j);
            virus2 += newOnDay(run->infectedS, j);
        }
        const int meanTotal = static_cast<int>(total / count);
        const int meanVirus1 = static_cast<int>(virus1 / count);
        const int meanVirus2 = static_cast<int>(virus2 / count);
        if (host) {
            host->setNewInfectedVirus1(a, meanVirus1);
            host->setNewInfectedVirus2(a, meanVirus2);
            host->setNewInfectedTotal(a, meanTotal);
        }
        if (out)
            std::fprintf(out, "%d\t\t%d\t\t\t%d\t\t\t%d\n", a, meanTotal, meanVirus1, meanVirus2);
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

bool summarizeBatch(const BatchRecord& batch, int days, SimulationHost* host)
{
    const std::vector<const DaySeries*> completed = batch.completedSeries();
    if (completed.empty())
        return true;
    return averageRuns(completed, days, host);
}

BatchRecord executeBatch(const Settings& settings, SimulationHost* host, int jobs,
                         const RunOutputs& outputs)
{
    BatchRecord batch;
    const int runCount = settings.runCount;
    batch.runCount = runCount;

    // One slot per run, each written by the thread that ran it.
    std::vector<RunRecord> records(static_cast<std::size_t>(std::max(runCount, 0)));
    std::vector<char> started(records.size(), 0);
    std::vector<int> numbers(records.size());
    for (int r = 0; r < runCount; ++r)
        numbers[r] = r;
    executeRuns(
        settings, host, jobs, numbers, jobs > 1,
        [&](RunRecord&& record) {
            const int r = record.runNumber;
            started[r] = 1;
            records[r] = std::move(record);
        },
        outputs);
    for (std::size_t r = 0; r < records.size(); ++r)
        if (started[r])
            batch.runs.push_back(std::move(records[r]));
    return batch;
}

void executeRuns(const Settings& settings, SimulationHost* host, int jobs,
                 const std::vector<int>& runNumbers, bool lastRunLogsLocations,
                 const std::function<void(RunRecord&&)>& finished, const RunOutputs& outputs)
{
    const int count = static_cast<int>(runNumbers.size());
    const int lastRun = settings.runCount - 1;
    jobs = std::max(1, std::min(jobs, count));
    // Each run in progress takes its share of the cores: the runs at a time
    // and their threads together fill what this process was given.
    const int threadsPerRun = ThreadTeam::threadsFor(settings.threadCount, jobs);

    // Runs are handed out in order; a stop lets no further run start, as in a
    // one-at-a-time batch. Runs side by side would all write the one
    // "locationCheck.txt": only the run whose log a one-at-a-time batch leaves
    // behind (the last) writes it then.
    std::atomic<int> next{0};
    // A run the memory cannot hold, or one whose inputs could not be read,
    // ends the batch as a stop would: with a message, not an abort, and
    // never as a success.
    std::atomic<bool> failed{false};
    auto worker = [&]() {
        for (;;) {
            if ((host && host->isStopRequested()) || failed)
                return;
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            const int r = runNumbers[i];
            RunRecord record = executeRun(settings, r, threadsPerRun, host,
                                          !lastRunLogsLocations || r == lastRun, outputs);
            if (!record.inputProblem.isEmpty()) {
                failed = true;
                if (host)
                    host->reportOutputError(
                        QStringLiteral("Run %1 was not run: %2; no further run was started")
                            .arg(r)
                            .arg(record.inputProblem));
            }
            if (record.outOfMemory) {
                failed = true;
                if (host)
                    host->reportOutputError(
                        QStringLiteral("Run %1 did not fit in memory and was cut short; no "
                                       "further run was started (fewer runs at a time need less)")
                            .arg(r));
            }
            finished(std::move(record));
        }
    };
    if (jobs == 1) {
        worker();
    } else {
        // Threads the system cannot give are done without: the runs go to
        // the threads there are, or to this one.
        std::vector<std::thread> threads;
        try {
            for (int t = 0; t < jobs; ++t)
                threads.emplace_back(worker);
        } catch (const std::system_error&) {
            if (host)
                host->setStatusText(QStringLiteral("%1 of %2 threads could be started")
                                        .arg(threads.size())
                                        .arg(jobs));
        }
        if (threads.empty())
            worker();
        for (auto& t : threads)
            t.join();
    }
}

QList<int> removeIncompleteRuns(const BatchRecord& batch)
{
    // A run cut short by Ctrl-C stopped at an arbitrary hour: its files would
    // read like a finished run's with fewer days. It can be run again exactly
    // from its seed, so they are removed rather than left behind.
    QList<int> removed;
    for (const RunRecord& run : batch.runs) {
        if (run.completed)
            continue;
        for (const QString& file : run.incompleteFiles)
            QFile::remove(file);
        removed << run.runNumber;
    }
    return removed;
}
