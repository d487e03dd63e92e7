#include "Settings.h"

#include "NumberReader.h"
#include "Parameters.h"
#include "WholeFile.h"

#include <QDir>

const QString& Settings::workplaceFile(int cityIndex) const
{
    return scaledPopulation != 0 ? scaledWorkplaceFiles.at(cityIndex)
                                 : unscaledWorkplaceFiles.at(cityIndex);
}

void Settings::setTableDefaults()
{
    for (const Parameter& p : parameterTable())
        p.setDefault(*this);
    setBuiltInValues();
}

void Settings::setBuiltInValues()
{
    // Every setting that no file holds, at the table's default.
    for (const Parameter& p : parameterTable())
        if (p.constantsValue == 0)
            p.setDefault(*this);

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
void Settings::setDefaultEffectiveness()
{
    for (const char* key :
         {"vaccineTransmission", "vaccineInfectiousness", "vaccineSeverity",
          "antiviralTransmission", "antiviralInfectiousness", "antiviralSeverity"})
        findParameter(QLatin1String(key))->setDefault(*this);
}

void Settings::applyTutorialDefaults()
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
    clearTimeline();
}

void Settings::clearTimeline()
{
    // The timeline's settings are those a scenario leaves out at their default.
    for (const Parameter& p : parameterTable())
        if (p.omittedAtDefault)
            p.setDefault(*this);
}

bool Settings::hasTimeline() const
{
    return vaccinationFromDay > 1 || dosesPerDay > 0 || antiviralsFromDay > 1 ||
           absenteeismFromDay > 1 || windowSet(distancingFirstDay, distancingLastDay) ||
           windowSet(schoolClosureFirstDay, schoolClosureLastDay) || hasTrigger();
}

LoadStatus Settings::loadConstants(const QString& directory)
{
    travelEnabled = 0;
    setBuiltInValues();

    const QString name = QStringLiteral("constants.txt");
    // A folder whose name cannot be read as text cannot be named to any file.
    if (directory.isEmpty()) {
        const QString undecodable = undecodableCurrentFolder();
        if (!undecodable.isEmpty())
            return LoadStatus::failure(undecodable);
    }
    NumberReader in(QDir(directory.isEmpty() ? QDir::currentPath() : directory).filePath(name),
                    name);
    if (!in.isOpen())
        return in.status();

    // The values in the order of the file, each in the range of its meaning
    // (the flags too: the model tests them for 1 exactly, and a 2 would quietly
    // mean "off"). The table gives the order, the ranges and the names.
    std::vector<const Parameter*> byPosition(27, nullptr);
    for (const Parameter& p : parameterTable())
        if (p.constantsValue > 0)
            byPosition[static_cast<std::size_t>(p.constantsValue)] = &p;
    for (const Parameter* p : byPosition) {
        if (!p)
            continue;
        // With a single city there is nowhere to travel to, and the file holds 25 values.
        if (p->onlyWithSeveralCities && !(in.ok() && cityCount > 1))
            break;
        if (p->intField)
            in.readInt(this->*(p->intField), p->key, p->intRange());
        else
            in.readFloat(this->*(p->realField), p->key, p->realRange());
    }

    // The session's own choices, not the file's.
    sheddingProfile = 0;
    return in.status();
}
