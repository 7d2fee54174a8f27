#include "editor/RouteEditor.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "editor/EditorBoard.h"
#include "sound/JTalkReading.h"
#include "sound/Readings.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"
#include "widgets/ChimeiCtl_DX.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One edit: the route before and after it. A route is a few hundred kilobytes at most, and
// its names and lines are shared between the copies.
class RouteCommand : public QUndoCommand
{
public:
    RouteCommand(RouteEditor *editor, const QString &text, RouteDoc::Route before,
                 RouteDoc::Route after)
        : QUndoCommand(text)
        , m_editor(editor)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {}
    void undo() override { m_editor->setRoute(m_before); }
    void redo() override { m_editor->setRoute(m_after); }

private:
    RouteEditor *m_editor;
    RouteDoc::Route m_before;
    RouteDoc::Route m_after;
};

// The name column's editor shows on the strip preview what is typed, as it is typed.
class NameDelegate : public QStyledItemDelegate
{
public:
    NameDelegate(std::function<void(const QString &)> preview, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_preview(std::move(preview))
    {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(w))
            QObject::connect(line, &QLineEdit::textEdited, line, m_preview);
        return w;
    }

private:
    std::function<void(const QString &)> m_preview;
};

quint64 problemKey(RouteDoc::Place place, int index, int column)
{
    return (quint64(place) << 48) | (quint64(quint32(index + 1) & 0xFFFFFF) << 24) |
           quint64(quint32(column + 1) & 0xFFFFFF);
}

QString placeText(const RouteDoc::Route &r, const RouteDoc::Problem &p)
{
    const auto stopName = [&](int i) {
        return i >= 0 && i < r.stopCount() ? r.stops[std::size_t(i)].row.strChimei : QString();
    };
    switch (p.place) {
    case RouteDoc::Place::Route:
        return QStringLiteral("系統");
    case RouteDoc::Place::Stop:
        if (p.column > 0) {
            const QString name = stopName(p.index);
            const QList<uint> chars = name.toUcs4();
            const QString c =
                p.column <= chars.size()
                    ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[p.column - 1]), 1)
                    : QString();
            return QStringLiteral("停留所 %1「%2」%3 文字目「%4」")
                .arg(p.index + 1)
                .arg(name)
                .arg(p.column)
                .arg(c);
        }
        return QStringLiteral("停留所 %1「%2」").arg(p.index + 1).arg(stopName(p.index));
    case RouteDoc::Place::Fare:
        return QStringLiteral("運賃 停留所 %1「%2」整理券 %3")
            .arg(p.index + 1)
            .arg(stopName(p.index))
            .arg(r.ticketOfColumn(p.column));
    case RouteDoc::Place::Tape:
        return p.index >= 0 ? QStringLiteral("放送 %1").arg(p.index + 1) : QStringLiteral("放送");
    case RouteDoc::Place::Reading:
        return QStringLiteral("読み");
    }
    return {};
}

QTableView *makeTable(QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setDefaultSectionSize(72);
    return view;
}

} // namespace

