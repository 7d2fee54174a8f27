#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The saved layout of one control: its persisted properties by name. Reading matches
// names without regard to case (the display window's layout writes them in lower case);
// a value equal to its default is not written.
class PropertyBag
{
public:
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = {}) const;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue);
    // Stores a value as the layout designer wrote it, without the default rule.
    void set(const QString &name, const QVariant &value);
    bool contains(const QString &name) const;
    QStringList names() const;

private:
    qsizetype indexOf(const QString &name) const;
    QList<QPair<QString, QVariant>> m_values;
};
