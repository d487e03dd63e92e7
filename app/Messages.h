#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message box of the main window goes through here. The application shows
// a modal box; a test installs a handler that records the message instead, so
// that no test blocks on a box nobody can click.
namespace Messages {

using Handler = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// A problem the user must know about (unreadable inputs, lost output files).
void warning(QWidget* parent, const QString& title, const QString& text);

// Replaces the modal box by `handler`; an empty handler restores the box.
// Returns the handler that was installed before.
Handler setHandler(Handler handler);

// A yes-or-no question before something that cannot be undone; true to go on.
using Question = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
bool confirm(QWidget* parent, const QString& title, const QString& text);
// Replaces the question box by `question`, as setHandler does for warnings.
Question setQuestion(Question question);

} // namespace Messages