RouteEditor::RouteEditor(EditorBoard *board, QString fareDir, QString tapeDir, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_board(board)
    , m_fareDir(std::move(fareDir))
    , m_tapeDir(std::move(tapeDir))
    , m_undo(new QUndoStack(this))
    , m_validateTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("RouteEditor"));
    m_undo->setUndoLimit(500);
    m_validateTimer->setSingleShot(true);
    m_validateTimer->setInterval(150);
    connect(m_validateTimer, &QTimer::timeout, this, &RouteEditor::validateNow);
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });

    m_stopsModel = new StopsModel(*this, this);
    m_faresModel = new FaresModel(*this, this);
    m_tapeModel = new TapeModel(*this, this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("系統"), this));
    m_keito = new QLineEdit(this);
    m_keito->setObjectName(QStringLiteral("keito"));
    m_keito->setMaxLength(5);
    m_keito->setFixedWidth(70);
    // A route number as the keypad takes it: up to five digits.
    m_keito->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_keito));
    top->addWidget(m_keito);
    auto *open = new QPushButton(QStringLiteral("開く"), this);
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QPushButton::clicked, this, [this] { openRoute(m_keito->text()); });
    connect(m_keito, &QLineEdit::returnPressed, open, &QPushButton::click);
    top->addWidget(open);
    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setShortcut(QKeySequence::Save);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    top->addWidget(saveButton);
    auto *undo = new QPushButton(QStringLiteral("元に戻す"), this);
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QPushButton::clicked, m_undo, &QUndoStack::undo);
    connect(m_undo, &QUndoStack::canUndoChanged, undo, &QPushButton::setEnabled);
    undo->setEnabled(false);
    top->addWidget(undo);
    auto *redo = new QPushButton(QStringLiteral("やり直し"), this);
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence::Redo);
    connect(redo, &QPushButton::clicked, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canRedoChanged, redo, &QPushButton::setEnabled);
    redo->setEnabled(false);
    top->addWidget(redo);
    auto *onBoard = new QPushButton(QStringLiteral("盤に表示"), this);
    onBoard->setObjectName(QStringLiteral("showOnBoard"));
    onBoard->setShortcut(QKeySequence(Qt::Key_F5));
    onBoard->setEnabled(m_board != nullptr);
    connect(onBoard, &QPushButton::clicked, this, &RouteEditor::showOnBoard);
    top->addWidget(onBoard);
    top->addStretch();

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    buildStopsPage();
    buildFaresPage();
    buildTapePage();
    buildProblemsPage();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_status);
    resize(900, 620);
    updateTitle();
}

// The board is given back in closeEvent: when the panel itself goes, with the editor as its
// child, the panel is no longer there to be told.
RouteEditor::~RouteEditor()
{
    // The undo stack is a child: QWidget's destructor deletes it after this one has run, and
    // its last cleanChanged must not reach a window that is no longer an editor.
    m_undo->disconnect(this);
}

void RouteEditor::buildStopsPage()
{
    auto *page = new QWidget(m_pages);
    m_stops = makeTable(m_stopsModel, page);
    m_stops->setObjectName(QStringLiteral("stops"));
    m_stops->horizontalHeader()->setDefaultSectionSize(90);
    m_stops->setItemDelegateForColumn(
        StopsModel::Name, new NameDelegate([this](const QString &t) { previewStop(t); }, this));
    connect(m_stops->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now) {
                if (now.isValid() && now.row() < m_route.stopCount())
                    previewStop(m_route.stops[std::size_t(now.row())].row.strChimei);
            });

    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, page);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("停留所を挿入"), QStringLiteral("insertStop"), [this] { insertStop(); });
    button(QStringLiteral("停留所を削除"), QStringLiteral("deleteStop"), [this] { deleteStop(); });
    button(QStringLiteral("上へ"), QStringLiteral("moveUp"), [this] { moveStop(-1); });
    button(QStringLiteral("下へ"), QStringLiteral("moveDown"), [this] { moveStop(1); });
    buttons->addStretch();

    m_strip = new ChimeiCtl_DX(page);
    m_strip->setObjectName(QStringLiteral("stripPreview"));
    m_strip->setFixedSize(ApiLib::twipsToPx(6480), ApiLib::twipsToPx(840));
    m_strip->setTsugiwaMode(1);
    // The board's strip as built: its dots lit on its dark face.
    m_strip->setBackColor(0x404040u);
    m_strip->setForeColor(0x80C0FFu);
    m_nameMark = new QLabel(page);
    m_nameMark->setObjectName(QStringLiteral("nameMark"));
    m_nameMark->setTextFormat(Qt::RichText);
    auto *preview = new QHBoxLayout;
    preview->addWidget(new QLabel(QStringLiteral("表示:"), page));
    preview->addWidget(m_strip);
    preview->addWidget(m_nameMark, 1);

    m_counts = new QLabel(page);
    m_counts->setObjectName(QStringLiteral("counts"));
    buttons->addWidget(m_counts);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(m_stops, 1);
    layout->addLayout(preview);
    m_pages->addTab(page, QStringLiteral("停留所"));
}

