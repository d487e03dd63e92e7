#pragma once

// A host for runs and batches driven by a test: it records the status texts,
// the result series and the output errors the core reports, and raises the
// stop flag when asked to. A batch of several runs at a time reports from its
// threads at once, so every record is made under a lock.

#include "dynamics/SimulationHost.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

class RecordingHost : public SimulationHost {
public:
    QStringList texts;
    QStringList errors;
    QMap<int, double> day, total, virus1, virus2;
    int setterCalls = 0;
    QString stopAt;                               // raise the stop flag at this status text
    std::function<void(const QString&)> onStatus; // look at the run between hours
    std::atomic<bool> stop{false};

    void setStatusText(const QString& text) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        texts << text;
        if (onStatus)
            onStatus(text);
        if (!stopAt.isEmpty() && text == stopAt)
            stop = true;
    }
    bool isStopRequested() const override { return stop; }
    void setDay(int i, double v) override { record(day, i, v); }
    void setNewInfectedTotal(int i, double v) override { record(total, i, v); }
    void setNewInfectedVirus1(int i, double v) override { record(virus1, i, v); }
    void setNewInfectedVirus2(int i, double v) override { record(virus2, i, v); }
    void reportOutputError(const QString& message) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        errors << message;
    }

private:
    std::recursive_mutex m_mutex; // a status callback may report again
    void record(QMap<int, double>& series, int i, double v)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        series[i] = v;
        ++setterCalls;
    }
};
