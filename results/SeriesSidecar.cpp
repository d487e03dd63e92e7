#include "SeriesSidecar.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "model/WholeFile.h"

namespace {

QString settingOf(const SeriesSidecar& sidecar, const QString& name)
{
    for (const auto& s : sidecar.settings)
        if (s.first == name)
            return s.second;
    return QString();
}

} // namespace

QString sidecarPath(const QString& seriesPath)
{
    const QFileInfo info(seriesPath);
    const QString suffix = info.suffix();
    QString base = seriesPath;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.') + suffix))
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".json");
}

bool writeSidecar(const QString& seriesPath, const SeriesSidecar& s, QString* error)
{
    // A series saved under a ".json" name would be its own sidecar.
    if (sidecarPath(seriesPath) == seriesPath) {
        if (error)
            *error = QStringLiteral("the series file itself has the sidecar's name");
        return false;
    }
    QJsonObject settings;
    for (const auto& setting : s.settings)
        settings.insert(setting.first, setting.second);
    QJsonArray population;
    for (int p : s.population)
        population.append(p);
    const QJsonObject root{
        {QStringLiteral("series"), s.series},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("seed"), s.seed},
        {QStringLiteral("runs"), s.runs},
        {QStringLiteral("completedRuns"), s.completedRuns},
        {QStringLiteral("population"), population},
        {QStringLiteral("programVersion"), s.programVersion},
        {QStringLiteral("inputChecksum"), s.inputChecksum},
    };
    QJsonObject withScenario = root;
    if (!s.scenario.isEmpty())
        withScenario.insert(QStringLiteral("scenario"), s.scenario);
    return writeWholeFile(sidecarPath(seriesPath),
                          QJsonDocument(withScenario).toJson(QJsonDocument::Indented), error);
}

SidecarStatus readSidecar(const QString& seriesPath, SeriesSidecar& s)
{
    if (sidecarPath(seriesPath) == seriesPath)
        return SidecarStatus::Missing;
    if (!QFileInfo::exists(sidecarPath(seriesPath)) &&
        !QFileInfo(sidecarPath(seriesPath)).isSymLink())
        return SidecarStatus::Missing;
    // A sidecar is a few kilobytes; anything far larger, a pipe or a device
    // is not one, and is never read.
    QByteArray bytes;
    if (!readWholeFile(sidecarPath(seriesPath), 1 << 20, bytes))
        return SidecarStatus::Damaged;
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !doc.isObject())
        return SidecarStatus::Damaged;
    const QJsonObject root = doc.object();
    SeriesSidecar read;
    read.series = root.value(QStringLiteral("series")).toString();
    const QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        read.settings.append({it.key(), it.value().toString()});
    read.seed = root.value(QStringLiteral("seed")).toInt();
    read.runs = root.value(QStringLiteral("runs")).toInt();
    read.completedRuns = root.value(QStringLiteral("completedRuns")).toInt();
    for (const QJsonValue& v : root.value(QStringLiteral("population")).toArray())
        read.population.append(v.toInt());
    read.programVersion = root.value(QStringLiteral("programVersion")).toString();
    read.inputChecksum = root.value(QStringLiteral("inputChecksum")).toString();
    read.scenario = root.value(QStringLiteral("scenario")).toObject();
    s = read;
    return SidecarStatus::Read;
}

QString sidecarDescription(const SeriesSidecar& s)
{
    QStringList lines;
    lines << QStringLiteral("%1, average of %2 of %3 run(s), seed %4")
                 .arg(s.series.isEmpty() ? QStringLiteral("series") : s.series)
                 .arg(s.completedRuns)
                 .arg(s.runs)
                 .arg(s.seed);
    QStringList settings;
    for (const auto& setting : s.settings)
        settings << setting.first + QLatin1Char('=') + setting.second;
    lines << settings.join(QStringLiteral(", "));
    if (!s.programVersion.isEmpty())
        lines << QStringLiteral("Flu EPIVEX %1; inputs %2")
                     .arg(s.programVersion, s.inputChecksum.left(12));
    return lines.join(QLatin1Char('\n'));
}

QString sidecarPlotName(const SeriesSidecar& s)
{
    QStringList parts;
    parts << QStringLiteral("R1 %1, R2 %2")
                 .arg(settingOf(s, QStringLiteral("reproduction_number_virus_1")),
                      settingOf(s, QStringLiteral("reproduction_number_virus_2")));
    const bool v1 = settingOf(s, QStringLiteral("vaccination_virus_1")) == QLatin1String("yes");
    const bool v2 = settingOf(s, QStringLiteral("vaccination_virus_2")) == QLatin1String("yes");
    if (v1 || v2)
        parts << (v1 && v2 ? QStringLiteral("vaccination 1+2")
                           : QStringLiteral("vaccination %1").arg(v1 ? 1 : 2));
    if (settingOf(s, QStringLiteral("antivirals")) == QLatin1String("yes"))
        parts << QStringLiteral("antivirals");
    const QString absenteeism = settingOf(s, QStringLiteral("absenteeism"));
    if (!absenteeism.isEmpty() && absenteeism != QLatin1String("none"))
        parts << absenteeism;
    parts << QStringLiteral("%1 runs").arg(s.runs);
    if (!s.series.isEmpty())
        parts.prepend(s.series);
    return parts.join(QStringLiteral(", "));
}
