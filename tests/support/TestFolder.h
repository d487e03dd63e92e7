#pragma once

// Working folders for tests: a fixture data set copied into a temporary
// folder, and a scope in which that folder is the current directory and the
// home directory (where the window keeps its saved results and settings).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// Copies the data files of tests/fixtures/<fixture> (or of a folder given by
// absolute path) into `to`. False when a file could not be copied.
inline bool copyFixture(const QString& fixture, const QString& to)
{
    const QDir from(QDir::isAbsolutePath(fixture)
                        ? fixture
                        : QStringLiteral(FLU_SOURCE_DIR "/tests/fixtures/") + fixture);
    bool ok = from.exists();
    for (const QString& name : from.entryList({QStringLiteral("*.txt")}, QDir::Files))
        ok = QFile::copy(from.filePath(name), QDir(to).filePath(name)) && ok;
    return ok;
}

// Makes a folder the current directory and $HOME while the object lives,
// with the user settings kept inside it and empty at the start. Both come
// back when it goes.
class FolderScope {
public:
    explicit FolderScope(const QString& folder)
        : m_previousDir(QDir::currentPath()), m_previousHome(qgetenv("HOME"))
    {
        m_ok = QDir::setCurrent(folder);
        qputenv("HOME", folder.toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QDir(folder).filePath(QStringLiteral("config")));
        QSettings().clear();
    }
    ~FolderScope()
    {
        QDir::setCurrent(m_previousDir);
        qputenv("HOME", m_previousHome);
    }
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_previousDir;
    QByteArray m_previousHome;
    bool m_ok = false;
};

// A temporary folder holding a fixture (none for an empty name), in a
// FolderScope while the object lives.
class TestFolder {
public:
    explicit TestFolder(const QString& fixture = QStringLiteral("tiny"))
        : m_copied(m_dir.isValid() && (fixture.isEmpty() || copyFixture(fixture, m_dir.path()))),
          m_scope(m_dir.path())
    {
    }

    bool ok() const { return m_copied && m_scope.ok(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_copied;
    FolderScope m_scope;
};
