#pragma once

#include "widgets/PropertyBag.h"

#include <QString>
#include <QVariant>

#include <span>
#include <variant>

// The persisted properties of a control, listed once: name, field and default (in the type
// the saved layout holds it). ReadProperties, WriteProperties and the change notice all go
// through the one list, so a property cannot be saved under one name and announced under
// another, or be read but never written.
template <typename Owner> struct PersistedProperty
{
    using Field = std::variant<quint32 Owner::*, qint32 Owner::*, qint16 Owner::*, bool Owner::*,
                               QVariant Owner::*>;

    const char *name;
    Field field;
    QVariant fallback;
    // What is written instead of the value, if anything (e.g. one form of "zero").
    QVariant (*normalise)(const QVariant &) = nullptr;
};

namespace PersistedProperties {

// The fields straight from the saved layout: no setter, no correction.
template <typename Owner>
void read(Owner &owner, const PropertyBag &bag, std::span<const PersistedProperty<Owner>> list)
{
    for (const PersistedProperty<Owner> &p : list) {
        const QVariant v = bag.ReadProperty(QLatin1String(p.name), p.fallback);
        std::visit(
            [&owner, &v](auto member) {
                using T = std::decay_t<decltype(owner.*member)>;
                if constexpr (std::is_same_v<T, quint32>)
                    owner.*member = quint32(v.toLongLong());
                else if constexpr (std::is_same_v<T, qint32>)
                    owner.*member = v.toInt();
                else if constexpr (std::is_same_v<T, qint16>)
                    owner.*member = qint16(v.toInt());
                else if constexpr (std::is_same_v<T, bool>)
                    owner.*member = v.toBool();
                else
                    owner.*member = v;
            },
            p.field);
    }
}

// Every field in the type of its default; a value equal to the default is left out.
template <typename Owner>
void write(const Owner &owner, PropertyBag &bag, std::span<const PersistedProperty<Owner>> list)
{
    for (const PersistedProperty<Owner> &p : list) {
        QVariant v = std::visit(
            [&owner](auto member) {
                using T = std::decay_t<decltype(owner.*member)>;
                if constexpr (std::is_same_v<T, QVariant>)
                    return owner.*member;
                else
                    return QVariant::fromValue(owner.*member);
            },
            p.field);
        if (p.normalise)
            v = p.normalise(v);
        else if (v.metaType() != p.fallback.metaType())
            v.convert(p.fallback.metaType());
        bag.WriteProperty(QLatin1String(p.name), v, p.fallback);
    }
}

// The name a field is persisted under; a field not in the list has none.
template <typename Owner, typename T>
QString nameOf(T Owner::*member, std::span<const PersistedProperty<Owner>> list)
{
    const typename PersistedProperty<Owner>::Field wanted = member;
    for (const PersistedProperty<Owner> &p : list) {
        if (p.field == wanted)
            return QLatin1String(p.name);
    }
    return {};
}

} // namespace PersistedProperties
