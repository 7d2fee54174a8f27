/*
 * Reads a GTFS-JP feed, lists its stop patterns, previews the chosen one and writes it as a
 * route's fare and tape files. Control goes from loadFeed() through patternChosen() and preview()
 * to import(), which needs the result that preview() left in m_preview. The long work runs on a
 * thread started by runInBackground(), and a second function takes the outcome back on the UI
 * thread. The work touches no widget: it uses copies, shared pointers and the shared cancel flag,
 * so it may outlive the dialog. One job runs at a time, since they all share that flag.
 */
#include "panel/frmGtfsImport.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "import/RouteFiles.h"
#include "settings/Settings.h"
#include "sound/TapeFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The order is shared with the header labels in the constructor and the cells array in
// showPreview(); a column added here has to be added in both at the same place.
enum ReviewColumn {
    NameCol,
    StripCol,
    ReadingCol,
    MachineCol,
    SpokenCol,
    VoicedCol,
    FlagsCol,
    ColCount
};

// A flag of the review, as the dialog's table says it.
QString flagText(const QString &flag)
{
    // Flags are matched as whole strings with the English words the import gives, so one reworded
    // there, or a new one, is shown untranslated.
    static const std::pair<const char16_t *, const char16_t *> words[] = {
        {u"control characters removed", u"制御文字を除いた"},
        {u"folded", u"全角に"},
        {u"scrolls", u"スクロール"},
        {u"no reading", u"読みなし"},
        {u"bad reading", u"読みがかなでない"},
        {u"Open JTalk differs", u"Open JTalk と違う"},
        {u"respelled to be voiced as read", u"言い換えて合わせた"},
        {u"not voiced as read", u"読みどおりに発音されない"},
        {u"edited", u"書き換え"},
    };
    for (const auto &[english, japanese] : words)
        if (flag == QString::fromUtf16(english))
            return QString::fromUtf16(japanese);
    // This flag carries its detail after the nine characters of the prefix, and mid(9) keeps just
    // that detail.
    if (flag.startsWith(QLatin1String("replaced ")))
        return QStringLiteral("置き換え %1").arg(flag.mid(9));
    return flag;
}

// One line of the pattern list: route_id, number, direction, first → last, the counts
// and the route's name.
QString patternLine(const GtfsFeed::Feed &feed, const GtfsImport::Pattern &p)
{
    return GtfsImport::describe(feed, p,
                                QStringLiteral("%1　%2　方向 %3　%4 → %5　%6 停留所　%7 便　%8"));
}

// Why a build was refused, in Japanese where the build says it so.
QString reasonOf(const GtfsImport::Result &result)
{
    return result.errorJa.isEmpty() ? result.error : result.errorJa;
}

} // namespace

