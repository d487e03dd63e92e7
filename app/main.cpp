#include "mainwindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // QApplication adopts the user's locale for the C library; the statistics
    // files are written with printf "%f" and must read the same everywhere.
    std::setlocale(LC_NUMERIC, "C");

    MainWindow window;
    window.show();
    return app.exec();
}
