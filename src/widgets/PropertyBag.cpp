/*
 * Holds a control's properties as name and value pairs in the order they were first stored;
 * lookups and stores share one linear search that ignores case, so "Keta" and "keta" are the same
 * entry.
 */
#include "widgets/PropertyBag.h"

qsizetype PropertyBag::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (m_values[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? defaultValue : m_values[i].second;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value,
                                const QVariant &defaultValue)
{
    const qsizetype i = indexOf(name);
    // Equal values of different types, such as an int 4 against a qint16 default of 4, are still
    // stored.
    if (value == defaultValue && value.typeId() == defaultValue.typeId()) {
        // An entry from an earlier write must go, or the next read would return it instead of the
        // default.
        if (i >= 0)
            m_values.removeAt(i);
        return;
    }
    set(name, value);
}

void PropertyBag::set(const QString &name, const QVariant &value)
{
    const qsizetype i = indexOf(name);
    if (i >= 0)
        m_values[i].second = value;
    else
        m_values.append({name, value});
}

bool PropertyBag::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

QStringList PropertyBag::names() const
{
    QStringList list;
    for (const auto &entry : m_values)
        list << entry.first;
    return list;
}
