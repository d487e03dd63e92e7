#pragma once

#include <QDir>
#include <QString>
#include <QVector>

// Saves a series as `folder`/`name`.data or, when a file of that name exists,
// as `name` (2).data, `name` (3).data and so on: the runner never replaces a
// saved series, not even one saved by another batch in the same second. Each
// name is claimed by creating its file exclusively, so two runners saving into
// one folder at once still get a file each. Returns the path written, or an
// empty string with `error` set; a file left half written is removed.
QString saveNewSeriesFile(const QDir& folder, const QString& name, const QVector<double>& values,
                          QString* error);
