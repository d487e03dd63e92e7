#pragma once

#include "RunObserver.h"

#include <QStringList>

#include <cstdio>
#include <vector>

class SimulationHost;

// The statistics files of a run, written as the run tells its events: the
// run's daily totals, each city's daily and generation files, the location
// log "locationCheck.txt", the run's reproduction numbers, and the days its
// trigger held when it has one. Formats are
// printf-style and fixed; nothing in the program reads them back.
//
// A file that cannot be created or written is reported once, with its
// reason, to the run's host and in outputErrors(); the run goes on without it.
class RunFiles final : public RunObserver {
public:
    RunFiles() = default;
    ~RunFiles() override;
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Runs of a batch executed side by side would all write the one
    // "locationCheck.txt"; only the run whose log a sequential batch leaves
    // behind (the last) writes it then.
    void setWritesLocationLog(bool on) { m_writeLocationLog = on; }

    const QStringList& outputErrors() const { return m_outputErrors; }
    // The files created, in the order they were created.
    const QStringList& createdFiles() const { return m_createdFiles; }

    void runStarted(const Simulation& run) override;
    void hourCounted(const City& city, int hour, int day) override;
    void cityDayEnded(const City& city) override;
    void dayEnded(const Simulation& run, int day) override;
    void hoursEnded(const Simulation& run) override;
    void generationsClosed(const City& city, const GenerationTable& generations) override;
    void runEnded(const Simulation& run, int generations) override;

private:
    std::FILE* createOutput(const QString& name);
    void closeOutput(std::FILE*& file, const QString& name);
    QString cityFileName(int city, const char* kind) const;
    void writeTriggerDays(const Simulation& run);

    SimulationHost* m_host = nullptr; // the run's, from its start
    int m_runNumber = 0;
    bool m_writeLocationLog = true;
    std::FILE* m_runFile = nullptr;
    // One handle for the whole run: the cities' lines follow each other in
    // the order they are written. Each city holds it from the start of the
    // run until its files close; the last to let go closes it.
    std::FILE* m_locationLog = nullptr;
    int m_locationLogUsers = 0;
    // The cities' daily files, by city index.
    std::vector<std::FILE*> m_dailyFiles;
    QStringList m_outputErrors;
    QStringList m_createdFiles;
};
