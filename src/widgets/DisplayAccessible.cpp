/*
 * Gives assistive technology the text a digit group or stop-name strip is showing: a factory
 * registered once wraps such a widget in a static-text interface, which asks the widget itself at
 * each query, so no copy can go stale here.
 */
#include "widgets/DisplayAccessible.h"

#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QAccessibleWidget>

namespace DisplayAccessible {

namespace {

// Read-only text whose value is what the widget shows.
template <typename Widget, QString (Widget::*Shown)() const>
class ShownText : public QAccessibleWidget
{
public:
    explicit ShownText(QWidget *w)
        : QAccessibleWidget(w, QAccessible::StaticText)
    {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return (static_cast<const Widget *>(widget())->*Shown)();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    // The class name decides which type ShownText casts the widget to, so each name must stay
    // paired with its own class.
    if (className == QLatin1String("M_Degit"))
        return new ShownText<M_Degit, &M_Degit::shownText>(w);
    if (className == QLatin1String("ChimeiCtl_DX"))
        return new ShownText<ChimeiCtl_DX, &ChimeiCtl_DX::shownName>(w);
    return nullptr;
}

} // namespace

void install()
{
    // The static's initialiser runs a single time, so repeated calls, one per M_Degit constructed,
    // register the factory once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void valueChanged(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::ValueChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace DisplayAccessible
