/*
 * Estimates the memory one run of a batch takes and how many runs fit side by side. Average
 * household size times the households of the chosen cities gives the people, the people give the
 * bytes, and the bytes are weighed against what the machine and the process limits leave. Thread
 * stacks count only under an address-space limit, where reserved but untouched memory is charged
 * too.
 */
#include "BatchMemory.h"

#include "../model/InputTables.h"
#include "../model/Settings.h"
#include "../model/ThreadTeam.h"

#include <QFile>

#include <algorithm>
#include <thread>

#include <sys/resource.h>

namespace BatchMemory {

// Each row's share is its cumulative value less the row before, so row 0 serves only as the
// baseline. Cumulative values 0, 0.4, 1 with households of 1 and 3 people give 0.4 + 1.8 = 2.2.
double peoplePerHousehold()
{
    const InputTables& t = inputTables();
    double perHousehold = 0;
    for (int row = 1; row < HouseholdRows; ++row)
        perHousehold +=
            (t.householdTable[row].adults + t.householdTable[row].children) *
            double(t.householdTable[row].cumulative - t.householdTable[row - 1].cumulative);
    return perHousehold;
}

double expectedPeople(const Settings& k)
{
    const InputTables& t = inputTables();
    const double perHousehold = peoplePerHousehold();
    double people = 0;
    for (int i = 0; i < k.cityCount && i < RegionRows; ++i)
        people += perHousehold * (k.scaledPopulation != 0 ? t.regionTable[i].householdsScaled
                                                          : t.regionTable[i].householdsUnscaled);
    return people;
}

double bytesPerRun(double people)
{
    return 20e6 + 200 * std::max(0.0, people);
}

double availableBytes()
{
    double available = -1;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : meminfo.readAll().split('\n'))
            if (line.startsWith("MemAvailable:"))
                available = line.mid(13).trimmed().split(' ').first().toDouble() * 1024;
    }
    // Under an address-space limit (ulimit -v) the program itself, its
    // libraries and every thread's stack count as well: about 200 MB.
    rlimit limit{};
    // The tighter of the two bounds wins; where /proc/meminfo gave nothing, the limit alone
    // decides.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const double room = double(limit.rlim_cur) - 200e6;
        available = available < 0 ? room : std::min(available, room);
    }
    return available;
}

namespace {

bool addressSpaceLimited()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

double stackBytes()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return double(limit.rlim_cur) + 1e6;
    return 9e6;
}

} // namespace

// With 10 GB available and a million people a run takes 220 MB, so 8 GB / 220 MB lets 36 runs in,
// fewer if fewer are wanted.
int runsThatFit(int wanted, double available, double people, int threadsPerRun)
{
    if (available < 0)
        return wanted;
    const double perRun = bytesPerRun(people, threadsPerRun);
    const int fit = static_cast<int>(available * 0.8 / perRun);
    return std::max(0, std::min(wanted, fit));
}

double bytesPerRun(double people, int threadsPerRun)
{
    return bytesPerRun(people) +
           (addressSpaceLimited() ? std::max(1, threadsPerRun) * stackBytes() : 0.0);
}

int threadsPerRun(const Settings& k)
{
    // The run's own thread and its team's helpers, at their most (one run
    // at a time), and a thread of the batch besides.
    return 1 + ThreadTeam::threadsFor(k.threadCount, 1);
}

} // namespace BatchMemory
