#include "FluVersion.h"
#include "WindowHost.h"

#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // Answered without a display, before the application object needs one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("flu-epivex %s\n", FLU_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: flu-epivex\n"
                        "Starts the Flu EPIVEX application in the current folder when it holds "
                        "constants.txt,\nelse in the working folder set up on the first start. "
                        "flu-epivex-cli runs batches\nwithout a window.\n");
            return 0;
        }
    }

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);
    // QApplication adopts the user's locale for the C library; the statistics
    // files are written with printf "%f" and must read the same everywhere.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("flu-epivex"));
    QApplication::setApplicationName(QStringLiteral("flu-epivex"));
    QApplication::setApplicationVersion(QStringLiteral(FLU_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.epivex.FluEpivex"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/flu-epivex.png").arg(size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("flu-epivex"), icon));

    WindowHost host;
    host.start();
    return app.exec();
}
