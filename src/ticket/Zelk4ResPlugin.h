#pragma once

#include "ticket/TicketPlugin.h"

#include <memory>

class QPaintDevice;
class QWidget;

// The ticket-plugin interface of the resource library. Every call is given the plugin's
// path again; a file is read once and kept while its size and modification time stay,
// so a changed plugin is read again at the next call.
namespace Zelk4Res {

// The plugin at path, or nothing when the file is not a plugin. Kept per path.
std::shared_ptr<const TicketPlugin> loadTicketPlugin(const QString &path);

// Zero-fills info; 0 = no usable plugin at path, otherwise 1 with the record filled.
qint32 Zk4_GetPlgInfo(const QString &strFileName, PlgInfo &info);

// Draws the ticket of one print into hDC (the preview's retained picture) at the
// plugin's coordinates. A path that is not a plugin draws nothing.
void Zk4_DrawSeiriken(const QString &strFileName, QPaintDevice *hDC, const QString &strChimei,
                      const QString &strDate, const QString &strTime, qint32 nKeito,
                      qint16 nSeiriNum, qint16 nIndex, qint16 nCorp);

// The plugin's notes into a multi-line text box (QPlainTextEdit, QTextEdit or
// QLineEdit); a path that is not a plugin leaves the box alone.
void Zk4_SetPlgComment(const QString &strFileName, QWidget *hWnd);

// The plugin's company names into a drop-down list (QComboBox), replacing what it held;
// the first name is then selected. A path that is not a plugin leaves the list alone.
void Zk4_SetCorpAddList(const QString &strFileName, QWidget *hWnd);

} // namespace Zelk4Res