// Builds the form and connects it, then lets setBusy(false) set the buttons: with no feed yet,
// reading is possible while preview, import and cancel are off. The cancel flag is held by a
// shared pointer because a worker may still read it after the dialog has been destroyed.
frmGtfsImport::frmGtfsImport(const Settings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    setWindowTitle(QStringLiteral("路線データの取り込み"));
    auto *top = new QVBoxLayout(this);

    auto *feedRow = new QHBoxLayout;
    feedRow->addWidget(new QLabel(QStringLiteral("GTFS-JP データ:")));
    feedPath = new QLineEdit;
    feedPath->setPlaceholderText(QStringLiteral("フォルダまたは ZIP ファイル"));
    feedRow->addWidget(feedPath, 1);
    auto *folderButton = new QPushButton(QStringLiteral("フォルダ..."));
    auto *zipButton = new QPushButton(QStringLiteral("ZIP..."));
    loadButton = new QPushButton(QStringLiteral("読み込み"));
    feedRow->addWidget(folderButton);
    feedRow->addWidget(zipButton);
    feedRow->addWidget(loadButton);
    top->addLayout(feedRow);

    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    status = new QLabel;
    status->setWordWrap(true);
    top->addWidget(progress);
    top->addWidget(status);

    top->addWidget(new QLabel(QStringLiteral("路線と停車パターン:")));
    patternList = new QListWidget;
    patternList->setMinimumHeight(120);
    top->addWidget(patternList, 1);

    auto *form = new QFormLayout;
    keitoEdit = new QLineEdit;
    // The field can still be left empty, which is why preview() and import() each check for that.
    // Five digits at most also keep the later toInt() well inside its range.
    keitoEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,5}")), keitoEdit));
    keitoEdit->setMaximumWidth(100);
    form->addRow(QStringLiteral("系統番号:"), keitoEdit);
    mergeCombo = new QComboBox;
    mergeCombo->addItems({QStringLiteral("自動（6枚以内になるときにまとめる）"),
                          QStringLiteral("運賃の同じ停留所をまとめる"),
                          QStringLiteral("停留所ごとに1枚")});
    form->addRow(QStringLiteral("整理券番号:"), mergeCombo);
    speechCombo = new QComboBox;
    speechCombo->addItems({QStringLiteral("読みが合えば漢字、違えばカナ（おすすめ）"),
                           QStringLiteral("すべてカナの読み"), QStringLiteral("すべて漢字")});
    form->addRow(QStringLiteral("読み上げ:"), speechCombo);
    dropParenCheck = new QCheckBox(QStringLiteral("停留所名の末尾の（　）を表示しない"));
    form->addRow(QString(), dropParenCheck);
    dateEdit = new QLineEdit;
    // This only limits the characters typed. Whether they make a real day is for enteredDate() to
    // decide.
    dateEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}")), dateEdit));
    dateEdit->setPlaceholderText(QStringLiteral("YYYYMMDD（空欄ですべての日）"));
    dateEdit->setMaximumWidth(220);
    form->addRow(QStringLiteral("運行日:"), dateEdit);
    auto *section = new QHBoxLayout;
    fromSpin = new QSpinBox;
    toSpin = new QSpinBox;
    // The special text stands for the minimum, 0, so 0 means the pattern's own first or last stop.
    // Both ranges stay 0 to 0 until patternChosen() knows how many stops there are.
    fromSpin->setSpecialValueText(QStringLiteral("始点"));
    toSpin->setSpecialValueText(QStringLiteral("終点"));
    for (QSpinBox *spin : {fromSpin, toSpin}) {
        spin->setRange(0, 0);
        spin->setMinimumWidth(80);
    }
    section->addWidget(new QLabel(QStringLiteral("停留所")));
    section->addWidget(fromSpin);
    section->addWidget(new QLabel(QStringLiteral("から")));
    section->addWidget(toSpin);
    section->addWidget(new QLabel(QStringLiteral("まで")));
    section->addStretch(1);
    form->addRow(QStringLiteral("区間:"), section);
    tripCombo = new QComboBox;
    form->addRow(QStringLiteral("便:"), tripCombo);
    noFaresCheck =
        new QCheckBox(QStringLiteral("運賃なしで取り込む（運賃のない系統の停留所名と放送だけ）"));
    form->addRow(QString(), noFaresCheck);
    top->addLayout(form);

    previewButton = new QPushButton(QStringLiteral("確認"));
    importButton = new QPushButton(QStringLiteral("取り込む"));
    cancelButton = new QPushButton(QStringLiteral("中止"));
    auto *closeButton = new QPushButton(QStringLiteral("閉じる"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(previewButton);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(closeButton);

    auto *warningsRow = new QHBoxLayout;
    warningsRow->addWidget(new QLabel(QStringLiteral("注意:")));
    warningsRow->addStretch(1);
    allWarningsCheck = new QCheckBox(QStringLiteral("注意をすべて表示"));
    warningsRow->addWidget(allWarningsCheck);
    top->addLayout(warningsRow);
    warningsText = new QPlainTextEdit;
    warningsText->setReadOnly(true);
    warningsText->setMinimumHeight(90);
    top->addWidget(warningsText, 1);
    top->addWidget(
        new QLabel(QStringLiteral("停留所名と読み上げ（読み上げの欄は書き換えられます）:")));
    reviewTable = new QTableWidget(0, ColCount);
    reviewTable->setHorizontalHeaderLabels({QStringLiteral("停留所名"), QStringLiteral("表示"),
                                            QStringLiteral("読み"), QStringLiteral("Open JTalk"),
                                            QStringLiteral("読み上げ"), QStringLiteral("発音"),
                                            QStringLiteral("注意")});
    reviewTable->horizontalHeader()->setStretchLastSection(true);
    reviewTable->setMinimumHeight(160);
    top->addWidget(reviewTable, 2);
    top->addLayout(buttons);
    resize(760, 720);

    // Return in the path reads the feed; no button answers it otherwise.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    connect(feedPath, &QLineEdit::returnPressed, this, [this] { loadFeed(feedPath->text()); });
    connect(folderButton, &QPushButton::clicked, this, &frmGtfsImport::chooseFolder);
    connect(zipButton, &QPushButton::clicked, this, &frmGtfsImport::chooseZip);
    connect(loadButton, &QPushButton::clicked, this, [this] { loadFeed(feedPath->text()); });
    connect(previewButton, &QPushButton::clicked, this, &frmGtfsImport::preview);
    connect(importButton, &QPushButton::clicked, this, &frmGtfsImport::import);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // Cancelling is just a request: the worker sees the flag at its next check, and the job's
        // closing function then reports the outcome. The button goes off after one press and comes
        // back with the next job.
        if (!busy())
            return;
        m_cancel->store(true);
        cancelButton->setEnabled(false);
        status->setText(QStringLiteral("中止しています..."));
    });
    connect(patternList, &QListWidget::currentRowChanged, this, &frmGtfsImport::patternChosen);
    connect(dateEdit, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses the focus. Comparing with the
        // listed day keeps an unchanged date from rebuilding the list and losing the chosen
        // pattern.
        if (m_feed && !busy() && enteredDate() >= 0 && enteredDate() != m_listedDate)
            listPatterns();
    });
    connect(allWarningsCheck, &QCheckBox::toggled, this, &frmGtfsImport::showWarnings);
    setBusy(false);
}

