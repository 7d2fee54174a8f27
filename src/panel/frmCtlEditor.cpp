/*
 * Opens route data in a single editor window and lets that editor borrow the board to show its
 * unsaved rows. The editor gets the panel as its EditorBoard and calls back through
 * showEditedRoute and endEditedRoute. The first call to show rows sets the panel's own fare table
 * aside, later calls replace the rows on the board, and the end call puts the table back. Edited
 * announcements travel the same way, through a temporary folder that the tape module loads from.
 */
#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "base/MsgBox.h"
#include "base/SafeWrite.h"
#include "editor/RouteEditor.h"
#include "fare/RouteLoader.h"
#include "settings/Settings.h"
#include "sound/mdlM_Tape.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

RouteEditor *frmCtl::openRouteEditor(const QString &keito)
{
    // The editor deletes itself on close, which clears this QPointer, so null means a new window
    // is needed.
    if (!m_routeEditor) {
        m_routeEditor = new RouteEditor(this, m_settings.FareDataDir(), m_settings.TapeDataDir());
        m_routeEditor->setAttribute(Qt::WA_DeleteOnClose);
        const QString route = keito.isEmpty() ? m_fare.strKeito : keito;
        m_routeEditor->openRoute(route.isEmpty() ? QStringLiteral("1") : route);
    } else if (!keito.isEmpty()) {
        // With an empty keito, an editor already open keeps its route and is just brought forward.
        m_routeEditor->openRoute(keito);
    }
    m_routeEditor->show();
    m_routeEditor->raise();
    m_routeEditor->activateWindow();
    return m_routeEditor;
}

RouteEditor *frmCtl::openRouteFile(const QString &path)
{
    const QFileInfo file(path);
    const QString keito = file.completeBaseName();
    static const QRegularExpression routeNumber(QStringLiteral("^[0-9]{1,5}$"));
    const QString title = QStringLiteral("路線データの編集");
    // The base name runs up to the last dot, so 12.HY3 gives route 12, while 12.old.hy3 gives
    // "12.old" and is refused.
    if (file.suffix().compare(u"hy3", Qt::CaseInsensitive) != 0 ||
        !routeNumber.match(keito).hasMatch()) {
        ApiLib::MsgBox(this,
                       QStringLiteral("%1 は系統の運賃データ（系統番号.hy3）ではありません。")
                           .arg(file.fileName()),
                       ApiLib::vbOKOnly + ApiLib::vbExclamation, title);
        return nullptr;
    }
    if (!file.isFile()) {
        ApiLib::MsgBox(this, QStringLiteral("%1 が見つかりません。").arg(path),
                       ApiLib::vbOKOnly + ApiLib::vbExclamation, title);
        return nullptr;
    }
    // A route of the fare folder opens as the keypad knows it.
    const QString folder = file.absolutePath();
    const QString fareDir = m_settings.FareDataDir();
    // Canonical paths resolve links and "..", so the fare folder is recognised however the path
    // was written. An unset fare folder stands for the current directory.
    const QString canonical = file.dir().canonicalPath();
    if (canonical ==
        QFileInfo(fareDir.isEmpty() ? QDir::currentPath() : fareDir).canonicalFilePath())
        return openRouteEditor(keito);
    // A file elsewhere opens in its own folder, its announcements beside it: in tape/ as the
    // samples keep them, or in the same folder, where the route import writes them.
    if (m_routeEditor && !closeRouteEditor())
        return nullptr;
    // closeRouteEditor also returns true for a hidden editor, and deletion on close is deferred,
    // so the pointer may still be set here. The old window is released before the pointer is
    // overwritten.
    if (m_routeEditor)
        m_routeEditor->deleteLater();
    const QString base = DataIo::routeBaseName(keito);
    const QString tapeFolder = folder + QStringLiteral("/tape");
    const QString tapeDir =
        QFileInfo::exists(mdlM_Tape::TapeFilePath(tapeFolder, base)) ? tapeFolder : folder;
    m_routeEditor = new RouteEditor(this, folder, tapeDir);
    m_routeEditor->setAttribute(Qt::WA_DeleteOnClose);
    m_routeEditor->openRoute(keito);
    m_routeEditor->show();
    m_routeEditor->raise();
    m_routeEditor->activateWindow();
    return m_routeEditor;
}

bool frmCtl::closeRouteEditor()
{
    return !m_routeEditor || !m_routeEditor->isVisible() || m_routeEditor->close();
}

void frmCtl::showEditedRoute(const QString &keito, const std::vector<DataIo::FareRow> &rows,
                             int stop, const QByteArray &tape, const QByteArray &readings)
{
    // An empty tape leaves the loaded announcements alone. Otherwise both files must be written
    // before the tape module is pointed at the folder.
    if (!tape.isEmpty()) {
        if (!m_editedTape)
            m_editedTape = std::make_unique<QTemporaryDir>();
        const QString base = DataIo::routeBaseName(keito);
        if (m_editedTape->isValid() &&
            SafeWrite::writeFile(mdlM_Tape::TapeFilePath(m_editedTape->path(), base), tape) &&
            SafeWrite::writeFile(m_editedTape->filePath(QStringLiteral("readings.csv")), readings))
            mdlM_Tape::TapeLoad(m_editedTape->path(), base);
    }
    // Taken on the first call only: a later one would save edited rows as the original.
    if (!m_fareBeforeEdit) {
        m_fareBeforeEdit = m_fare;
        m_steppingBeforeEdit = Command2[1]->isEnabled();
    }
    const int n = std::min<int>(int(rows.size()), DataIo::MaxRows);
    m_fare.replaceRows(rows);
    m_fare.strKeito = keito;
    m_fare.nDataCount = qint16(n);
    m_fare.nRowsHeld = qint16(n);
    m_fare.nKukan = 1;
    // nDataPos counts from 0 and DispData from 1: stop 3 of 10 is stored as 2 and shown as row 3.
    // A stop of 0 becomes the first row, 15 the tenth.
    m_fare.nDataPos = qint16(std::clamp(stop, 1, std::max(1, n)) - 1);
    Command2[0]->setEnabled(true);
    Command2[1]->setEnabled(true);
    Check1->setEnabled(true);
    DispData(qint16(m_fare.nDataPos + 1));
}

void frmCtl::endEditedRoute()
{
    if (!m_fareBeforeEdit)
        return;
    m_fare = *m_fareBeforeEdit;
    m_fareBeforeEdit.reset();
    if (m_editedTape) {
        // Destroying the QTemporaryDir removes the folder and its files.
        m_editedTape.reset();
        // The route set before gets its own announcements back.
        if (m_steppingBeforeEdit)
            mdlM_Tape::TapeLoad(m_settings.TapeDataDir(), DataIo::routeBaseName(m_fare.strKeito));
    }
    if (m_steppingBeforeEdit) {
        DispData(qint16(m_fare.nDataPos + 1));
        return;
    }
    // No route was set before: the board goes back to showing none.
    Command2[0]->setEnabled(false);
    Command2[1]->setEnabled(false);
    Check1->setEnabled(false);
    m_display->setFares(0);
    m_display->showStopName(QString(), false);
    Q_EMIT displayChanged();
}

int frmCtl::boardMaxFare() const
{
    return m_display->boardSettings().fareDigits >= 4 ? 9999 : 999;
}

QList<int> frmCtl::boardInfoColumns() const
{
    return {m_settings.InfoColumn(), m_settings.StepSoundColumn()};
}
