#include "SimConstants.h"

#include "NumberReader.h"
#include "../dynamics/Simulation.h"

#include <QDir>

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
        scaledWorkplaceFiles << QStringLiteral("workplaces_MI_region%1_scaled_Jan14.txt").arg(region);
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
    NumberReader in(QDir(directory.isEmpty() ? QDir::currentPath() : directory).filePath(name), name);
    if (!in.isOpen())
        return in.status();

    in.readInt(seed, "seed");
    in.readInt(days, "days");
    if (in.ok() && days < 1)
        in.fail(QStringLiteral("must be at least 1, found %1").arg(days));
    in.readFloat(reproductionNumberP, "reproductionNumberP");
    in.readFloat(reproductionNumberS, "reproductionNumberS");
    in.readInt(initialInfectedP, "initialInfectedP");
    in.readInt(initialInfectedS, "initialInfectedS");
    in.readFloat(asymptomaticInfectiousness, "asymptomaticInfectiousness");
    in.readFloat(homeModifier, "homeModifier");
    in.readFloat(workplaceModifier, "workplaceModifier");
    in.readFloat(errandModifier, "errandModifier");
    in.readFloat(coinfectionFactorP, "coinfectionFactorP");
    in.readFloat(reinfectionFactorP, "reinfectionFactorP");
    in.readFloat(spareFactorP, "spareFactorP");
    in.readFloat(coinfectionFactorS, "coinfectionFactorS");
    in.readFloat(reinfectionFactorS, "reinfectionFactorS");
    in.readFloat(spareFactorS, "spareFactorS");
    in.readInt(absenteeismMode, "absenteeismMode");
    in.readInt(vaccinateP, "vaccinateP");
    in.readInt(vaccinateS, "vaccinateS");
    in.readInt(useAntivirals, "useAntivirals");
    in.readInt(threadCount, "threadCount");
    in.readInt(cityCount, "cityCount");
    if (in.ok() && (cityCount < 1 || cityCount > 4))
        in.fail(QStringLiteral("must be 1 to 4, found %1").arg(cityCount));
    in.readInt(runCount, "runCount");
    if (in.ok() && runCount < 1)
        in.fail(QStringLiteral("must be at least 1, found %1").arg(runCount));
    in.readInt(scaledPopulation, "scaledPopulation");
    in.readInt(visitorsEnabled, "visitorsEnabled");
    // With a single city there is nowhere to travel to, and the file holds 25 values.
    if (in.ok() && cityCount > 1)
        in.readInt(travelEnabled, "travelEnabled");

    // The session's own choices, not the file's.
    sheddingProfile = 0;
    return in.status();
}