void RouteEditor::buildFaresPage()
{
    auto *page = new QWidget(m_pages);
    m_fares = makeTable(m_faresModel, page);
    m_fares->setObjectName(QStringLiteral("fares"));
    m_fares->horizontalHeader()->setDefaultSectionSize(64);
    m_fares->installEventFilter(this);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("運賃の列数"), page));
    m_fareColumns = new QSpinBox(page);
    m_fareColumns->setObjectName(QStringLiteral("fareColumns"));
    m_fareColumns->setRange(1, 148);
    connect(m_fareColumns, &QSpinBox::editingFinished, this,
            [this] { setFareColumns(m_fareColumns->value()); });
    bar->addWidget(m_fareColumns);
    auto *sections = new QPushButton(QStringLiteral("区間制で埋める…"), page);
    sections->setObjectName(QStringLiteral("fillBySections"));
    connect(sections, &QPushButton::clicked, this, [this] {
        QDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("区間制で埋める"));
        auto *form = new QFormLayout(&dialog);
        auto *base = new QSpinBox(&dialog);
        base->setRange(0, 32767);
        base->setValue(170);
        base->setSuffix(QStringLiteral(" 円"));
        auto *step = new QSpinBox(&dialog);
        step->setRange(0, 32767);
        step->setValue(30);
        step->setSuffix(QStringLiteral(" 円"));
        form->addRow(QStringLiteral("初乗り（1区間）"), base);
        form->addRow(QStringLiteral("1区間ごとに"), step);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(box);
        if (dialog.exec() == QDialog::Accepted)
            fillBySections(base->value(), step->value());
    });
    bar->addWidget(sections);
    auto *merge = new QPushButton(QStringLiteral("次の整理券とまとめる"), page);
    merge->setObjectName(QStringLiteral("mergeTickets"));
    connect(merge, &QPushButton::clicked, this, [this] { mergeTicketOfCurrentColumn(); });
    bar->addWidget(merge);
    m_night = new QCheckBox(QStringLiteral("深夜料金"), page);
    m_night->setObjectName(QStringLiteral("nightView"));
    connect(m_night, &QCheckBox::toggled, this, [this] { m_faresModel->refresh(); });
    bar->addWidget(m_night);
    bar->addStretch();

    auto *hint =
        new QLabel(QStringLiteral("貼り付け Ctrl+V（表計算のタブ区切り）　下へ埋める Ctrl+D　"
                                  "右へ埋める Ctrl+R　灰色: まだ発行されていない整理券"),
                   page);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(m_fares, 1);
    layout->addWidget(hint);
    m_pages->addTab(page, QStringLiteral("運賃"));
}

void RouteEditor::buildTapePage()
{
    auto *page = new QWidget(m_pages);
    m_tape = makeTable(m_tapeModel, page);
    m_tape->setObjectName(QStringLiteral("tape"));
    m_tape->horizontalHeader()->setStretchLastSection(false);
    m_tape->setColumnWidth(TapeModel::StopColumn, 150);
    m_tape->setColumnWidth(TapeModel::Text, 480);
    m_tape->setColumnWidth(TapeModel::Step, 50);
    m_tape->setColumnWidth(TapeModel::Chime, 70);

    auto *bar = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, page);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
    };
    button(QStringLiteral("放送を挿入"), QStringLiteral("insertEntry"), [this] {
        const int at = m_tape->currentIndex().isValid() ? m_tape->currentIndex().row() + 1
                                                        : int(m_route.tape.size());
        edit(QStringLiteral("放送を挿入"), [at](RouteDoc::Route &r) {
            RouteDoc::insertTapeEntry(r, at, {QString(), 1, 1});
            return true;
        });
    });
    button(QStringLiteral("放送を削除"), QStringLiteral("deleteEntry"), [this] {
        if (!m_tape->currentIndex().isValid())
            return;
        const int at = m_tape->currentIndex().row();
        edit(QStringLiteral("放送を削除"), [at](RouteDoc::Route &r) {
            RouteDoc::deleteTapeEntry(r, at);
            return true;
        });
    });
    button(QStringLiteral("「次は」を作る"), QStringLiteral("nextEntry"),
           [this] { addNextEntry(); });
    button(QStringLiteral("試聴"), QStringLiteral("listen"), [this] { listen(); });
    bar->addStretch();

    m_pronunciation = new QLabel(page);
    m_pronunciation->setObjectName(QStringLiteral("pronunciation"));
    m_pronunciation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pronunciation->setWordWrap(true);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(m_tape, 1);
    layout->addWidget(m_pronunciation);
    m_pages->addTab(page, QStringLiteral("放送"));
}

