#pragma once

#include "editor/RouteTables.h"
#include "route/RouteDoc.h"

#include <QHash>
#include <QWidget>

class ChimeiCtl_DX;
class EditorBoard;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QUndoStack;

// The route editor "路線データの編集": a route's stops, fares, ticket numbers and
// announcements in one window, shown on the board without saving, saved as one set.
// Every change is an edit of the undo stack; the tables are views over the route.
class RouteEditor : public QWidget, public RouteEditSink
{
    Q_OBJECT

public:
    RouteEditor(EditorBoard *board, QString fareDir, QString tapeDir, QWidget *parent = nullptr);
    ~RouteEditor() override;

    // Opens route keito (a new empty one when it has no fare data); a file its reader
    // refuses is not opened, and the reason is shown. Asks first when there are unsaved
    // changes.
    bool openRoute(const QString &keito);
    // Validates, asks when the board would not load the route, then writes what changed.
    bool save();
    // The edited route on the board at the selected stop, without saving.
    void showOnBoard();
    bool isModified() const;

    // RouteEditSink
    const RouteDoc::Route &route() const override { return m_route; }
    const std::vector<RouteDoc::Problem> &problems() const override { return m_problems; }
    const RouteDoc::Problem *problemAt(RouteDoc::Place place, int index, int column) const override;
    void edit(const QString &what, const std::function<bool(RouteDoc::Route &)> &change) override;
    bool nightView() const override;
    int maxFare() const override;
    QList<int> infoColumns() const override;
    QString columnMeaning(int column) const override;
    bool isStepSoundColumn(int column) const override;

    // The route as an undo step leaves it (used by the undo stack's commands).
    void setRoute(const RouteDoc::Route &route);
    // Problems found now rather than after the short pause that typing leaves.
    void validateNow();

    QUndoStack *undoStack() const { return m_undo; }
    QTableView *stopsView() const { return m_stops; }
    QTableView *faresView() const { return m_fares; }
    QTableView *tapeView() const { return m_tape; }
    QListWidget *problemList() const { return m_problemList; }
    QTabWidget *pages() const { return m_pages; }
    ChimeiCtl_DX *stripPreview() const { return m_strip; }
    QLabel *pronunciationLabel() const { return m_pronunciation; }

    // The fares table's own keys: a tab-separated block pasted at the current cell, and
    // fill-down and fill-right of the selection.
    void pasteFares(const QString &text);
    void fillFares(bool down);
    void fillBySections(int base, int step);
    void mergeTicketOfCurrentColumn();
    void insertStop();
    void deleteStop();
    void moveStop(int by);
    void addNextEntry();
    // Speaks the selected entry as the engine will, and shows its pronunciation.
    void listen();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStopsPage();
    void buildFaresPage();
    void buildTapePage();
    void buildProblemsPage();
    void updateTitle();
    void showProblems();
    void previewStop(const QString &name);
    void goToProblem(int row);
    bool askToKeepChanges();
    void setFareColumns(int n);
    int currentStop() const;

    EditorBoard *m_board;
    QString m_fareDir;
    QString m_tapeDir;
    RouteDoc::Route m_route;
    std::vector<RouteDoc::Problem> m_problems;
    QHash<quint64, int> m_problemIndex;
    bool m_onBoard = false;
    bool m_settingRoute = false;

    QUndoStack *m_undo;
    QTimer *m_validateTimer;
    QLineEdit *m_keito;
    QTabWidget *m_pages;
    QTableView *m_stops;
    QTableView *m_fares;
    QTableView *m_tape;
    QListWidget *m_problemList;
    QSpinBox *m_fareColumns;
    QCheckBox *m_night;
    ChimeiCtl_DX *m_strip;
    QLabel *m_nameMark;
    QLabel *m_counts;
    QLabel *m_pronunciation;
    QLabel *m_status;
    StopsModel *m_stopsModel;
    FaresModel *m_faresModel;
    TapeModel *m_tapeModel;
};
