#include "SimConstants.h"

#include "NumberReader.h"

#include <QDir>

#include <cfloat>

SimConstants* SimConstants::s_instance = nullptr;

SimConstants* SimConstants::create()
{
    s_instance = new SimConstants;
    return s_instance;
}

void SimConstants::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

SimConstants::~SimConstants() = default;

const QString& SimConstants::workplaceFile(int cityIndex) const
{
    return scaledPopulation != 0 ? scaledWorkplaceFiles.at(cityIndex)
                                 : unscaledWorkplaceFiles.at(cityIndex);
}

void SimConstants::setBuiltInValues()
{
    sheddingProfile = 0;
    vaccinationLikelihood = {0.434f, 0.277f, 0.199f, 0.1085f, 0.2315f, 0.3985f};
    antiviralCoverage = 0.5f;
    setDefaultEffectiveness();

    // The lists are rebuilt rather than appended to, so that loading twice in one
    // process (tests, a reload) still leaves four names per list.
    scaledWorkplaceFiles.clear();
    unscaledWorkplaceFiles.clear();
    for (int region = 1; region <= 4; ++region) {
        scaledWorkplaceFiles
            << QStringLiteral("workplaces_MI_region%1_scaled_Jan14.txt").arg(region);
        unscaledWorkplaceFiles
            << QStringLiteral("workplaces_MI_region%1_unscaled_Jan14.txt").arg(region);
    }
}

// The six effectiveness factors of vaccination and antivirals, as built in and
// as every tutorial run starts.
void SimConstants::setDefaultEffectiveness()
{
    vaccineTransmission = 0.6f;
    vaccineInfectiousness = 0.5f;
    vaccineSeverity = 0.17f;
    antiviralTransmission = 0.7f;
    antiviralInfectiousness = 0.2f;
    antiviralSeverity = 0.4f;
}

void SimConstants::applyTutorialDefaults()
{
    vaccinateP = 0;
    vaccinateS = 0;
    useAntivirals = 0;
    absenteeismMode = 0;
    days = 125;
    workplaceModifier = 1.0f;
    errandModifier = 1.0f;
    seed = TutorialSeed;
    runCount = 1;
    severity = 0.5f;
    setDefaultEffectiveness();
}

LoadStatus SimConstants::loadConstants(const QString& directory)
{
    travelEnabled = 0;
    setBuiltInValues();

    const QString name = QStringLiteral("constants.txt");
    NumberReader in(QDir(directory.isEmpty() ? QDir::currentPath() : directory).filePath(name),
                    name);
    if (!in.isOpen())
        return in.status();

    // Every value in the range of its meaning, and what sizes memory or
    // threads in a range that a run can serve; the limits shared with the
    // runner's options and the parameter page are those of SimConstants.h.
    const RealRange positive{0, FLT_MAX, true};
    const RealRange nonNegative{0, FLT_MAX, false};
    const RealRange fraction{0, 1, false};
    const IntRange flag{0, 1};
    in.readInt(seed, "seed");
    in.readInt(days, "days", {1, MaxDays});
    in.readFloat(reproductionNumberP, "reproductionNumberP", positive);
    in.readFloat(reproductionNumberS, "reproductionNumberS", positive);
    in.readInt(initialInfectedP, "initialInfectedP", {0, MaxInitialInfected});
    in.readInt(initialInfectedS, "initialInfectedS", {0, MaxInitialInfected});
    in.readFloat(asymptomaticInfectiousness, "asymptomaticInfectiousness", nonNegative);
    in.readFloat(homeModifier, "homeModifier", nonNegative);
    // Fractions of a home contact, as the runner's --workplace and --errand.
    in.readFloat(workplaceModifier, "workplaceModifier", fraction);
    in.readFloat(errandModifier, "errandModifier", fraction);
    in.readFloat(coinfectionFactorP, "coinfectionFactorP", nonNegative);
    in.readFloat(reinfectionFactorP, "reinfectionFactorP", nonNegative);
    in.readFloat(spareFactorP, "spareFactorP"); // kept, used by nothing
    in.readFloat(coinfectionFactorS, "coinfectionFactorS", nonNegative);
    in.readFloat(reinfectionFactorS, "reinfectionFactorS", nonNegative);
    in.readFloat(spareFactorS, "spareFactorS");
    in.readInt(absenteeismMode, "absenteeismMode", {0, 2});
    // The model tests these flags for 1 exactly: a 2 would quietly mean "off".
    in.readInt(vaccinateP, "vaccinateP", flag);
    in.readInt(vaccinateS, "vaccinateS", flag);
    in.readInt(useAntivirals, "useAntivirals", flag);
    in.readInt(threadCount, "threadCount", {0, MaxThreadCount});
    in.readInt(cityCount, "cityCount", {1, 4});
    in.readInt(runCount, "runCount", {1, MaxRunCount});
    in.readInt(scaledPopulation, "scaledPopulation", flag);
    in.readInt(visitorsEnabled, "visitorsEnabled", flag);
    // With a single city there is nowhere to travel to, and the file holds 25 values.
    if (in.ok() && cityCount > 1)
        in.readInt(travelEnabled, "travelEnabled", flag);

    // The session's own choices, not the file's.
    sheddingProfile = 0;
    return in.status();
}
