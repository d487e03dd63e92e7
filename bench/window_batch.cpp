// flu-bench-window: drives the main window offscreen through one batch of the
// parameter page, as a user clicking "Run Simulation" would, and prints the
// batch's wall time and the process's peak memory before and after it.
//
//   flu-bench-window [--runs N] [--at-a-time N] [--unscaled] [--days 100..150]
//                    [--grab DIR] [DATA_DIR]
//
// Where the window shows a progress bar, its time-left estimate is compared
// with the time the batch really took, from the moment the first run ended
// until the last tenth of the batch.
// --grab saves pictures of the window during the batch and of the plot after
// it into DIR.
//
// DATA_DIR (default: the current folder) is copied into a temporary working
// folder, where the batch writes its files; the home folder is pointed there
// too, so that the saved-results folder is made inside it.

#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextStream>

#include <QStatusBar>

#include <cmath>
#include <cstdio>

namespace {

// Peak and current resident memory in MB, from the kernel's own accounting.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// "about 1 min 5 s left" -> 65.
double secondsLeft(const QString& text)
{
    static const QRegularExpression left(
        QStringLiteral("about (?:(\\d+) h )?(?:(\\d+) min ?)?(?:(\\d+) s)? left"));
    const QRegularExpressionMatch m = left.match(text);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
           m.captured(3).toDouble();
}

// Whether a run has ended: runs start in order, one as another ends, so a run
// numbered above the number at a time shows that one has.
bool aRunHasEnded(const QString& text, int atATime)
{
    const int of = text.indexOf(QStringLiteral(" of "));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    auto it = number.globalMatch(text.left(of));
    while (it.hasNext())
        if (it.next().captured().toInt() > atATime)
            return true;
    return false;
}

struct Sample {
    double at;
    double fraction;
    double left;
    bool afterFirstRun;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 10;
    QString grabDir;
    int atATime = 0;
    int days = 125;
    bool unscaled = false;
    QString dataDir = QDir::currentPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--at-a-time") && i + 1 < args.size())
            atATime = args[++i].toInt();
        else if (args[i] == QLatin1String("--days") && i + 1 < args.size())
            days = args[++i].toInt();
        else if (args[i] == QLatin1String("--grab") && i + 1 < args.size())
            grabDir = QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--unscaled"))
            unscaled = true;
        else
            dataDir = args[i];
    }

    QTemporaryDir work;
    const QDir data(dataDir);
    for (const QString& name : data.entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(data.filePath(name), work.filePath(name));
    if (unscaled) {
        // The 24th value of constants.txt chooses the population (1 scaled, 0 unscaled).
        QFile constants(work.filePath(QStringLiteral("constants.txt")));
        constants.open(QIODevice::ReadOnly);
        QStringList values = QString::fromLatin1(constants.readAll()).split(QLatin1Char('\n'));
        constants.close();
        if (values.size() > 23)
            values[23] = QStringLiteral("0");
        constants.open(QIODevice::WriteOnly | QIODevice::Truncate);
        constants.write(values.join(QLatin1Char('\n')).toLatin1());
    }
    QDir::setCurrent(work.path());
    qputenv("HOME", work.path().toLocal8Bit());

    MainWindow window;
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("runSim"))->click();
    window.findChild<QSpinBox*>(QStringLiteral("numRuns"))->setValue(runs);
    if (auto* parallel = window.findChild<QSpinBox*>(QStringLiteral("runsAtATime"))) {
        if (atATime > 0)
            parallel->setValue(atATime);
        atATime = parallel->value();
    } else {
        atATime = 1; // a build without the setting runs one at a time
    }
    // The page's slider: 100 to 150 days.
    window.findChild<QWidget*>(QStringLiteral("daysSlider"))->setProperty("value", days);
    const double before = statusMegabytes("VmHWM");

    QEventLoop loop;
    QObject::connect(&window, &MainWindow::batchEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("batchProgress"));
    QVector<Sample> samples;
    bool grabbed = false;
    QTimer sampler;
    sampler.setInterval(100);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!bar || bar->isHidden())
            return;
        const double fraction = double(bar->value()) / bar->maximum();
        samples.append({clock.elapsed() / 1000.0, fraction, secondsLeft(bar->format()),
                        aRunHasEnded(bar->format(), atATime)});
        if (!grabDir.isEmpty() && !grabbed && fraction > 0.3) {
            window.grab().save(grabDir + QStringLiteral("/window-during-batch.png"));
            window.statusBar()->grab().save(grabDir + QStringLiteral("/progress-bar.png"));
            grabbed = true;
        }
    });
    clock.start();
    sampler.start();
    window.findChild<QPushButton*>(QStringLiteral("RunSimulation"))->click();
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;
    sampler.stop();
    if (!grabDir.isEmpty()) {
        QWidget* plot = window.findChild<QWidget*>(QStringLiteral("displayPlotMain"));
        plot->grab().save(grabDir + QStringLiteral("/captioned-plot.png"));
        window.statusBar()->grab().save(grabDir + QStringLiteral("/status-after-batch.png"));
    }

    std::printf("%d %s runs of %d days, %d at a time: %.2f s; peak memory %.0f MB before the "
                "batch, %.0f MB after it (now %.0f MB)\n",
                runs, unscaled ? "unscaled" : "scaled", days, atATime, seconds, before,
                statusMegabytes("VmHWM"), statusMegabytes("VmRSS"));
    // How far off the time left was, once a run had ended.
    double worst = 0;
    int counted = 0;
    int shownTenth = -1;
    for (const Sample& s : samples) {
        const double actual = seconds - s.at;
        // Near the end the display's whole seconds swamp the error.
        if (!s.afterFirstRun || s.left < 0 || actual < 0.1 * seconds)
            continue;
        worst = std::max(worst, std::abs(s.left - actual) / actual);
        ++counted;
        if (int(s.fraction * 10) == shownTenth)
            continue;
        shownTenth = int(s.fraction * 10);
        std::printf("  at %5.1f s (%3.0f %%): estimated %5.0f s left, actually %5.1f s\n", s.at,
                    100 * s.fraction, s.left, actual);
    }
    if (counted > 0)
        std::printf("time left after the first run: worst error %.0f %% of the time really left "
                    "(%d samples, up to the last tenth of the batch)\n",
                    100 * worst, counted);
    return 0;
}
