#pragma once

#include "dynamics/Brief.h"

#include <QImage>
#include <QString>

// A brief's plots drawn (with the plot library the window uses) and the
// brief written whole: a page of HTML that holds its pictures, or a PDF.
// Needs a QApplication (the runners make one on the offscreen platform).

// One of the brief's plots as a picture of `width` x `height` pixels.
QImage briefPlotImage(const BriefPlot& plot, int width, int height);

// Writes the brief to `path`: HTML when the name ends in ".html" or ".htm",
// PDF when it ends in ".pdf", whole or not at all. False, with the reason,
// when the name has another ending or the file could not be written.
bool writeBrief(const Brief& brief, const QString& path, QString* error);

// Whether a file name asks for a brief this can write.
bool isBriefName(const QString& path);