// Gives 0 for an empty field, meaning every day, the date as a number such as 20240229, or -1 when
// the text is no real day, as with 20240230 or the unfinished 2024.
int frmGtfsImport::enteredDate() const
{
    const QString text = dateEdit->text().trimmed();
    if (text.isEmpty())
        return 0;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? text.toInt() : -1;
}

// Whatever was previewed belongs to the pattern chosen before, so it is dropped first. A row of
// -1, as when the list is cleared, stops after that with the fields emptied.
void frmGtfsImport::patternChosen(int row)
{
    m_preview.reset();
    m_shown.reset();
    reviewTable->setRowCount(0);
    warningsText->clear();
    tripCombo->clear();
    m_trips.clear();
    if (row < 0 || row >= int(m_patterns.size()) || !m_feed) {
        // Called here for the buttons' sake, no job having ended: m_preview is gone, so import has
        // to be switched off.
        setBusy(false);
        return;
    }
    const GtfsImport::Pattern &p = m_patterns[std::size_t(row)];
    // The operator's number when it fits the keypad; otherwise the user picks one.
    const QString number = GtfsImport::routeNumber(m_feed->routes[std::size_t(p.route)]);
    keitoEdit->setText(GtfsImport::fitsKeypad(number) ? number : QString());
    const int stops = int(p.stops.size());
    for (QSpinBox *spin : {fromSpin, toSpin}) {
        // With 12 stops the values run from 0 to 12, where 0 keeps the special text for the start
        // or the end and 1 to 12 name a stop.
        spin->setRange(0, stops);
        spin->setValue(0);
    }
    // The pattern's trips, those of the day when one is given: each may stop otherwise
    // for boarding and name another destination.
    tripCombo->addItem(QStringLiteral("このパターンの便（%1 便）").arg(p.trips));
    for (std::size_t t = 0; t < m_feed->trips.size(); ++t) {
        const GtfsFeed::Trip &trip = m_feed->trips[t];
        // The quick tests come before the stop by stop comparison. The equal length is needed as
        // well as quick: the loop below uses the trip's index in the pattern's stops.
        if (trip.route != p.route || trip.direction != p.direction ||
            trip.stops.size() != p.stops.size() ||
            (m_listedDate != 0 && !m_feed->runsOn(trip.service, m_listedDate)))
            continue;
        bool same = true;
        for (std::size_t k = 0; k < trip.stops.size() && same; ++k)
            same = trip.stops[k].stop == p.stops[k];
        if (!same)
            continue;
        // Holds positions in the feed's trip list. Entry 0 of the combo box is the whole pattern,
        // so entry 3 belongs to m_trips[2]; both lists must grow together.
        m_trips.push_back(int(t));
        tripCombo->addItem(trip.headsign.isEmpty()
                               ? trip.id
                               : QStringLiteral("%1（%2）").arg(trip.id, trip.headsign));
    }
    setBusy(false);
}

