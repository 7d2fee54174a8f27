#pragma once

#include "ticket/Zelk4ResPlugin.h"

#include <QString>

// The display board's own shape, kept in the board's settings file beside the settings
// file: fare columns N (6..140), seconds a page stays (1..10), digits per fare (3 or 4) and
// rows of six cells (1..3).
struct BoardShape
{
    int fareColumns = 6;
    int pageSeconds = 3;
    int fareDigits = 3;
    int rows = 1;
    bool operator==(const BoardShape &) const = default;
};

// What the options dialog needs of the control panel while it is open, implemented by the
// panel: the ticket preview follows a chosen plugin, and OK applies the settings.
class OptionsHost
{
public:
    virtual ~OptionsHost() = default;
    // A plugin was chosen (or the stored one read again): its preview size, and its
    // companies when it has any.
    virtual void seirikenPluginChosen(const QString &file, const Zelk4Res::PlgInfo &info) = 0;
    // A new plugin is about to be chosen: the previous one's companies go.
    virtual void clearSeirikenCompanies() = 0;
    // OK: the settings the dialog wrote into the model are applied to the windows.
    virtual void applySettings() = 0;
    // The board's shape as the 表示盤 page shows it at each opening, and as OK leaves it.
    virtual BoardShape boardShape() const { return {}; }
    virtual void setBoardShape(const BoardShape &) {}
};
