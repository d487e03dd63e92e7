#include "Messages.h"

#include <QMessageBox>

namespace Messages {
namespace {
Handler& installedHandler()
{
    static Handler handler;
    return handler;
}
} // namespace

void warning(QWidget* parent, const QString& title, const QString& text)
{
    if (installedHandler()) {
        installedHandler()(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text);
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

} // namespace Messages
