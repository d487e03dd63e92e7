// Generations: the people infected without an infector form generation 1,
// those they infect generation 2, and so on. Each generation's reproduction
// number is the mean number of people its members infected.

#include "Simulation.h"

#include "../model/City.h"

void City::writeGenerations()
{
    const QString name =
        QStringLiteral("Run_%1_City_no%2_R_Output.txt").arg(simulation->runNumber).arg(index);
    std::FILE* out = simulation->createOutput(name);
    if (out)
        std::fputs("Generation   Generation_size_p   Avg_R_p   Generation_size_s   Avg_R_s\n", out);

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
    for (int g = 1; g <= generations; ++g) {
        // The file shows the quotient as computed; the tables keep it in single
        // precision for the run's combined file.
        const double rp = sizeP[g] > 0 ? static_cast<double>(sumP[g]) / sizeP[g] : 0.0;
        const double rs = sizeS[g] > 0 ? static_cast<double>(sumS[g]) / sizeS[g] : 0.0;
        generationSizeP[g - 1] = sizeP[g];
        generationSizeS[g - 1] = sizeS[g];
        generationRP[g - 1] = static_cast<float>(rp);
        generationRS[g - 1] = static_cast<float>(rs);
        if (out)
            std::fprintf(out, "\t%d\t\t\t%d\t\t\t%f\t\t\t%d\t\t\t%f \n", g, sizeP[g], rp,
                         sizeS[g], rs);
    }
    simulation->closeOutput(out, name);
}

void Simulation::writeReproductionFile(int generations)
{
    const QString name = QStringLiteral("Run_no%1output_R.txt").arg(runNumber);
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
        for (const auto& c : cities) {
            if (i >= static_cast<int>(c->generationSizeP.size()))
                continue;
            sizeP += c->generationSizeP[i];
            sizeS += c->generationSizeS[i];
            // A plain mean of the cities' means, over the cities where the
            // generation infected anybody; over no city it is 0/0.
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