void RouteEditor::buildProblemsPage()
{
    m_problemList = new QListWidget(m_pages);
    m_problemList->setObjectName(QStringLiteral("problems"));
    connect(m_problemList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { goToProblem(m_problemList->row(item)); });
    m_pages->addTab(m_problemList, QStringLiteral("検査"));
}

bool RouteEditor::openRoute(const QString &keito)
{
    if (!askToKeepChanges())
        return false;
    RouteDoc::OpenResult opened = RouteDoc::open(m_fareDir, m_tapeDir, keito);
    if (!opened.ok) {
        ApiLib::MsgBox(this, opened.error, ApiLib::vbOKOnly + ApiLib::vbExclamation,
                       QStringLiteral("路線データの編集"));
        return false;
    }
    if (m_onBoard && m_board) {
        m_board->endEditedRoute();
        m_onBoard = false;
    }
    m_keito->setText(keito);
    m_undo->clear();
    setRoute(opened.route);
    validateNow();
    m_stops->resizeColumnsToContents();
    m_stops->setColumnWidth(StopsModel::Name,
                            std::max(180, m_stops->columnWidth(StopsModel::Name)));
    m_stops->setColumnWidth(StopsModel::Reading,
                            std::max(160, m_stops->columnWidth(StopsModel::Reading)));
    if (m_route.stopCount() > 0)
        m_stops->setCurrentIndex(m_stopsModel->index(0, StopsModel::Name));
    m_status->setText(opened.notes.isEmpty()
                          ? (QFileInfo::exists(RouteDoc::hy3Path(m_route))
                                 ? QStringLiteral("%1 を開きました").arg(RouteDoc::hy3Path(m_route))
                                 : QStringLiteral("新しい系統 %1").arg(m_route.baseName))
                          : opened.notes.join(u' '));
    updateTitle();
    return true;
}

bool RouteEditor::isModified() const
{
    return !m_undo->isClean();
}

void RouteEditor::setRoute(const RouteDoc::Route &route)
{
    m_route = route;
    if (m_fareColumns->value() != m_route.fareColumns) {
        const QSignalBlocker block(m_fareColumns);
        m_fareColumns->setValue(m_route.fareColumns);
    }
    m_stopsModel->refresh();
    m_faresModel->refresh();
    m_tapeModel->refresh();
    const int lastTicket = m_route.stops.empty() ? 0 : m_route.stops.back().row.nSeiriNum;
    m_counts->setText(QStringLiteral("停留所 %1 / %2　整理券 %3（運賃の列 %4 / 148）　放送 %5")
                          .arg(m_route.stopCount())
                          .arg(DataIo::MaxRows)
                          .arg(lastTicket)
                          .arg(m_route.fareColumns)
                          .arg(m_route.tape.size()));
    m_validateTimer->start();
}

void RouteEditor::edit(const QString &what, const std::function<bool(RouteDoc::Route &)> &change)
{
    RouteDoc::Route after = m_route;
    if (!change(after))
        return;
    m_undo->push(new RouteCommand(this, what, m_route, std::move(after)));
}

