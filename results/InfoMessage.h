#pragma once

#include <QString>
#include <QVector>

class QWidget;

// The information boxes of the saved-results dialogs (a title, a text, one Ok
// button), behind one seam so that tests can answer them and read what they
// said.
class InfoMessage {
public:
    struct Shown {
        QString title;
        QString text;
    };

    static void show(QWidget* parent, const QString& title, const QString& text);

    // Tests: boxes are answered at once instead of shown, and kept until
    // takeShown().
    static void setAnswerAutomatically(bool on);
    static QVector<Shown> takeShown();
};
