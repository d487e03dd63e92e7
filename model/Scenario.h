#pragma once

#include "LoadStatus.h"
#include "Settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A scenario: a named set of settings in a UTF-8 JSON file that the window,
// the runners and every result share.
//
//   {
//     "format": "flu-epivex-scenario",
//     "version": 1,
//     "name": "Vaccination against both viruses",
//     "description": "...",
//     "settings": { "reproductionNumberP": 1.8, "vaccinateP": true, ... }
//   }
//
// The keys of "settings" are those of the parameter table; keys left out keep
// the values they had (the working folder's "constants.txt", or the table's
// defaults where there is none). A saved series' sidecar holds the same object
// under "scenario", so a sidecar opens as the scenario that made it.
struct Scenario {
    QString name;
    QString description;
    Settings settings;
};

// The format's name and version, written into every scenario.
extern const char* const ScenarioFormat;
constexpr int ScenarioVersion = 1;
// A scenario is a few kilobytes; a file far larger is not one.
constexpr qint64 MaxScenarioBytes = 1 << 20;

// Reads the scenario at `path` onto `scenario.settings`: every key it holds
// replaces the value there, every other value stays. The file is untrusted:
// only a regular file is read, up to MaxScenarioBytes, and a malformed file,
// an unknown key (with the nearest known one), a wrong type or a value out of
// range fails with a message naming the file, the key and the allowed range;
// the settings are then left as they were.
LoadStatus readScenario(const QString& path, Scenario& scenario);
// The same from the bytes of a file called `fileName` in messages.
LoadStatus readScenarioBytes(const QByteArray& bytes, const QString& fileName, Scenario& scenario);

// The scenario object of these settings, every key of the table, reals in the
// fewest digits that read back as the same single-precision number.
QJsonObject scenarioObject(const Scenario& scenario, bool everyKey = false);
QByteArray scenarioJson(const Scenario& scenario);
// Writes the scenario to `path`, replacing a file there only once the new one
// is written whole. On failure `error` gets the reason.
bool writeScenario(const QString& path, const Scenario& scenario, QString* error);

// A JSON Schema (draft 2020-12) of the format, made from the parameter table.
QByteArray scenarioSchema();
