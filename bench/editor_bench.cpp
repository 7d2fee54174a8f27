/*
 * Times the route editor on one very large route: opening it, pasting its whole fare table, typing
 * a single fare and showing the result on the board. The route is built in memory, written to a
 * temporary folder as a fare file, a CSV and a tape file, and read back by the editor, so the
 * folder settings must be in place before it opens. The edits share one editor and one counter, so
 * each measurement starts from the state the last one left.
 */
#include "BenchRoute.h"
#include "BenchStats.h"
#include "app/Form1.h"
#include "editor/RouteEditor.h"
#include "fare/Hy3Csv.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>

// The route editor on the largest route the fare data hold: 301 stops, 148 ticket numbers
// (a ticket a stop up to 148, the rest sharing the last), a stop code and a step sound.
namespace {

std::vector<DataIo::FareRow> largestRoute()
{
    std::vector<DataIo::FareRow> rows(DataIo::MaxRows);
    for (int j = 0; j < DataIo::MaxRows; ++j) {
        DataIo::FareRow &r = rows[std::size_t(j)];
        r.strChimei = QStringLiteral("停留所%1丁目").arg(j + 1);
        r.nSeiriNum = qint16(std::min(j + 1, 148));
        // Row t - 1 issues ticket t, which pays only at later rows: row 0 has no fares, row 1 has
        // 150 under ticket 1, and row 300 has 748 under ticket 1 and 454 under ticket 148.
        for (int t = 1; t <= 148; ++t)
            r.cols[std::size_t(t - 1)] = qint16(t - 1 < j ? 150 + 2 * (j - t) : 0);
        r.cols[148] = qint16(j + 1);
        r.cols[149] = 1;
    }
    return rows;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same staircase as largestRoute, but starting from 160 + shift; unused cells are written as
// 0, not left blank.
QString wholeTable(int shift)
{
    QString text;
    for (int j = 0; j < DataIo::MaxRows; ++j) {
        QStringList cells;
        for (int t = 1; t <= 148; ++t)
            cells << QString::number(t - 1 < j ? 160 + shift + 2 * (j - t) : 0);
        text += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return text;
}

// The time until what the user asked for is on the screen: the edit, and the repaint of
// the tables it leaves pending.
template <typename Fn> void settled(Fn fn)
{
    fn();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform when constructed; a platform already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    prepareBenchHooks(dir);
    const std::vector<DataIo::FareRow> rows = largestRoute();
    QByteArray tape;
    // Starts at row 1, so the first stop gets no announcement.
    for (int j = 1; j < DataIo::MaxRows; ++j)
        tape += RouteDoc::tapeLine({rows[std::size_t(j)].strChimei, 1, 1}, false);
    if (!writeFile(dir.filePath(QStringLiteral("9.hy3")), Hy3Csv::encodeHy3(rows)) ||
        !writeFile(dir.filePath(QStringLiteral("9.csv")), Hy3Csv::writeCsv(rows)) ||
        !writeFile(dir.filePath(QStringLiteral("9tp.csv")), tape))
        return 1;

    Form1 form;
    form.startUp();
    form.options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(dir.path());
    form.options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(dir.path());
    frmCtl &ctl = *form.controlPanel();
    RouteEditor *editor = ctl.openRouteEditor(QStringLiteral("9"));
    if (editor->route().stopCount() != DataIo::MaxRows || editor->route().fareColumns != 148) {
        std::fprintf(stderr, "editor_bench: the route did not open as 301 x 148 (%d x %d)\n",
                     editor->route().stopCount(), editor->route().fareColumns);
        return 1;
    }
    std::printf("route: %d stops x %d ticket columns, %zu announcements\n",
                editor->route().stopCount(), editor->route().fareColumns,
                editor->route().tape.size());

    // Opening: reading the files, the tables, the checks and the first paint.
    const double open = benchPrint("open a route of 301 stops x 148 tickets", 20, [&] {
        settled([&] { editor->openRoute(QStringLiteral("9")); });
    });
    editor->faresView()->setCurrentIndex(editor->faresView()->model()->index(0, 0));
    int n = 0;
    const double paste = benchPrint("paste the whole table (301 x 148, tab-separated)", 20, [&] {
        // The shift runs 10, 20, 30, 40, 0 and round again, so no paste repeats the fares already
        // in the table.
        const QString text = wholeTable(10 * (++n % 5));
        settled([&] {
            editor->pasteFares(text);
            editor->validateNow();
        });
    });
    QAbstractItemModel *fares = editor->faresView()->model();
    const double cell = benchPrint("type a fare into a cell (edit, undo step, repaint)", 200, [&] {
        // The counter stands at 20 after the pastes, so the first fare typed is 521, and
        // successive values differ.
        settled([&] { fares->setData(fares->index(200, 10), 500 + (++n % 100), Qt::EditRole); });
    });
    editor->stopsView()->setCurrentIndex(editor->stopsView()->model()->index(150, 0));
    const double board =
        benchPrint("盤に表示 after an edit (rows to the board, DispData)", 50, [&] {
            // Changes a fare before each showing, so the board never gets the same rows twice
            // running; the edit is part of the time.
            fares->setData(fares->index(150, 3), 400 + (++n % 100), Qt::EditRole);
            settled([&] { editor->showOnBoard(); });
        });
    // benchPrint returns the median in microseconds, hence the division by 1000.
    std::printf("goal: each under 100 ms: open %.1f ms, paste %.1f ms, 盤に表示 %.1f ms; "
                "a cell %.2f ms (the board is not touched while typing)\n",
                open / 1000, paste / 1000, board / 1000, cell / 1000);
    // Marks the edited state as the clean one, so the stack reports no unsaved edits at close.
    editor->undoStack()->setClean();
    editor->close();
    return 0;
}