void RouteEditor::validateNow()
{
    m_validateTimer->stop();
    m_problems = RouteDoc::validate(m_route, maxFare());
    std::stable_partition(m_problems.begin(), m_problems.end(),
                          [](const RouteDoc::Problem &p) { return p.error; });
    m_problemIndex.clear();
    for (int i = 0; i < int(m_problems.size()); ++i) {
        const RouteDoc::Problem &p = m_problems[std::size_t(i)];
        if (!m_problemIndex.contains(problemKey(p.place, p.index, p.column)))
            m_problemIndex.insert(problemKey(p.place, p.index, p.column), i);
        if (!m_problemIndex.contains(problemKey(p.place, p.index, -1)))
            m_problemIndex.insert(problemKey(p.place, p.index, -1), i);
    }
    showProblems();
    // Colours follow the problems: repaint what is on screen.
    m_stops->viewport()->update();
    m_fares->viewport()->update();
    m_tape->viewport()->update();
    if (m_stops->currentIndex().isValid() && m_route.stopCount() > 0)
        previewStop(m_route
                        .stops[std::size_t(std::min(m_stops->currentIndex().row(),
                                                    std::max(0, m_route.stopCount() - 1)))]
                        .row.strChimei);
}

const RouteDoc::Problem *RouteEditor::problemAt(RouteDoc::Place place, int index, int column) const
{
    const auto it = m_problemIndex.constFind(problemKey(place, index, column));
    return it == m_problemIndex.constEnd() ? nullptr : &m_problems[std::size_t(*it)];
}

void RouteEditor::showProblems()
{
    m_problemList->clear();
    // A list a person reads: the first ones, the errors among them first, and the count of
    // the rest (the tables mark every one in place).
    constexpr int Shown = 500;
    int shown = 0;
    for (const RouteDoc::Problem &p : m_problems) {
        if (++shown > Shown)
            break;
        auto *item = new QListWidgetItem(
            QStringLiteral("%1%2: %3")
                .arg(p.error ? QStringLiteral("エラー ") : QStringLiteral("注意 "),
                     placeText(m_route, p), p.text),
            m_problemList);
        item->setForeground(p.error ? QBrush(Qt::darkRed) : QBrush(QColor(0x80, 0x60, 0x00)));
    }
    if (int(m_problems.size()) > Shown)
        new QListWidgetItem(
            QStringLiteral("ほか %1 件（表の色の付いたセル）").arg(int(m_problems.size()) - Shown),
            m_problemList);
    m_pages->setTabText(3, m_problems.empty() ? QStringLiteral("検査")
                                              : QStringLiteral("検査 (%1)").arg(m_problems.size()));
}

void RouteEditor::goToProblem(int row)
{
    if (row < 0 || row >= int(m_problems.size()))
        return;
    const RouteDoc::Problem &p = m_problems[std::size_t(row)];
    switch (p.place) {
    case RouteDoc::Place::Stop:
        m_pages->setCurrentIndex(0);
        m_stops->setCurrentIndex(m_stopsModel->index(p.index, StopsModel::Name));
        break;
    case RouteDoc::Place::Fare:
        m_pages->setCurrentIndex(1);
        m_fares->setCurrentIndex(m_faresModel->index(p.index, p.column - 1));
        break;
    case RouteDoc::Place::Tape:
        m_pages->setCurrentIndex(2);
        m_tape->setCurrentIndex(m_tapeModel->index(std::max(0, p.index), TapeModel::Text));
        break;
    default:
        break;
    }
}

void RouteEditor::previewStop(const QString &name)
{
    m_strip->SetChimei(name);
    // The characters Shift-JIS cannot hold, marked in the name.
    QString marked;
    bool bad = false;
    for (const uint c : name.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        if (ApiLib::fitsSjis(ch)) {
            marked += ch.toHtmlEscaped();
        } else {
            marked += QStringLiteral("<span style=\"background:#ff8080\">%1</span>")
                          .arg(ch.toHtmlEscaped());
            bad = true;
        }
    }
    m_nameMark->setText(bad ? marked + QStringLiteral("<br>色の字は Shift-JIS にありません")
                            : QString());
}

bool RouteEditor::nightView() const
{
    return m_night->isChecked();
}

int RouteEditor::maxFare() const
{
    return m_board ? m_board->boardMaxFare() : 999;
}