// Counts the patterns again for the day now entered. Without a feed, or with an unfinished date,
// the present list stays as it is.
void frmGtfsImport::listPatterns()
{
    const int date = enteredDate();
    if (!m_feed || date < 0)
        return;
    patternList->clear();
    m_patterns.clear();
    const std::shared_ptr<const GtfsFeed::Feed> feed = m_feed;
    auto found = std::make_shared<std::vector<GtfsImport::Pattern>>();
    reportProgress(-1, QStringLiteral("運行日の便を数えています..."));
    runInBackground([=] { *found = GtfsImport::patterns(*feed, date); },
                    [=, this] {
                        // Stored together with the patterns it was used for. The trip list and
                        // options() go by this date, not by the field, which may have been edited
                        // since.
                        m_listedDate = date;
                        m_patterns = *found;
                        for (const GtfsImport::Pattern &p : m_patterns)
                            patternList->addItem(patternLine(*m_feed, p));
                        reportProgress(
                            100,
                            m_patterns.empty()
                                ? QStringLiteral("%1 に走る便はありません。").arg(dateEdit->text())
                                : QStringLiteral("%1 パターン。パターンを選んで"
                                                 "「確認」を押してください。")
                                      .arg(m_patterns.size()));
                    });
}

frmGtfsImport::~frmGtfsImport()
{
    // The worker stops at its next check, or finishes what cannot be stopped halfway (the
    // files of a route are replaced as a set), on its own: the board, the panel and the
    // remote control never wait for it. It holds its own copies of what it works on.
    m_cancel->store(true);
}

void frmGtfsImport::closeEvent(QCloseEvent *event)
{
    // Reading goes on unseen otherwise: stop it.
    m_cancel->store(true);
    QDialog::closeEvent(event);
}

void frmGtfsImport::chooseFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, QStringLiteral("GTFS-JP のフォルダ"), feedPath->text());
    if (!dir.isEmpty())
        loadFeed(dir);
}

void frmGtfsImport::chooseZip()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("GTFS-JP の ZIP ファイル"), feedPath->text(),
        QStringLiteral("ZIP ファイル (*.zip);;すべてのファイル (*)"));
    if (!file.isEmpty())
        loadFeed(file);
}

// Sets the controls from the present state, so it also serves when only the choice has changed.
// Preview needs a feed and a chosen row; import needs a preview result besides.
void frmGtfsImport::setBusy(bool on)
{
    const bool chosen = !on && m_feed && patternList->currentRow() >= 0;
    loadButton->setEnabled(!on);
    cancelButton->setEnabled(on);
    patternList->setEnabled(!on);
    previewButton->setEnabled(chosen);
    importButton->setEnabled(chosen && m_preview != nullptr);
    // A maximum of 0 is the moving bar of a job of unknown length. A job that ended without
    // reporting a percentage would leave it moving.
    if (!on && progress->maximum() == 0)
        progress->setRange(0, 100);
}

// A negative percentage gives the bar the range 0 to 0, which Qt draws as moving without an end.
// An empty stage leaves the text that is shown.
void frmGtfsImport::reportProgress(int percent, const QString &stage)
{
    if (percent < 0) {
        progress->setRange(0, 0);
    } else {
        progress->setRange(0, 100);
        progress->setValue(percent);
    }
    if (!stage.isEmpty())
        status->setText(stage);
}

// Runs work on a new thread and then done on the UI thread. Work must not touch the dialog, which
// may be destroyed meanwhile; done may, because its connection is tied to the dialog and is
// dropped with it. The flag is cleared at the start, so a second job begun during a first would
// undo its cancellation: no job may be running when this is called.
void frmGtfsImport::runInBackground(std::function<void()> work, std::function<void()> done)
{
    m_cancel->store(false);
    setBusy(true);
    QThread *thread = QThread::create(std::move(work));
    m_worker = thread;
    // The thread goes when it ends, whether or not the dialog is still there to hear it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A program that ends (its panel closed, SIGTERM) stops the work first and lets it
    // finish what cannot be stopped halfway, for a few seconds at most, rather than end
    // under it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
            [thread, cancel = m_cancel] {
                // Set before waiting, otherwise a long read would use up the whole wait. The
                // lambda has its own share of the flag because the dialog may have gone by then.
                cancel->store(true);
                thread->wait(QDeadlineTimer(5000));
            });
    connect(thread, &QThread::finished, this, [this, done = std::move(done)] {
        m_worker = nullptr;
        // Runs before setBusy(false), so that the buttons are set from the feed or the preview it
        // has just stored.
        done();
        setBusy(false);
    });
    thread->start();
}

