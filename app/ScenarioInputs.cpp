/*
 * Moves settings between a Settings record and the window's widgets, driven by parameterTable().
 * forEachInput() pairs a table entry with the widget of that object name, and the lambdas choose
 * the handling by widget type. show() writes scaled values into the widgets and notes in m_exact
 * the ones a box or list could not show exactly. read() goes the other way and prefers a noted
 * value while the widget still shows what it was given.
 */
#include "ScenarioInputs.h"

#include "model/Parameters.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The inputs of the table under `root`, with their parameter.
template <class F> void forEachInput(const QWidget* root, F f)
{
    // An input that is not found under the root is skipped, so the same table serves a whole
    // window or a single page.
    for (const Parameter& p : parameterTable())
        for (const WindowInput& w : p.window)
            if (auto* widget = root->findChild<QWidget*>(QLatin1String(w.object)))
                f(p, w, widget);
}

QString customTip(const WindowInput& w)
{
    return QCoreApplication::translate("MainWindow",
                                       "A custom value from a scenario; this input usually "
                                       "offers %1 to %2.")
        .arg(w.min)
        .arg(w.max);
}

QString numberText(double v)
{
    // Six significant digits drop the noise of a float widened to double: 0.1f is about
    // 0.10000000149 and becomes "0.1", which can match a list entry.
    return QString::number(v, 'g', 6);
}

} // namespace

void ScenarioInputs::applyTableRanges(QWidget* root)
{
    forEachInput(root, [](const Parameter&, const WindowInput& w, QWidget* widget) {
        if (auto* box = qobject_cast<QSpinBox*>(widget))
            box->setRange(static_cast<int>(w.min), static_cast<int>(w.max));
        else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
            box->setRange(w.min, w.max);
        else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
            slider->setRange(static_cast<int>(w.min), static_cast<int>(w.max));
    });
}

void ScenarioInputs::show(QWidget* root, const Settings& s)
{
    m_exact.clear();
    forEachInput(root, [&](const Parameter& p, const WindowInput& w, QWidget* widget) {
        const QString name = QLatin1String(w.object);
        // The widget's unit is the setting times optionScale: 0.675 with a scale of 100 appears as
        // 67.5.
        const double v = p.value(s) * p.optionScale;
        const bool inRange = v >= w.min && v <= w.max;
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // A radio button stands for the one value w.min. Nothing is unchecked here; in an
            // exclusive group, checking one button releases the others.
            if (v == w.min)
                radio->setChecked(true);
            return;
        }
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(v != 0);
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The lists hold numbers as text; a value not in the list is
            // added as a custom entry.
            int i = combo->findText(numberText(v));
            if (i < 0) {
                combo->addItem(numberText(v));
                i = combo->count() - 1;
                combo->setItemData(i, customTip(w), Qt::ToolTipRole);
            }
            combo->setCurrentIndex(i);
            if (combo->currentText().toFloat() != static_cast<float>(p.value(s)))
                m_exact.insert(name, {double(i), p.value(s)});
            return;
        }
        widget->setToolTip(inRange ? QString() : customTip(w));
        if (auto* box = qobject_cast<QSpinBox*>(widget)) {
            const int shown = static_cast<int>(std::lround(v));
            // The range is widened before setValue(), which would clamp the value otherwise. It is
            // worked out from the table's limits at each call, so an earlier custom value does not
            // leave it wide.
            box->setRange(std::min(static_cast<int>(w.min), shown),
                          std::max(static_cast<int>(w.max), shown));
            box->setValue(shown);
            // For 67.5 lround() gives 68, so 68 is noted together with 0.675, and read() returns
            // 0.675 rather than 0.68.
            if (shown != v)
                m_exact.insert(name, {double(shown), p.value(s)});
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
            box->setRange(std::min(w.min, v), std::max(w.max, v));
            box->setValue(v);
            // The box rounds to its number of decimals. Comparing as floats ignores differences
            // too small for a float to hold.
            if (static_cast<float>(box->value()) != static_cast<float>(v))
                m_exact.insert(name, {box->value(), p.value(s)});
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
            const int shown = static_cast<int>(std::lround(v));
            slider->setRange(std::min(static_cast<int>(w.min), shown),
                             std::max(static_cast<int>(w.max), shown));
            slider->setValue(shown);
        }
    });
}

void ScenarioInputs::read(const QWidget* root, Settings& s) const
{
    forEachInput(root, [&](const Parameter& p, const WindowInput& w, QWidget* widget) {
        const QString name = QLatin1String(w.object);
        double shown = 0;
        double v = 0;
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // An unchecked button writes nothing, so it cannot undo the value set by the checked
            // button of its group.
            if (radio->isChecked())
                p.setValue(s, w.min);
            return;
        }
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            p.setValue(s, box->isChecked() ? 1 : 0);
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            shown = combo->currentIndex();
            v = combo->currentText().toFloat();
        } else if (auto* box = qobject_cast<QSpinBox*>(widget)) {
            shown = box->value();
            v = shown / p.optionScale;
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
            shown = box->value();
            v = shown / p.optionScale;
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
            shown = slider->value();
            v = shown / p.optionScale;
        } else {
            return;
        }
        const auto exact = m_exact.constFind(name);
        // Only the number shown is compared: a box moved from 68 to 70 reads as 0.7, and moved
        // back to 68 it gives the exact 0.675 again.
        if (exact != m_exact.constEnd() && exact->shown == shown)
            v = exact->value;
        p.setValue(s, v);
    });
}
