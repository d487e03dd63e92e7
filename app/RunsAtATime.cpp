#include "RunsAtATime.h"

#include "model/InputTables.h"
#include "model/SimConstants.h"

#include <QFile>

#include <algorithm>

int defaultRunsAtATime(int cores, double availableBytes, double people)
{
    cores = std::max(1, cores);
    if (availableBytes < 0)
        return cores;
    // A fifth is left for the window, the files' buffers and everything else.
    const double perRun = 20e6 + 200 * std::max(0.0, people);
    const int fit = static_cast<int>(availableBytes * 0.8 / perRun);
    return std::max(1, std::min(cores, fit));
}

double availableMemoryBytes()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').first().toDouble() * 1024;
    return -1;
}

double expectedPeople()
{
    const SimConstants& k = *SimConstants::instance();
    const InputTables& t = inputTables();
    double perHousehold = 0;
    for (int row = 1; row < HouseholdRows; ++row)
        perHousehold +=
            (t.householdTable[row].adults + t.householdTable[row].children) *
            double(t.householdTable[row].cumulative - t.householdTable[row - 1].cumulative);
    double people = 0;
    for (int i = 0; i < k.cityCount && i < RegionRows; ++i)
        people += perHousehold * (k.scaledPopulation != 0 ? t.regionTable[i].householdsScaled
                                                          : t.regionTable[i].householdsUnscaled);
    return people;
}