// Drops the old feed and everything drawn from it before reading, so a read that fails or is
// cancelled leaves an empty dialog rather than the previous feed under the new path.
void frmGtfsImport::loadFeed(const QString &path)
{
    if (busy() || path.isEmpty())
        return;
    feedPath->setText(path);
    patternList->clear();
    reviewTable->setRowCount(0);
    warningsText->clear();
    m_feed.reset();
    m_preview.reset();
    m_shown.reset();
    // An invalid date, -1, is read as 0 here: the feed is still loaded, with the patterns of every
    // day.
    const int date = std::max(enteredDate(), 0);
    // The worker fills these and the closing function reads them after the thread has finished, so
    // they need no lock. Shared pointers keep them alive for whichever of the two is left.
    auto feed = std::make_shared<GtfsFeed::Feed>();
    auto error = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    auto found = std::make_shared<std::vector<GtfsImport::Pattern>>();
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    QPointer<frmGtfsImport> self(this);
    reportProgress(0, QStringLiteral("読み込み中..."));
    runInBackground(
        [=] {
            GtfsFeed::Progress progressReport;
            progressReport.cancel = cancel.get();
            progressReport.report = [self](int percent, const QString &stage) {
                // The dialog may be going away on the UI thread right now: this thread only
                // posts, to the application, and the UI thread looks whether it is still there.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, percent, stage] {
                        if (self)
                            self->reportProgress(percent,
                                                 stage.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral("読み込み中: %1").arg(stage));
                    },
                    Qt::QueuedConnection);
            };
            *ok = GtfsFeed::load(path, GtfsFeed::Part::All, *feed, *error, progressReport);
            if (*ok)
                *found = GtfsImport::patterns(*feed, date);
        },
        [=, this] {
            // The load's own result decides, and the cancel flag only chooses the words. A
            // cancellation that came after the load had succeeded still shows the feed.
            if (!*ok) {
                reportProgress(0, cancel->load()
                                      ? QStringLiteral("読み込みを中止しました。")
                                      : QStringLiteral("読み込めません: %1").arg(*error));
                return;
            }
            // Stored before the list is filled, since each line is described from m_feed.
            m_feed = feed;
            m_listedDate = date;
            m_patterns = *found;
            for (const GtfsImport::Pattern &p : m_patterns)
                patternList->addItem(patternLine(*m_feed, p));
            reportProgress(
                100, QStringLiteral(
                         "%1: %2、%3 路線、%4 パターン。パターンを選んで「確認」を押してください。")
                         .arg(m_feed->agencyName.isEmpty() ? path : m_feed->agencyName)
                         .arg(QString::number(m_feed->stops.size()) + QStringLiteral(" 停留所"))
                         .arg(m_feed->routes.size())
                         .arg(m_patterns.size()));
        });
}

// Returns a copy, so narrowing it to one trip leaves the listed pattern whole. With entry 2 of the
// trip box chosen, the copy gets m_trips[1] as its trip and a trip count of 1; with entry 0 it
// stays as listed.
std::optional<GtfsImport::Pattern> frmGtfsImport::chosenPattern() const
{
    const int row = patternList->currentRow();
    if (!m_feed || row < 0 || row >= int(m_patterns.size()))
        return std::nullopt;
    GtfsImport::Pattern p = m_patterns[std::size_t(row)];
    // One trip of it: its boarding and its headsign.
    const int trip = tripCombo->currentIndex();
    if (trip >= 1 && trip <= int(m_trips.size())) {
        p.trip = m_trips[std::size_t(trip - 1)];
        p.trips = 1;
    }
    return p;
}

// Runs on the worker, so everything it needs comes in as arguments. Without a pattern the import
// has to find one from the options alone.
GtfsImport::Result frmGtfsImport::build(const GtfsFeed::Feed &feed,
                                        const std::optional<GtfsImport::Pattern> &pattern,
                                        const GtfsImport::Options &options)
{
    // The list holds the feed's patterns already: no need to work them out again.
    return pattern ? GtfsImport::build(feed, *pattern, options) : GtfsImport::build(feed, options);
}