QList<int> RouteEditor::infoColumns() const
{
    QList<int> out;
    for (int c = m_route.fareColumns + 1; c <= DataIo::ColumnCount; ++c) {
        bool used = false;
        for (const RouteDoc::Stop &s : m_route.stops)
            if (s.row.nCol(c) != 0) {
                used = true;
                break;
            }
        if (used)
            out << c;
    }
    if (m_board)
        for (const int c : m_board->boardInfoColumns())
            if (c > m_route.fareColumns && c <= DataIo::ColumnCount && !out.contains(c))
                out << c;
    std::sort(out.begin(), out.end());
    return out;
}

QString RouteEditor::columnMeaning(int column) const
{
    const QList<int> used = m_board ? m_board->boardInfoColumns() : QList<int>();
    if (!used.isEmpty() && used.value(0) == column)
        return QStringLiteral(" 情報番号");
    if (isStepSoundColumn(column))
        return QStringLiteral(" 発車音");
    return {};
}

bool RouteEditor::isStepSoundColumn(int column) const
{
    const QList<int> used = m_board ? m_board->boardInfoColumns() : QList<int>();
    return used.size() > 1 ? used.value(1) == column : column == DataIo::ColumnCount;
}

void RouteEditor::updateTitle()
{
    setWindowTitle(
        QStringLiteral("路線データの編集 - 系統 %1[*]")
            .arg(m_route.baseName.isEmpty() ? QStringLiteral("（なし）") : m_route.baseName));
    setWindowModified(isModified());
}

int RouteEditor::currentStop() const
{
    const QTableView *view = m_pages->currentIndex() == 1 ? m_fares : m_stops;
    if (view->currentIndex().isValid())
        return view->currentIndex().row();
    if (m_stops->currentIndex().isValid())
        return m_stops->currentIndex().row();
    return 0;
}

void RouteEditor::insertStop()
{
    const int at =
        m_stops->currentIndex().isValid() ? m_stops->currentIndex().row() + 1 : m_route.stopCount();
    if (m_route.stopCount() >= DataIo::MaxRows) {
        m_status->setText(QStringLiteral("停留所は %1 までです").arg(DataIo::MaxRows));
        return;
    }
    edit(QStringLiteral("停留所を挿入"), [at](RouteDoc::Route &r) {
        RouteDoc::insertStop(r, at, QStringLiteral("新しい停留所"));
        // A route with announcements gets the new stop's 次は; its name follows the stop's.
        if (!r.tape.empty() && at > 0)
            RouteDoc::addNextEntry(r, at);
        return true;
    });
    m_stops->setCurrentIndex(m_stopsModel->index(at, StopsModel::Name));
    m_stops->edit(m_stops->currentIndex());
}

void RouteEditor::deleteStop()
{
    if (!m_stops->currentIndex().isValid())
        return;
    const int at = m_stops->currentIndex().row();
    edit(QStringLiteral("停留所を削除"), [at](RouteDoc::Route &r) {
        RouteDoc::deleteStop(r, at);
        return true;
    });
}

void RouteEditor::moveStop(int by)
{
    if (!m_stops->currentIndex().isValid())
        return;
    const QModelIndex now = m_stops->currentIndex();
    const int to = now.row() + by;
    if (to < 0 || to >= m_route.stopCount())
        return;
    edit(QStringLiteral("停留所を移動"), [now, by](RouteDoc::Route &r) {
        RouteDoc::moveStop(r, now.row(), by);
        return true;
    });
    m_stops->setCurrentIndex(m_stopsModel->index(to, now.column()));
}

void RouteEditor::setFareColumns(int n)
{
    if (n == m_route.fareColumns)
        return;
    edit(QStringLiteral("運賃の列数"), [n](RouteDoc::Route &r) {
        r.fareColumns = n;
        return true;
    });
}

