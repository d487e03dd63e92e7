// flu-screenshots: the pictures of the walk-through, made by the window itself.
//
//   flu-screenshots DATA_DIR OUTPUT_DIR
//
// Copies the shipped data into a folder of its own (which is also $HOME, so
// nothing of the user's is touched), opens the window at its usual size and
// saves, in OUTPUT_DIR:
//   01-main-menu.png        the main menu
//   02-parameter-page.png   the top of "Set Simulation Parameters"
//   03-live-plot.png        a batch in progress, drawn as its runs go
//   04-result.png           the finished batch: bands, caption and figures
//   05-comparison.png       a second batch with vaccination, the first one
//                           overlaid and the two compared run by run
//   06-by-age-group.png     that batch's people infected so far, by age group
//   07-timeline.png         a timeline of vaccination and a closure, shaded
// Run it under the offscreen platform (tools/make-screenshots.sh does).

#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>

namespace {

template <class T> T* find(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(QLatin1String(name));
    if (!widget) {
        std::fprintf(stderr, "flu-screenshots: no widget %s\n", name);
        std::exit(1);
    }
    return widget;
}

void settle(int ms = 100)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QString& path, const QRect& area = QRect())
{
    const bool ok = (area.isNull() ? widget->grab() : widget->grab(area)).save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The parameter page scrolled so that `from` is at the top of the window.
void scrollTo(QWidget* window, QWidget* from)
{
    auto* area = find<QScrollArea>(window, "RunSimPageScroll");
    area->verticalScrollBar()->setValue(from->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
    settle();
}

bool runToEnd(MainWindow& window)
{
    QEventLoop loop;
    bool completed = false;
    QObject::connect(&window, &MainWindow::batchEnded, &loop, [&](bool whole) {
        completed = whole;
        loop.quit();
    });
    find<QPushButton>(&window, "RunSimulation")->click();
    loop.exec();
    return completed;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: flu-screenshots DATA_DIR OUTPUT_DIR\n");
        return 2;
    }
    const QDir data(args[1]);
    const QString out = QDir(args[2]).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir work;
    for (const QString& name : data.entryList({QStringLiteral("*.txt")}, QDir::Files))
        QFile::copy(data.filePath(name), work.filePath(name));
    QDir::setCurrent(work.path());
    qputenv("HOME", work.path().toLocal8Bit());
    QApplication::setOrganizationName(QStringLiteral("flu-epivex-screenshots"));

    MainWindow window;
    // The pictures show where a teacher's folder is set up, not this one.
    find<QLabel>(&window, "workingFolderLabel")
        ->setText(QStringLiteral("Working folder: ~/Documents/Flu EPIVEX"));
    window.resize(1154, 820);
    window.show();
    settle(300);
    bool ok = save(&window, out + QStringLiteral("/01-main-menu.png"));

    find<QPushButton>(&window, "runSim")->click();
    settle();
    ok &= save(&window, out + QStringLiteral("/02-parameter-page.png"));

    // A first batch: 10 runs, two at a time, pictured while it runs.
    find<QSpinBox>(&window, "numRuns")->setValue(10);
    find<QSpinBox>(&window, "runsAtATime")->setValue(2);
    auto* plot = find<QCustomPlot>(&window, "displayPlotMain");
    bool pictured = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* caption = plot->findChild<QCPTextElement*>(QStringLiteral("plotCaption"));
        // Once a few runs have completed and others are under way.
        static const QRegularExpression soFar(QStringLiteral("^Running: the average of (\\d+) of"));
        const QRegularExpressionMatch m =
            caption ? soFar.match(caption->text()) : QRegularExpressionMatch();
        if (pictured || !m.hasMatch() || m.captured(1).toInt() < 3)
            return;
        pictured = true;
        ok &= save(&window, out + QStringLiteral("/03-live-plot.png"));
    });
    watch.start();
    ok &= runToEnd(window);
    watch.stop();
    ok &= pictured;
    settle(300);

    // The finished plot with its figures below it.
    auto* page = find<QScrollArea>(&window, "RunSimPageScroll")->widget();
    QLabel* figures = find<QLabel>(&window, "plotFiguresMain");
    scrollTo(&window, find<QPushButton>(&window, "RunSimulation"));
    const int top = find<QPushButton>(&window, "RunSimulation")->mapTo(page, QPoint(0, 0)).y() - 8;
    const int bottom = figures->mapTo(page, QPoint(0, figures->height())).y() + 8;
    ok &= save(page, out + QStringLiteral("/04-result.png"),
               QRect(0, top, page->width(), bottom - top));

    // The same runs with vaccination against both viruses, the first batch
    // ticked beside it: the difference run by run.
    find<QCheckBox>(&window, "pandemicVaccination")->click();
    find<QCheckBox>(&window, "seasonalVaccination")->click();
    // Drawn from each person's own stream, the vaccination leaves the people
    // as they were in the first batch.
    find<QCheckBox>(&window, "pairedDrawsInput")->setChecked(true);
    ok &= runToEnd(window);
    auto* kept = find<QListWidget>(&window, "keptResults");
    if (kept->count() > 0)
        kept->item(0)->setCheckState(Qt::Checked);
    settle(300);
    QWidget* paired = find<QWidget>(&window, "pairedBox");
    scrollTo(&window, plot);
    const int from = plot->mapTo(page, QPoint(0, 0)).y() - 8;
    const int to = paired->mapTo(page, QPoint(0, paired->height())).y() + 8;
    ok &= save(page, out + QStringLiteral("/05-comparison.png"),
               QRect(0, from, page->width(), to - from));

    // The same batch by age group, from the chooser above the plot.
    auto* measure = find<QComboBox>(&window, "displayPlotMainMeasure");
    measure->setCurrentIndex(measure->findText(QStringLiteral("Infected so far, by age group")));
    settle(300);
    scrollTo(&window, measure);
    const int above = measure->mapTo(page, QPoint(0, 0)).y() - 8;
    const int below = plot->mapTo(page, QPoint(0, plot->height())).y() + 8;
    ok &= save(page, out + QStringLiteral("/06-by-age-group.png"),
               QRect(0, above, page->width(), below - above));

    // A timeline: vaccination that starts on day 30 at 240 doses a day (the
    // 2009 campaign's pace on this population) and schools closed for three
    // weeks from day 20, shaded on the plot and said in the caption.
    measure->setCurrentIndex(0);
    find<QSpinBox>(&window, "vaccinationFromDayInput")->setValue(30);
    find<QSpinBox>(&window, "dosesPerDayInput")->setValue(240);
    find<QSpinBox>(&window, "schoolClosureFirstInput")->setValue(20);
    find<QSpinBox>(&window, "schoolClosureLastInput")->setValue(40);
    ok &= runToEnd(window);
    settle(300);
    QWidget* timeline = find<QWidget>(&window, "timelineBox");
    scrollTo(&window, timeline);
    const int start = timeline->mapTo(page, QPoint(0, 0)).y() - 8;
    const int end = figures->mapTo(page, QPoint(0, figures->height())).y() + 8;
    ok &= save(page, out + QStringLiteral("/07-timeline.png"),
               QRect(0, start, page->width(), end - start));
    return ok ? 0 : 1;
}