// Reads the widgets, so it has to be called on the UI thread before the job starts; the worker
// gets the finished copy.
GtfsImport::Options frmGtfsImport::options() const
{
    GtfsImport::Options o;
    if (const std::optional<GtfsImport::Pattern> p = chosenPattern()) {
        o.route = m_feed->routes[std::size_t(p->route)].id;
        o.pattern = p->number;
        if (tripCombo->currentIndex() >= 1)
            o.trip = m_feed->trips[std::size_t(p->trip)].id;
    }
    // The day the list was made for, so that the pattern number above is looked up among the same
    // patterns.
    o.date = m_listedDate;
    o.from = fromSpin->value();
    o.to = toSpin->value();
    o.noFares = noFaresCheck->isChecked();
    o.keito = keitoEdit->text();
    // Tied to the order of the entries added in the constructor: 1 and 2 are the second and third,
    // and anything else gives the automatic choice. The speech box below works the same way.
    o.merge = mergeCombo->currentIndex() == 1   ? GtfsImport::Merge::On
              : mergeCombo->currentIndex() == 2 ? GtfsImport::Merge::Off
                                                : GtfsImport::Merge::Auto;
    o.speech = speechCombo->currentIndex() == 1   ? GtfsImport::Speech::Kana
               : speechCombo->currentIndex() == 2 ? GtfsImport::Speech::Kanji
                                                  : GtfsImport::Speech::Hybrid;
    // The ticket numbering follows the number style in the settings, so it has no field in this
    // dialog.
    o.numbering = GtfsImport::numberingFor(m_settings.SeiriNumStyle());
    o.dropParen = dropParenCheck->isChecked();
    return o;
}

// Builds the route without writing it. Only a build that succeeds is kept in m_preview, and that
// is what makes import possible.
void frmGtfsImport::preview()
{
    if (busy() || !m_feed)
        return;
    GtfsImport::Options o = options();
    if (o.keito.isEmpty()) {
        status->setText(QStringLiteral("系統番号（1〜5桁）を入れてください。"));
        return;
    }
    // Only the mixed form compares the readings with the engine's. A machineReadings function that
    // has been set takes the place of the Open JTalk one.
    if (o.speech == GtfsImport::Speech::Hybrid)
        o.machineReadings = machineReadings ? machineReadings : GtfsImport::openJTalkReadings();
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    o.cancel = cancel.get();
    const std::shared_ptr<const GtfsFeed::Feed> feed = m_feed;
    const std::optional<GtfsImport::Pattern> pattern = chosenPattern();
    auto result = std::make_shared<GtfsImport::Result>();
    // What was seen before no longer stands for these options.
    m_preview.reset();
    reportProgress(-1, o.machineReadings ? QStringLiteral("Open JTalk で読みを確かめています...")
                                         : QStringLiteral("運賃を組み立てています..."));
    // The worker holds the cancel flag it reads: a dialog closed meanwhile lets go of its own.
    runInBackground([feed, pattern, o, result, cancel] { *result = build(*feed, pattern, o); },
                    [=, this] {
                        // Tested before the result is looked at, since a cancelled build may have
                        // stopped partway. Nothing is stored, so import stays off.
                        if (cancel->load()) {
                            reportProgress(0, QStringLiteral("確認を中止しました。"));
                            return;
                        }
                        if (!result->ok) {
                            // A refused result is still shown, so that its warnings can be read,
                            // but it is not stored in m_preview. The reason is reported afterwards
                            // because showPreview() writes a status only for a good result.
                            showPreview(*result);
                            reportProgress(
                                0, QStringLiteral("取り込めません: %1").arg(reasonOf(*result)));
                            return;
                        }
                        m_preview = result;
                        showPreview(*result);
                    });
}

