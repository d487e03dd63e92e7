// flu-bench: prints the time to build one run's population, the wall time of a
// run, person-days and person-hours simulated per second, the CPU time the
// run took beside its wall time, and peak memory per person, for the scaled
// or the unscaled population of a data folder. Person-days per second compare
// directly with simulators that step a day (or half a day) at a time.
//
//   flu-bench [--unscaled] [--days N] [--runs N] [--threads N[,N...]] [DATA_DIR]
//
// --threads runs the same runs with each number of threads in turn (one run
// thread by default) and prints each count's figures and its speed-up over the
// first count; the runs are the same draw for draw whatever the count.
//
// DATA_DIR defaults to the current folder. Output files of the runs are written
// into a temporary folder that is removed afterwards.

#include "dynamics/RunFiles.h"
#include "dynamics/Simulation.h"
#include "dynamics/SimulationHost.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <vector>
#include <sys/resource.h>

namespace {

struct QuietHost : SimulationHost {
    void setStatusText(const QString&) override {}
    bool isStopRequested() const override { return false; }
    void setDay(int, double) override {}
    void setNewInfectedTotal(int, double) override {}
    void setNewInfectedVirus1(int, double) override {}
    void setNewInfectedVirus2(int, double) override {}
    void reportOutputError(const QString& m) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(m));
    }
};

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// CPU time of the whole process so far, every thread, user and system.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    bool unscaled = false;
    int days = 125;
    int runs = 1;
    std::vector<int> threadCounts{1};
    QString dataDir = QDir::currentPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--unscaled"))
            unscaled = true;
        else if (args[i] == QLatin1String("--days") && i + 1 < args.size())
            days = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--threads") && i + 1 < args.size()) {
            threadCounts.clear();
            for (const QString& n : args[++i].split(QLatin1Char(',')))
                if (n.toInt() > 0)
                    threadCounts.push_back(n.toInt());
            if (threadCounts.empty()) {
                std::fprintf(stderr, "flu-bench: --threads takes counts from 1 up, as 1,2,4,8\n");
                return 2;
            }
        } else
            dataDir = QDir(args[i]).absolutePath();
    }

    SimConstants& k = *SimConstants::instance();
    LoadStatus s = k.loadConstants(dataDir);
    if (s) {
        k.scaledPopulation = unscaled ? 0 : 1;
        k.days = days;
        s = loadInputTables(k, dataDir);
    }
    if (!s) {
        std::fprintf(stderr, "flu-bench: %s\n", qPrintable(s.message));
        return 3;
    }
    QTemporaryDir out;
    // Workplace files are read from the current folder; output goes to `out`.
    for (const QString& name : QDir(dataDir).entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(QDir(dataDir).filePath(name), out.filePath(name));
    QDir::setCurrent(out.path());

    QuietHost host;
    double firstRun = 0;
    for (const int threads : threadCounts) {
        std::printf("population: %s, %d cities, %d days, %d run(s), %d thread%s a run\n",
                    unscaled ? "unscaled" : "scaled", k.cityCount, days, runs, threads,
                    threads == 1 ? "" : "s");
        double buildTotal = 0, runTotal = 0, cpuTotal = 0;
        long long personHours = 0;
        int people = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer clock;
            clock.start();
            Simulation sim(r, &host, k.settings(), threads);
            // The statistics files, as a batch writes them, are part of a run's work.
            RunFiles files;
            sim.addObserver(&files);
            const double build = clock.nsecsElapsed() / 1e9;
            people = sim.population;
            const double cpuBefore = cpuSeconds();
            clock.restart();
            sim.run();
            const double run = clock.nsecsElapsed() / 1e9;
            const double cpu = cpuSeconds() - cpuBefore;
            const long long days = static_cast<long long>(sim.population) * sim.seriesLength();
            const long long hours = days * 24;
            std::printf("run %d: %d people, built in %.3f s, %d days run in %.3f s (CPU %.3f s), "
                        "%.3g person-days/s, %.3g person-hours/s\n",
                        r, sim.population, build, sim.seriesLength(), run, cpu, days / run,
                        hours / run);
            buildTotal += build;
            runTotal += run;
            cpuTotal += cpu;
            personHours += hours;
        }
        if (firstRun == 0)
            firstRun = runTotal;
        const double peak = peakMegabytes();
        std::printf("mean build %.3f s, mean run %.3f s, %.3g person-days/s, %.3g person-hours/s\n",
                    buildTotal / runs, runTotal / runs, personHours / 24.0 / runTotal,
                    personHours / runTotal);
        std::printf("threads %d: run wall time %.3f of %d thread%s, CPU time %.2f of wall time\n",
                    threads, runTotal / firstRun, threadCounts.front(),
                    threadCounts.front() == 1 ? "'s" : "s'", cpuTotal / runTotal);
        std::printf("peak memory %.1f MB, %.0f bytes per person\n", peak,
                    peak * 1024 * 1024 / people);
    }
    return 0;
}
