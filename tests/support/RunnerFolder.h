#pragma once

// A working folder with a copy of a fixture data set, edits of its inputs, and
// flu-epivex-cli run in it as a user would.

#include "TestFolder.h"

#include <QList>
#include <QProcess>
#include <QStringList>

struct RunnerFolder {
    QTemporaryDir dir;

    // A fixture of tests/fixtures by name, or any folder by absolute path.
    explicit RunnerFolder(const QString& fixture = QStringLiteral("small"))
    {
        copyFixture(fixture, dir.path());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool write(const QString& name, const QByteArray& content) const
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(content) == content.size();
    }

    // Replaces value `position` (from 1) of constants.txt.
    bool setConstant(int position, const QByteArray& value) const
    {
        QList<QByteArray> values = read(QStringLiteral("constants.txt")).simplified().split(' ');
        if (position < 1 || position > values.size())
            return false;
        values[position - 1] = value;
        return write(QStringLiteral("constants.txt"), values.join(' ') + '\n');
    }

    struct Result {
        int exitCode; // -1: crashed or timed out
        QString out;
        QString err;
    };

    // Runs the runner to its end; a run that takes longer than `timeoutMs`
    // is killed and counts as a hang.
    Result run(const QStringList& args, int timeoutMs = 300000) const
    {
        QProcess p;
        start(p, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return {-1, QString(), QStringLiteral("timed out")};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // Starts the runner in the folder and leaves it running.
    void start(QProcess& p, const QStringList& args) const
    {
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(FLU_BUILD_DIR "/cli/flu-epivex-cli"), args);
        p.waitForStarted();
    }

    // The whitespace-separated values of each line after the header.
    QList<QList<QByteArray>> table(const QString& name) const
    {
        QList<QList<QByteArray>> rows;
        const QList<QByteArray> lines = read(name).split('\n');
        for (int i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                rows << lines[i].simplified().split(' ');
        return rows;
    }
};
