#pragma once

#include "route/RouteDoc.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <vector>

// What the editor's tables work on: the route being edited, what validation found in it,
// and the one way to change it (an edit that can be undone).
class RouteEditSink
{
public:
    virtual ~RouteEditSink() = default;
    virtual const RouteDoc::Route &route() const = 0;
    virtual const std::vector<RouteDoc::Problem> &problems() const = 0;
    // The first problem found at a place (column 0 for the whole stop or entry).
    virtual const RouteDoc::Problem *problemAt(RouteDoc::Place place, int index,
                                               int column) const = 0;
    virtual void edit(const QString &what,
                      const std::function<bool(RouteDoc::Route &)> &change) = 0;
    virtual bool nightView() const = 0;
    virtual int maxFare() const = 0;
    // Data columns past the fares shown beside the stops.
    virtual QList<int> infoColumns() const = 0;
    // " 情報番号", " 発車音" for the columns the settings use, else empty.
    virtual QString columnMeaning(int column) const = 0;
    virtual bool isStepSoundColumn(int column) const = 0;
};

// A table over the sink; refresh() after every change of the route.
class RouteTableModel : public QAbstractTableModel
{
public:
    explicit RouteTableModel(RouteEditSink &sink, QObject *parent = nullptr);
    void refresh();

protected:
    virtual std::pair<int, int> shape() const = 0;
    const RouteDoc::Problem *problemAt(RouteDoc::Place place, int index, int column) const;
    QVariant problemRole(const RouteDoc::Problem *p, int role) const;
    RouteEditSink &m_sink;

private:
    std::pair<int, int> m_shape{0, 0};
};

// One row a stop: name, reading, ticket number, information columns, ride data.
class StopsModel : public RouteTableModel
{
public:
    using RouteTableModel::RouteTableModel;
    enum Column { Name, Reading, Ticket, FirstInfo };
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    std::pair<int, int> shape() const override;

private:
    int rideColumns() const;
};

// The fares triangle: a row a stop, a column a ticket number (data columns 1..N).
class FaresModel : public RouteTableModel
{
public:
    using RouteTableModel::RouteTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    std::pair<int, int> shape() const override;
};

// The announcements: stop, text, step, chime.
class TapeModel : public RouteTableModel
{
public:
    using RouteTableModel::RouteTableModel;
    enum Column { StopColumn, Text, Step, Chime };
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    std::pair<int, int> shape() const override;
};
