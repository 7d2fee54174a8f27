// A ticket plugin (.4SP) over any bytes: the reader, then, for what it accepts, the
// drawing of a ticket with awkward fields (a long name, the largest numbers, no company).

#include "FuzzSupport.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"

#include <utility>

using FuzzSupport::check;

// libFuzzer calls this once before the first input, so the startup is not repeated for each one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A view over libFuzzer's buffer without a copy, valid only during this call.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Zelk4Res::PluginParse parse = Zelk4Res::parseTicketPlugin(bytes);
    // Fails both ways: a plugin that comes with errors, and a refusal that gives none.
    check(parse.plugin.has_value() == parse.errors.empty(), "a plugin exactly without errors");
    check(parse.errors.size() <= std::size_t(Zelk4Res::PluginMaxErrors), "errors are capped");
    // Pairs compare by line, then column: (3, 9) before (4, 1) passes, (4, 2) before (4, 1) fails.
    // Equal positions are allowed, and lists of none or one skip the loop.
    for (std::size_t i = 1; i < parse.errors.size(); ++i)
        check(std::pair(parse.errors[i - 1].line, parse.errors[i - 1].column) <=
                  std::pair(parse.errors[i].line, parse.errors[i].column),
              "errors are in file order");
    if (!parse.plugin)
        return 0;
    const Zelk4Res::TicketPlugin &plugin = *parse.plugin;
    check(plugin.items.size() <= std::size_t(Zelk4Res::PluginMaxItems), "items are capped");
    check(plugin.companies.size() <= Zelk4Res::PluginMaxCompanies, "companies are capped");

    Zelk4Res::TicketFields fields;
    fields.stop = QStringLiteral("城北ニュータウン前　県立総合運動公園北口行き停留所");
    fields.date = QStringLiteral("12-31-2099");
    fields.time = QStringLiteral("23:59:59");
    fields.route = 99999;
    fields.ticket = -32768;
    fields.index = 301;
    // One past the last zero-based index, so it matches no entry, even when the list is empty and
    // this is 0.
    fields.company = qint16(plugin.companies.size());
    const QImage ticket = Zelk4Res::renderTicket(plugin, fields);
    check(ticket.width() <= Zelk4Res::PluginMaxSize && ticket.height() <= Zelk4Res::PluginMaxSize,
          "a ticket is no larger than the format allows");
    return 0;
}
