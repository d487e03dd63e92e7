#pragma once

#include <QString>
#include <QVector>

// The drawn images of the tutorial pages. Each returns false and says why in
// *error when it cannot write its file.

// A stylised influenza virion (main menu).
bool drawVirus(const QString& path, QString* error);

// Three generations of infection: 2 people infect 2 each (4), of whom two infect
// 2 and two infect 1 (6).
bool drawGenerations(const QString& path, QString* error);

// The worked example: a second generation of 4 and the third generation of 6
// they infect, giving the estimate 6 / 4 = 1.5.
bool drawGenerationEstimate(const QString& path, QString* error);

// Reads a shedding-profile file ("day share" records for days 0 to 10) and
// returns the shares of days 1 to 10.
bool readSheddingProfile(const QString& path, QVector<double>* shares, QString* error);

// Bar chart of the shares of days 1 to 10 of a shedding profile.
bool drawSheddingProfile(const QVector<double>& shares, const QString& sourceName,
                         const QString& path, QString* error);
