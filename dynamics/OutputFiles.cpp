// The statistics files of a run: the city daily files and the location log.
// Formats are printf-style and fixed; nothing in the program reads them back.

#include "Simulation.h"

#include "../model/City.h"

void City::openOutputs()
{
    const QString name = QStringLiteral("Run_%1_City_no%2_dailyStatistics.txt")
                             .arg(simulation->runNumber)
                             .arg(index);
    dailyFile = simulation->createOutput(name);
    // One handle for the whole run: the cities' lines follow each other in the
    // order they are written.
    locationCheckFile = simulation->locationLog();
    if (dailyFile)
        std::fputs("Day  Population  Infected_p  Recovered_p  Infected_s  Recovered_s  "
                   "Infected_p_only  Infected_s_only coinfected_s_p reinfected_s_p "
                   "coinfected_p_s reinfected_p_s coinfected_sim\n",
                   dailyFile);
}

void City::closeOutputs()
{
    locationCheckFile = nullptr;
    simulation->releaseLocationLog();
    simulation->closeOutput(dailyFile,
                            QStringLiteral("Run_%1_City_no%2_dailyStatistics.txt")
                                .arg(simulation->runNumber)
                                .arg(index));
}

void City::writeLocationLines(int hour, int day)
{
    if (!locationCheckFile)
        return;
    std::fprintf(locationCheckFile, "There are %d household people in the hour %d and day %d \n",
                 householdPresent, hour, day);
    std::fprintf(locationCheckFile, "There are %d business people in the hour %d and day %d \n",
                 businessPresent, hour, day);
}

void City::writeDailyLine()
{
    if (!dailyFile)
        return;
    const auto& t = totalInCategory;
    std::fprintf(dailyFile,
                 "%d    %d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d\t\t%d \n",
                 dayCounter, population, totalInfectedP, recoveredP, totalInfectedS, recoveredS,
                 t[POnly], t[SOnly], t[CoinfectedSP], t[ReinfectedSP], t[CoinfectedPS],
                 t[ReinfectedPS], t[CoinfectedSim]);
}
