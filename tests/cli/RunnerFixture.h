#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A working folder holding a copy of one of the fixture data sets, and a way to
// run flu-epivex-cli in it.
struct RunnerFolder {
    QTemporaryDir dir;

    // A fixture of tests/fixtures by name, or any folder by absolute path.
    explicit RunnerFolder(const QString& fixture = QStringLiteral("small"))
    {
        const QDir from(QDir::isAbsolutePath(fixture)
                            ? fixture
                            : QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/") + fixture);
        for (const QString& name : from.entryList({QStringLiteral("*.txt")}, QDir::Files))
            QFile::copy(from.filePath(name), dir.filePath(name));
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    struct Result {
        int exitCode;
        QString out;
        QString err;
    };

    Result run(const QStringList& args) const
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"), args);
        if (!p.waitForFinished(120000))
            return {-1, QString(), QStringLiteral("timed out")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
