// Generations: the people infected without an infector form generation 1,
// those they infect generation 2, and so on. Each generation's reproduction
// number is the mean number of people its members infected.

#include "../model/City.h"

GenerationTable City::closeGenerations()
{
    // Residents only, household by household, adults first; travellers count
    // through their households, visitors not at all.
    const int generations = static_cast<int>(generationSizeP.size());
    std::vector<int> sizeP(generations + 1, 0), sizeS(generations + 1, 0);
    std::vector<long long> sumP(generations + 1, 0), sumS(generations + 1, 0);
    for (const Person& p : residents) {
        if (p.generationP >= 1 && p.generationP <= generations) {
            ++sizeP[p.generationP];
            sumP[p.generationP] += p.secondaryCountP;
        }
        if (p.generationS >= 1 && p.generationS <= generations) {
            ++sizeS[p.generationS];
            sumS[p.generationS] += p.secondaryCountS;
        }
    }
    GenerationTable table;
    table.sizeP.assign(sizeP.begin() + 1, sizeP.end());
    table.sizeS.assign(sizeS.begin() + 1, sizeS.end());
    table.meanP.resize(static_cast<std::size_t>(generations));
    table.meanS.resize(static_cast<std::size_t>(generations));
    for (int g = 1; g <= generations; ++g) {
        // The table keeps the quotient as computed (the city's file shows it
        // so); the city keeps it in single precision for the run's combined
        // figures.
        const double rp = sizeP[g] > 0 ? static_cast<double>(sumP[g]) / sizeP[g] : 0.0;
        const double rs = sizeS[g] > 0 ? static_cast<double>(sumS[g]) / sizeS[g] : 0.0;
        table.meanP[g - 1] = rp;
        table.meanS[g - 1] = rs;
        generationSizeP[g - 1] = sizeP[g];
        generationSizeS[g - 1] = sizeS[g];
        generationRP[g - 1] = static_cast<float>(rp);
        generationRS[g - 1] = static_cast<float>(rs);
    }
    return table;
}
