#pragma once

#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"

#include <QSize>

#include <vector>

// What a plugin author is warned of: a plugin that is read but would disappoint in the
// preview or on a reader. None of it refuses the plugin.
namespace Zelk4Res {

struct PluginWarning
{
    int line = 1;
    int column = 1;
    QString reason;
};

// The warnings of a plugin drawn with the sample values and the worst cases, in file order.
// previewArea is the part of the control panel's preview that shows.
std::vector<PluginWarning> ticketWarnings(const TicketPlugin &plugin, const TicketFields &sample,
                                          const QSize &previewArea);

// A stop name longer than most, the checker's default sample.
QString longSampleStopName();

// The highest ticket number a route's fare data can give (its 150 fare columns).
constexpr qint16 WorstTicketNumber = 150;

// The values the checker draws a ticket with: the sample, and with the worst cases put in
// (ticket numbers of each length, both forms of the date, the widest company name, the
// highest route and stop of the plugin's barcodes).
std::vector<TicketFields> worstCaseFields(const TicketPlugin &plugin, const TicketFields &sample);

} // namespace Zelk4Res
