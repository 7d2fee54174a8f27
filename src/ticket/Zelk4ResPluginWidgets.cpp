/*
 * Fills Qt widgets with a ticket plugin's text, fetched by path through the shared loader; the
 * widget's runtime type decides whether and how it is filled.
 */
#include "ticket/Zelk4ResPlugin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Zelk4Res {

void Zk4_SetPlgComment(const QString &strFileName, QWidget *hWnd)
{
    const std::shared_ptr<const TicketPlugin> plugin = loadTicketPlugin(strFileName);
    if (!plugin || !hWnd)
        return;
    // These classes share no common text setter, so each is tried in turn; other widgets stay
    // unchanged.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(hWnd))
        plain->setPlainText(plugin->notes);
    else if (auto *rich = qobject_cast<QTextEdit *>(hWnd))
        rich->setPlainText(plugin->notes);
    else if (auto *line = qobject_cast<QLineEdit *>(hWnd))
        line->setText(plugin->notes);
}

void Zk4_SetCorpAddList(const QString &strFileName, QWidget *hWnd)
{
    const std::shared_ptr<const TicketPlugin> plugin = loadTicketPlugin(strFileName);
    auto *list = qobject_cast<QComboBox *>(hWnd);
    if (!plugin || !list)
        return;
    list->clear();
    list->addItems(plugin->companies);
}

} // namespace Zelk4Res
