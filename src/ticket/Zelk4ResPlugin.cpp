/*
 * Loads ticket plugins by path, keeps them in a cache, and uses them to fill an info record or
 * draw one ticket on a paint device. Both uses go through loadTicketPlugin, which returns the kept
 * plugin while its file and pictures have the same sizes and times. Shared pointers keep a plugin
 * alive for its user after the cache drops it. The cache has no lock, so calls must not overlap
 * across threads.
 */
#include "ticket/Zelk4ResPlugin.h"

#include "ticket/TicketRender.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace Zelk4Res {

namespace {

struct CacheEntry
{
    qint64 size = -1;
    QDateTime modified;
    // Null when the file could not be parsed; that result is kept too, so a damaged file is not
    // read again until it changes.
    std::shared_ptr<const TicketPlugin> plugin;
    // Size and time of each picture the plugin shows, in its order.
    QList<std::pair<qint64, QDateTime>> pictures;
};

QList<std::pair<qint64, QDateTime>> pictureStamps(const TicketPlugin *plugin)
{
    QList<std::pair<qint64, QDateTime>> stamps;
    if (plugin)
        for (const QString &file : plugin->pictureFiles) {
            const QFileInfo fi(file);
            // A missing picture gets size -1, so its later appearance changes the stamp and forces
            // a reload.
            stamps.append({fi.exists() ? fi.size() : -1, fi.lastModified()});
        }
    return stamps;
}

// A user has one plugin at a time and perhaps tries a few; more than this many paths
// start the cache afresh.
constexpr qsizetype MaxCachedPaths = 8;

QHash<QString, CacheEntry> &cache()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

} // namespace

std::shared_ptr<const TicketPlugin> loadTicketPlugin(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const QFileInfo fi(path);
    if (!fi.exists()) {
        cache().remove(path);
        return nullptr;
    }
    const qint64 size = fi.size();
    const QDateTime modified = fi.lastModified();
    auto &entries = cache();
    const auto found = entries.constFind(path);
    if (found != entries.cend() && found->size == size && found->modified == modified &&
        found->pictures == pictureStamps(found->plugin.get()))
        return found->plugin;

    PluginParse parse = readTicketPluginFile(path);
    std::shared_ptr<const TicketPlugin> plugin;
    if (parse.plugin)
        plugin = std::make_shared<const TicketPlugin>(std::move(*parse.plugin));
    // A known path just replaces its own entry; only a ninth path empties the table.
    if (entries.size() >= MaxCachedPaths && !entries.contains(path))
        entries.clear();
    entries.insert(path, CacheEntry{size, modified, plugin, pictureStamps(plugin.get())});
    return plugin;
}

qint32 Zk4_GetPlgInfo(const QString &strFileName, PlgInfo &info)
{
    // Reset first, so a failed load leaves defaults, not an earlier plugin's values.
    info = PlgInfo{};
    const std::shared_ptr<const TicketPlugin> plugin = loadTicketPlugin(strFileName);
    if (!plugin)
        return 0;
    info = plugin->info;
    return 1;
}

void Zk4_DrawSeiriken(const QString &strFileName, QPaintDevice *hDC, const QString &strChimei,
                      const QString &strDate, const QString &strTime, qint32 nKeito,
                      qint16 nSeiriNum, qint16 nIndex, qint16 nCorp)
{
    if (!hDC)
        return;
    const std::shared_ptr<const TicketPlugin> plugin = loadTicketPlugin(strFileName);
    if (!plugin)
        return;
    QPainter p(hDC);
    if (!p.isActive())
        return;
    drawTicket(p, *plugin,
               TicketFields{strChimei, strDate, strTime, nKeito, nSeiriNum, nIndex, nCorp});
}

} // namespace Zelk4Res
