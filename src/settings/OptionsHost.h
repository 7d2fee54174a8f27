#pragma once

#include "ticket/Zelk4ResPlugin.h"

#include <QString>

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
};