void RouteEditor::pasteFares(const QString &text)
{
    const QModelIndex at = m_fares->currentIndex();
    const int stop = at.isValid() ? at.row() : 0;
    const int column = at.isValid() ? at.column() + 1 : 1;
    bool refused = false;
    edit(QStringLiteral("貼り付け"), [&](RouteDoc::Route &r) {
        refused = !RouteDoc::pasteBlock(r, stop, column, text);
        return !refused;
    });
    m_status->setText(refused ? QStringLiteral("貼り付けられません: 数でないセルがあります")
                              : QString());
}

void RouteEditor::fillFares(bool down)
{
    const QModelIndexList sel = m_fares->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return;
    int r0 = sel.front().row(), r1 = r0, c0 = sel.front().column(), c1 = c0;
    for (const QModelIndex &i : sel) {
        r0 = std::min(r0, i.row());
        r1 = std::max(r1, i.row());
        c0 = std::min(c0, i.column());
        c1 = std::max(c1, i.column());
    }
    edit(down ? QStringLiteral("下へ埋める") : QStringLiteral("右へ埋める"),
         [=](RouteDoc::Route &r) {
             if (down)
                 RouteDoc::fillDown(r, r0, r1, c0 + 1, c1 + 1);
             else
                 RouteDoc::fillRight(r, r0, r1, c0 + 1, c1 + 1);
             return true;
         });
}

void RouteEditor::fillBySections(int base, int step)
{
    edit(QStringLiteral("区間制で埋める"), [=](RouteDoc::Route &r) {
        RouteDoc::fillBySections(r, base, step);
        return true;
    });
}

void RouteEditor::mergeTicketOfCurrentColumn()
{
    const QModelIndex at = m_fares->currentIndex();
    if (!at.isValid())
        return;
    const int ticket = m_route.ticketOfColumn(at.column() + 1);
    if (m_route.issuingStop(ticket) < 0 || m_route.issuingStop(ticket + 1) < 0) {
        m_status->setText(
            QStringLiteral("整理券 %1 と %2 をまとめられません").arg(ticket).arg(ticket + 1));
        return;
    }
    edit(QStringLiteral("整理券をまとめる"), [ticket](RouteDoc::Route &r) {
        RouteDoc::mergeTickets(r, ticket);
        return true;
    });
}

void RouteEditor::addNextEntry()
{
    const int stop = currentStop();
    edit(QStringLiteral("「次は」を作る"), [stop](RouteDoc::Route &r) {
        // A route without announcements gets all of them at once.
        if (r.tape.empty())
            RouteDoc::makeTape(r);
        else
            RouteDoc::addNextEntry(r, std::max(1, stop));
        return true;
    });
}

void RouteEditor::listen()
{
    const QModelIndex at = m_tape->currentIndex();
    if (!at.isValid() || at.row() >= int(m_route.tape.size()))
        return;
    // The route's readings as edited, the way the engine applies them before it speaks.
    const Readings readings =
        Readings::parse(RouteDoc::encodeReadings(m_route), QStringLiteral("readings.csv"), nullptr);
    const QString spoken = readings.apply(m_route.tape[std::size_t(at.row())].rec.strTapeText);
    const QStringList heard = JTalkReading::heardOf({spoken});
    const QString pronunciation = heard.value(0);
    m_pronunciation->setText(pronunciation.isEmpty()
                                 ? QStringLiteral("発音: （音声合成エンジンがありません）")
                                 : QStringLiteral("発音: %1").arg(pronunciation));
    if (SpeechEngine *engine = mdlM_Tape::engine())
        engine->speak(spoken);
}

void RouteEditor::showOnBoard()
{
    if (!m_board)
        return;
    if (m_route.stopCount() < 2) {
        m_status->setText(QStringLiteral("盤に表示するには停留所が2つ以上いります"));
        return;
    }
    const int stop = std::clamp(currentStop() + 1, 1, m_route.stopCount());
    m_board->showEditedRoute(m_keito->text().isEmpty() ? m_route.baseName : m_keito->text(),
                             m_route.rows(), stop,
                             m_route.tape.empty() ? QByteArray() : RouteDoc::encodeTape(m_route),
                             RouteDoc::encodeReadings(m_route));
    m_onBoard = true;
    m_status->setText(QStringLiteral("盤に表示しました（停留所 %1、保存していません）").arg(stop));
}

