/*
 * Keeps the daily series of a command-line batch and turns the days its runs have done into
 * progress text on stderr. Progress comes in as hour texts, as day counts or as finished runs;
 * each path updates the per-run day counts under one mutex and then calls showProgress, which
 * relies on its caller holding that mutex. The series setters take no lock. countRuns switches the
 * wording to finished runs, so it belongs before the first run ends, as it resets the count.
 */
#include "CliHost.h"

#include <QRegularExpression>

#include <cstdio>

// Each series has one slot more than the days, so indexes 0 to days are valid: 125 days give 126
// slots.
CliHost::CliHost(int runCount, int days, Progress progress)
    : daySeries(days + 1, 0.0), totalSeries(days + 1, 0.0), virus1Series(days + 1, 0.0),
      virus2Series(days + 1, 0.0), m_runCount(runCount), m_days(days), m_progress(progress),
      m_daysDone(runCount, 0)
{
    m_clock.start();
}

void CliHost::setStatusText(const QString& text)
{
    if (m_progress == Progress::None)
        return;
    // Hour texts read "Run r Day d  Hour h"; a day counts once its hour 24 starts.
    static const QRegularExpression hourText(
        QStringLiteral("^Run (\\d+) Day (\\d+)  Hour (\\d+)$"));
    const QRegularExpressionMatch m = hourText.match(text);
    if (!m.hasMatch())
        return;
    const int run = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run < 0 || run >= m_runCount)
        return;
    // The day named in the text is still running, so Day 5 counts as 4 days done.
    m_daysDone[run] = std::min(day - 1, m_days);
    m_currentRun = run;
    showProgress(false);
}

void CliHost::setDaysDone(int run, int days)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run < 0 || run >= m_runCount)
        return;
    m_daysDone[run] = std::max(0, std::min(days, m_days));
    showProgress(false);
}

void CliHost::countRuns()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative count means that runs are not counted; zero turns on the increment in
    // runFinished.
    m_runsDone = 0;
    showProgress(false);
}

void CliHost::runFinished(int run, int days)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (run < 0 || run >= m_runCount)
        return;
    m_daysDone[run] = std::max(0, std::min(days, m_days));
    if (m_runsDone >= 0)
        ++m_runsDone;
    showProgress(false);
}

std::vector<int> CliHost::daysDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made under the lock, so the caller can read it while runs go on.
    return m_daysDone;
}

void CliHost::showProgress(bool force)
{
    if (m_progress == Progress::None || m_progress == Progress::Tracked)
        return;
    long long done = 0;
    for (int d : m_daysDone)
        done += d;
    const long long all = static_cast<long long>(m_runCount) * m_days;
    // With 10 runs of 125 days, 400 days done of 1250 give 32 percent; an empty batch reads 100.
    const int percent = all > 0 ? static_cast<int>(100 * done / all) : 100;
    const qint64 elapsed = m_clock.elapsed();
    const bool runsChanged = m_runsDone != m_lastRunsShown;
    if (!force && percent == m_lastPercent && !runsChanged)
        return;
    // Line output waits for the next ten percent: 32 to 39 prints nothing, 40 does, unless a run
    // has ended.
    if (!force && m_progress == Progress::Lines && percent / 10 == m_lastPercent / 10 &&
        !runsChanged)
        return;
    m_lastPercent = percent;
    m_lastRunsShown = m_runsDone;
    m_lastShown = elapsed;
    QString left = QStringLiteral("?");
    if (done > 0) {
        // Assumes the pace so far holds: 400 of 1250 days in 20 s leave 850 days, or 42.5 s.
        const double remaining = elapsed / 1000.0 * double(all - done) / double(done);
        left = QString::number(remaining, 'f', 1) + QStringLiteral(" s");
    }
    const QString line =
        m_runsDone >= 0
            ? QStringLiteral("%1 of %2 runs done, %3% of run-days, %4 s elapsed, about %5 left")
                  .arg(m_runsDone)
                  .arg(m_runCount)
                  .arg(percent)
                  .arg(elapsed / 1000.0, 0, 'f', 1)
                  .arg(left)
            : QStringLiteral("%1% of run-days, run %2 of %3, %4 s elapsed, about %5 left")
                  .arg(percent)
                  .arg(m_currentRun + 1)
                  .arg(m_runCount)
                  .arg(elapsed / 1000.0, 0, 'f', 1)
                  .arg(left);
    if (m_progress == Progress::Terminal)
        std::fprintf(stderr, "\r%-78s", line.toLocal8Bit().constData());
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void CliHost::finishProgress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tracked mode keeps its true day counts here, since the fill below is not reached.
    if (m_progress == Progress::None || m_progress == Progress::Tracked)
        return;
    std::fill(m_daysDone.begin(), m_daysDone.end(), m_days);
    // Counted runs report their own last line; no second one at the end.
    if (!stop.load())
        showProgress(m_runsDone < 0);
    if (m_progress == Progress::Terminal)
        std::fputc('\n', stderr);
}

void CliHost::setDay(int index, double value)
{
    if (index >= 0 && index < daySeries.size())
        daySeries[index] = value;
}

void CliHost::setNewInfectedTotal(int index, double value)
{
    if (index >= 0 && index < totalSeries.size())
        totalSeries[index] = value;
}

void CliHost::setNewInfectedVirus1(int index, double value)
{
    if (index >= 0 && index < virus1Series.size())
        virus1Series[index] = value;
}

void CliHost::setNewInfectedVirus2(int index, double value)
{
    if (index >= 0 && index < virus2Series.size())
        virus2Series[index] = value;
}

void CliHost::reportOutputError(const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    outputErrors << message;
}