// Compares the built route with the board's settings and tells which of them would have to change
// for all of it to be shown or heard. It changes no setting itself.
QStringList frmGtfsImport::settingsNotes(const GtfsImport::Result &result) const
{
    QStringList notes;
    // The board shows the fare columns of its own shape (表示盤), six unless set otherwise.
    const int shown = m_settings.FareColumns();
    // With 8 tickets and 6 fare columns the note says that columns 1 to 6 are shown and that 8
    // would show them all. When the tickets fit, the added part is empty.
    notes << QStringLiteral("整理券番号 %1 枚: 運賃は列1〜列%1%2")
                 .arg(result.tickets)
                 .arg(result.tickets > shown
                          ? QStringLiteral("（盤に出るのは列1〜列%1。設定... → 表示盤 → 運賃の列数"
                                           "（整理券番号の数）を %2 にすると全部並びます）")
                                .arg(shown)
                                .arg(result.tickets)
                          : QString());
    // 999 is the highest fare that three digits hold, so the note first appears at 1000, and never
    // with the four-digit setting.
    if (m_settings.FareDigits() != 4 && result.highestFare > 999)
        notes << QStringLiteral("運賃は最高 %1 円で 3 桁を超えます: 設定... → 表示盤 → "
                                "運賃の桁数 を 4桁 にしてください")
                     .arg(result.highestFare);
    // The setting counts columns from 0 and the import's constant from 1: column 149 is stored as
    // 148. The step sound below differs by one in the same way, 150 being stored as 149.
    const bool info = m_settings.InfoColumn() == 1 &&
                      m_settings.InfoColumnIndex() == GtfsImport::StopCodeColumn - 1;
    notes << (info ? QStringLiteral(
                         "列149の停留所コードは、情報用数字の列がここを指しているので表示されます")
                   : QStringLiteral("列149に停留所コード: 表示するには 設定... → "
                                    "デジタル部品と情報用数字 で「データの 149 列目の値を、」を"
                                    "選んでください"));
    const bool step = m_settings.StepSoundByColumn() == 1 &&
                      m_settings.StepSoundColumn() == GtfsImport::StepSoundColumn - 1;
    notes << (step ? QStringLiteral("列150の送り音（1 停留所、2 "
                                    "終点）は、送り音の列がここを指しているので鳴ります")
                   : QStringLiteral("列150に送り音（1 停留所、2 終点）: 使うには 設定... → "
                                    "サウンド → 送り・戻し時のサウンド... で運賃データの 150 "
                                    "列目を選んでください"));
    return notes;
}

// Also called when the box for all warnings is switched, so it works from m_shown, which is kept
// for refused results too. Switching the box needs no new build.
void frmGtfsImport::showWarnings()
{
    if (!m_shown) {
        warningsText->clear();
        return;
    }
    QStringList lines;
    // The notes speak of tickets and fares, so they are given only for a route that could be
    // built.
    if (m_shown->ok)
        lines = settingsNotes(*m_shown);
    lines << GtfsImport::summarise(m_shown->warnings, GtfsImport::Language::Japanese,
                                   allWarningsCheck->isChecked());
    warningsText->setPlainText(lines.join(u'\n'));
}

// Fills the warnings and the table from a result, good or refused. It keeps its own copy in
// m_shown, apart from m_preview, which decides whether import is allowed.
void frmGtfsImport::showPreview(const GtfsImport::Result &result)
{
    m_shown = std::make_shared<GtfsImport::Result>(result);
    showWarnings();
    reviewTable->setRowCount(int(result.names.size()));
    int fromReading = 0;
    for (int r = 0; r < int(result.names.size()); ++r) {
        const GtfsImport::StopName &n = result.names[std::size_t(r)];
        fromReading += n.fromReading ? 1 : 0;
        QStringList flags;
        for (const QString &flag : n.flags)
            flags << flagText(flag);
        // In the order of ReviewColumn, because the loop below uses the column number as the
        // index.
        const QString cells[ColCount] = {n.name,
                                         n.strip,
                                         n.reading,
                                         n.machine,
                                         n.spoken,
                                         n.voiced,
                                         flags.join(QStringLiteral("、"))};
        for (int c = 0; c < ColCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Only the spoken form can be edited, as it is the one column import() reads back.
            if (c != SpokenCol)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            reviewTable->setItem(r, c, item);
        }
    }
    reviewTable->resizeColumnsToContents();
    // For a refused result the status line is left to the caller, who knows the reason.
    if (result.ok)
        reportProgress(
            100,
            QStringLiteral(
                "%1 停留所、整理券番号 %2 枚。%3 / %4 の停留所名を読みのとおりに読み上げます。")
                .arg(result.rows.size())
                .arg(result.tickets)
                .arg(fromReading)
                .arg(result.names.size()));
}