bool RouteEditor::save()
{
    if (m_route.baseName.isEmpty()) {
        m_status->setText(QStringLiteral("開いている系統がありません"));
        return false;
    }
    validateNow();
    // What is written is read back as the tools read it, before anything is replaced.
    const std::vector<RouteDoc::Problem> full = RouteDoc::validate(m_route, maxFare(), true);
    if (full.size() > m_problems.size())
        m_problems = full;
    if (RouteDoc::hasErrors(m_problems)) {
        const RouteDoc::Problem *first = nullptr;
        for (const RouteDoc::Problem &p : m_problems)
            if (p.error && !first)
                first = &p;
        const int answer = ApiLib::MsgBox(
            this,
            QStringLiteral("この路線データには誤りがあります（%1: %2）。このまま保存すると盤で読め"
                           "ないか、書いたとおりに読めません。それでも保存しますか？")
                .arg(placeText(m_route, *first), first->text),
            ApiLib::vbYesNo + ApiLib::vbExclamation, QStringLiteral("路線データの編集"));
        if (answer != ApiLib::vbYes)
            return false;
    }
    const RouteDoc::SaveResult saved = RouteDoc::save(m_route);
    if (!saved.ok) {
        ApiLib::MsgBox(
            this,
            QStringLiteral("保存できませんでした。ファイルは前のままです。\n%1").arg(saved.error),
            ApiLib::vbOKOnly + ApiLib::vbCritical, QStringLiteral("路線データの編集"));
        return false;
    }
    // What was written is now what is on the disk: the next save compares with it.
    RouteDoc::OpenResult again = RouteDoc::open(m_fareDir, m_tapeDir, m_route.baseName);
    if (again.ok) {
        again.route.fareColumns = m_route.fareColumns;
        m_route = again.route;
    }
    m_undo->setClean();
    m_status->setText(saved.written.isEmpty()
                          ? QStringLiteral("変更はありません")
                          : QStringLiteral("保存しました: %1").arg(saved.written.join(u' ')));
    updateTitle();
    return true;
}

bool RouteEditor::askToKeepChanges()
{
    if (!isModified())
        return true;
    const int answer = ApiLib::MsgBox(
        this, QStringLiteral("系統 %1 の変更を保存しますか？").arg(m_route.baseName),
        ApiLib::vbYesNoCancel + ApiLib::vbQuestion, QStringLiteral("路線データの編集"));
    if (answer == ApiLib::vbCancel)
        return false;
    if (answer == ApiLib::vbYes)
        return save();
    return true;
}

void RouteEditor::closeEvent(QCloseEvent *event)
{
    if (!askToKeepChanges()) {
        event->ignore();
        return;
    }
    if (m_onBoard && m_board)
        m_board->endEditedRoute();
    m_onBoard = false;
    event->accept();
}

bool RouteEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_fares && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste) && !nightView()) {
            pasteFares(QApplication::clipboard()->text());
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            const QModelIndexList sel = m_fares->selectionModel()->selectedIndexes();
            if (!sel.isEmpty()) {
                int r0 = sel.front().row(), r1 = r0, c0 = sel.front().column(), c1 = c0;
                for (const QModelIndex &i : sel) {
                    r0 = std::min(r0, i.row());
                    r1 = std::max(r1, i.row());
                    c0 = std::min(c0, i.column());
                    c1 = std::max(c1, i.column());
                }
                QString text;
                for (int r = r0; r <= r1; ++r) {
                    QStringList cells;
                    for (int c = c0; c <= c1; ++c)
                        cells << QString::number(m_route.stops[std::size_t(r)].row.nCol(c + 1));
                    text += cells.join(u'\t') + u'\n';
                }
                QApplication::clipboard()->setText(text);
            }
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_D || key->key() == Qt::Key_R) && !nightView()) {
            fillFares(key->key() == Qt::Key_D);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