// Builds the route again with the edited spoken forms and writes it. The options are read afresh
// from the form, while m_preview serves to tell which forms the user has changed.
void frmGtfsImport::import()
{
    if (busy() || !m_feed || !m_preview)
        return;
    GtfsImport::Options o = options();
    if (o.keito.isEmpty()) {
        status->setText(QStringLiteral("系統番号（1〜5桁）を入れてください。"));
        return;
    }
    const QString fareDir = m_settings.FareDataDir();
    const QString tapeDir = m_settings.TapeDataDir();
    // A number that holds a route already is replaced only when the user says so.
    const QString base = QString::number(o.keito.toInt());
    if (RouteFiles::taken(fareDir, tapeDir, base)) {
        // May be empty when no other number is free; the question then offers only OK and Cancel,
        // without the choice of another number.
        const QString free = RouteFiles::nextFree(fareDir, tapeDir, o.keito.toInt());
        const QString held = RouteFiles::describe(fareDir, tapeDir, base);
        const int answer = ApiLib::MsgBox(
            this,
            free.isEmpty()
                ? QStringLiteral("系統 %1 にはすでに路線があります（%2）。\n\n置き換えますか？")
                      .arg(o.keito, held)
                : QStringLiteral("系統 %1 にはすでに路線があります（%2）。\n\n置き換えますか？\n"
                                 "「いいえ」を押すと、空いている系統 %3 に取り込みます。")
                      .arg(o.keito, held, free),
            (free.isEmpty() ? ApiLib::vbOKCancel : ApiLib::vbYesNoCancel) + ApiLib::vbQuestion,
            windowTitle());
        // No means the free number, and the field is changed to show it. Yes and OK, from the two
        // forms of the question, both mean replace; any other answer ends here with nothing
        // written.
        if (answer == ApiLib::vbNo && !free.isEmpty()) {
            o.keito = free;
            keitoEdit->setText(free);
        } else if (answer != ApiLib::vbYes && answer != ApiLib::vbOK) {
            status->setText(
                QStringLiteral("取り込みをやめました。系統 %1 はそのままです。").arg(o.keito));
            return;
        }
    }
    // The forms the user changed are taken as given; the rest is chosen again as the
    // preview chose it (the engine says the same for the same text).
    for (int r = 0; r < reviewTable->rowCount() && r < int(m_preview->names.size()); ++r) {
        // Row r of the table was filled from entry r of these names, which is what makes the
        // comparison possible. A cell left blank counts as unchanged, and an edited form is stored
        // trimmed, under the stop's name.
        const GtfsImport::StopName &n = m_preview->names[std::size_t(r)];
        const QTableWidgetItem *item = reviewTable->item(r, SpokenCol);
        if (item && item->text() != n.spoken && !item->text().trimmed().isEmpty())
            o.spoken.insert(n.name, item->text().trimmed());
    }
    if (o.speech == GtfsImport::Speech::Hybrid)
        o.machineReadings = machineReadings ? machineReadings : GtfsImport::openJTalkReadings();
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    // Only a plain pointer goes into the options. The shared pointer captured by the work below
    // keeps the flag alive if the dialog closes.
    o.cancel = cancel.get();
    const std::shared_ptr<const GtfsFeed::Feed> feed = m_feed;
    const std::optional<GtfsImport::Pattern> pattern = chosenPattern();
    auto result = std::make_shared<GtfsImport::Result>();
    auto error = std::make_shared<QString>();
    auto written = std::make_shared<bool>(false);
    auto failure = std::make_shared<SafeWrite::Error>();
    reportProgress(-1, QStringLiteral("書き込んでいます..."));
    runInBackground(
        [=] {
            *result = build(*feed, pattern, o);
            // Once the files are being replaced they are replaced: a set is never left
            // half old, half new.
            if (!cancel->load())
                *written = GtfsImport::write(*result, fareDir, tapeDir, *error, failure.get());
        },
        [=, this] {
            // Files already written count as a success even when cancel was pressed in the
            // meantime; only a cancellation that came before the writing is reported as one.
            if (!*written && cancel->load()) {
                reportProgress(0, QStringLiteral("取り込みを中止しました。系統 %1 はそのままです。")
                                      .arg(o.keito));
                return;
            }
            if (!*written) {
                // A good build that was not written has its reason in error; otherwise the build
                // itself was refused and gives its own.
                reportProgress(0, QStringLiteral("書き込めません: %1")
                                      .arg(result->ok ? *error : reasonOf(*result)));
                // The route's files are as they were; a full disk is said where it is seen.
                if (*failure)
                    ApiLib::MsgBox(this, failure->message(), ApiLib::vbExclamation);
                return;
            }
            // The written result takes the preview's place and refills the table, so a further
            // import measures edits against the forms just written.
            m_preview = result;
            showPreview(*result);
            reportProgress(
                100, QStringLiteral("系統 %1 を取り込みました: %2、%3。キーパッドで系統 %1 "
                                    "を入れてリセットしてください。")
                         .arg(o.keito,
                              ApiLib::JoinPath(fareDir, result->baseName + QStringLiteral(".hy3")),
                              mdlM_Tape::TapeFilePath(tapeDir, result->baseName)));
            // Sent last, once the files are in place. The number may be the free one chosen above
            // rather than the one first typed.
            Q_EMIT imported(o.keito);
        });
}
