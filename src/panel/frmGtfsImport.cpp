#include "panel/frmGtfsImport.h"

#include "base/ApiLib.h"
#include "settings/Settings.h"
#include "sound/TapeFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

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

} // namespace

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
    top->addLayout(form);

    previewButton = new QPushButton(QStringLiteral("確認"));
    importButton = new QPushButton(QStringLiteral("取り込む"));
    auto *closeButton = new QPushButton(QStringLiteral("閉じる"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(previewButton);
    buttons->addWidget(importButton);
    buttons->addWidget(closeButton);

    top->addWidget(new QLabel(QStringLiteral("注意:")));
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
    connect(patternList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= int(m_patterns.size()) || !m_feed)
            return;
        // The operator's number when it fits the keypad; otherwise the user picks one.
        const QString number = GtfsImport::routeNumber(
            m_feed->routes[std::size_t(m_patterns[std::size_t(row)].route)]);
        keitoEdit->setText(GtfsImport::fitsKeypad(number) ? number : QString());
        m_preview.reset();
        reviewTable->setRowCount(0);
        warningsText->clear();
        setBusy(false);
    });
    setBusy(false);
}

frmGtfsImport::~frmGtfsImport()
{
    m_cancel->store(true);
    // Its finish would come to this dialog, which is going: the thread goes with it.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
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

void frmGtfsImport::setBusy(bool on)
{
    const bool chosen = !on && m_feed && patternList->currentRow() >= 0;
    loadButton->setEnabled(!on);
    patternList->setEnabled(!on);
    previewButton->setEnabled(chosen);
    importButton->setEnabled(chosen && m_preview != nullptr);
    if (!on && progress->maximum() == 0)
        progress->setRange(0, 100);
}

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

void frmGtfsImport::runInBackground(std::function<void()> work, std::function<void()> done)
{
    m_cancel->store(false);
    setBusy(true);
    QThread *thread = QThread::create(std::move(work));
    m_worker = thread;
    connect(thread, &QThread::finished, this, [this, thread, done = std::move(done)] {
        thread->deleteLater();
        m_worker = nullptr;
        done();
        setBusy(false);
    });
    thread->start();
}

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
                QMetaObject::invokeMethod(
                    self,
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
                *found = GtfsImport::patterns(*feed);
        },
        [=, this] {
            if (!*ok) {
                reportProgress(0, QStringLiteral("読み込めません: %1").arg(*error));
                return;
            }
            m_feed = feed;
            m_patterns = *found;
            for (const GtfsImport::Pattern &p : m_patterns)
                patternList->addItem(
                    GtfsImport::describe(*m_feed, p).replace(u'\t', QStringLiteral("　")));
            reportProgress(
                100, QStringLiteral(
                         "%1: %2、%3 路線、%4 パターン。パターンを選んで「確認」を押してください。")
                         .arg(m_feed->agencyName.isEmpty() ? path : m_feed->agencyName)
                         .arg(QString::number(m_feed->stops.size()) + QStringLiteral(" 停留所"))
                         .arg(m_feed->routes.size())
                         .arg(m_patterns.size()));
        });
}

std::optional<GtfsImport::Pattern> frmGtfsImport::chosenPattern() const
{
    const int row = patternList->currentRow();
    if (m_feed && row >= 0 && row < int(m_patterns.size()))
        return m_patterns[std::size_t(row)];
    return std::nullopt;
}

GtfsImport::Result frmGtfsImport::build(const GtfsFeed::Feed &feed,
                                        const std::optional<GtfsImport::Pattern> &pattern,
                                        const GtfsImport::Options &options)
{
    // The list holds the feed's patterns already: no need to work them out again.
    return pattern ? GtfsImport::build(feed, *pattern, options) : GtfsImport::build(feed, options);
}

GtfsImport::Options frmGtfsImport::options() const
{
    GtfsImport::Options o;
    if (const std::optional<GtfsImport::Pattern> p = chosenPattern()) {
        o.route = m_feed->routes[std::size_t(p->route)].id;
        o.pattern = p->number;
    }
    o.keito = keitoEdit->text();
    o.merge = mergeCombo->currentIndex() == 1   ? GtfsImport::Merge::On
              : mergeCombo->currentIndex() == 2 ? GtfsImport::Merge::Off
                                                : GtfsImport::Merge::Auto;
    o.speech = speechCombo->currentIndex() == 1   ? GtfsImport::Speech::Kana
               : speechCombo->currentIndex() == 2 ? GtfsImport::Speech::Kanji
                                                  : GtfsImport::Speech::Hybrid;
    o.numbering = GtfsImport::numberingFor(m_settings.SeiriNumStyle());
    o.dropParen = dropParenCheck->isChecked();
    return o;
}

void frmGtfsImport::preview()
{
    if (busy() || !m_feed)
        return;
    GtfsImport::Options o = options();
    if (o.keito.isEmpty()) {
        status->setText(QStringLiteral("系統番号（1〜5桁）を入れてください。"));
        return;
    }
    if (o.speech == GtfsImport::Speech::Hybrid)
        o.machineReadings = GtfsImport::openJTalkReadings();
    const std::shared_ptr<const GtfsFeed::Feed> feed = m_feed;
    const std::optional<GtfsImport::Pattern> pattern = chosenPattern();
    auto result = std::make_shared<GtfsImport::Result>();
    reportProgress(-1, o.machineReadings ? QStringLiteral("Open JTalk で読みを確かめています...")
                                         : QStringLiteral("運賃を組み立てています..."));
    runInBackground([=] { *result = build(*feed, pattern, o); },
                    [=, this] {
                        if (!result->ok) {
                            reportProgress(0,
                                           QStringLiteral("取り込めません: %1").arg(result->error));
                            return;
                        }
                        m_preview = result;
                        showPreview(*result);
                    });
}

QStringList frmGtfsImport::settingsNotes(const GtfsImport::Result &result) const
{
    QStringList notes;
    // The board shows the fare columns of its own shape (表示盤), six unless set otherwise.
    const int shown = m_settings.FareColumns();
    notes << QStringLiteral("整理券番号 %1 枚: 運賃は列1〜列%1%2")
                 .arg(result.tickets)
                 .arg(result.tickets > shown
                          ? QStringLiteral("（盤に出るのは列1〜列%1）").arg(shown)
                          : QString());
    const bool info = m_settings.InfoColumn() == 1 &&
                      m_settings.InfoColumnIndex() == GtfsImport::StopCodeColumn - 1;
    notes << (info ? QStringLiteral(
                         "列149の停留所コードは、情報表示の列がここを指しているので表示されます")
                   : QStringLiteral(
                         "列149に停留所コード: 表示するには情報表示の列を149にしてください"));
    const bool step = m_settings.StepSoundByColumn() == 1 &&
                      m_settings.StepSoundColumn() == GtfsImport::StepSoundColumn - 1;
    notes << (step ? QStringLiteral("列150の送り音（1 停留所、2 "
                                    "終点）は、送り音の列がここを指しているので鳴ります")
                   : QStringLiteral("列150に送り音（1 停留所、2 終点）: "
                                    "使うには送り音を列150で選ぶ設定にしてください"));
    return notes;
}

void frmGtfsImport::showPreview(const GtfsImport::Result &result)
{
    QStringList lines = settingsNotes(result);
    for (const GtfsImport::Warning &w : result.warnings)
        lines << w.format();
    warningsText->setPlainText(lines.join(u'\n'));
    reviewTable->setRowCount(int(result.names.size()));
    int fromReading = 0;
    for (int r = 0; r < int(result.names.size()); ++r) {
        const GtfsImport::StopName &n = result.names[std::size_t(r)];
        fromReading += n.fromReading ? 1 : 0;
        const QString cells[ColCount] = {n.name,
                                         n.strip,
                                         n.reading,
                                         n.machine,
                                         n.spoken,
                                         n.voiced,
                                         n.flags.join(QStringLiteral("、"))};
        for (int c = 0; c < ColCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c != SpokenCol)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            reviewTable->setItem(r, c, item);
        }
    }
    reviewTable->resizeColumnsToContents();
    reportProgress(
        100, QStringLiteral(
                 "%1 停留所、整理券番号 %2 枚。%3 / %4 の停留所名を読みのとおりに読み上げます。")
                 .arg(result.rows.size())
                 .arg(result.tickets)
                 .arg(fromReading)
                 .arg(result.names.size()));
}

void frmGtfsImport::import()
{
    if (busy() || !m_feed || !m_preview)
        return;
    GtfsImport::Options o = options();
    if (o.keito.isEmpty()) {
        status->setText(QStringLiteral("系統番号（1〜5桁）を入れてください。"));
        return;
    }
    // The forms the user changed are taken as given; the rest is chosen again as the
    // preview chose it (the engine says the same for the same text).
    for (int r = 0; r < reviewTable->rowCount() && r < int(m_preview->names.size()); ++r) {
        const GtfsImport::StopName &n = m_preview->names[std::size_t(r)];
        const QTableWidgetItem *item = reviewTable->item(r, SpokenCol);
        if (item && item->text() != n.spoken && !item->text().trimmed().isEmpty())
            o.spoken.insert(n.name, item->text().trimmed());
    }
    if (o.speech == GtfsImport::Speech::Hybrid)
        o.machineReadings = GtfsImport::openJTalkReadings();
    const QString fareDir = m_settings.FareDataDir();
    const QString tapeDir = m_settings.TapeDataDir();
    const std::shared_ptr<const GtfsFeed::Feed> feed = m_feed;
    const std::optional<GtfsImport::Pattern> pattern = chosenPattern();
    auto result = std::make_shared<GtfsImport::Result>();
    auto error = std::make_shared<QString>();
    auto written = std::make_shared<bool>(false);
    reportProgress(-1, QStringLiteral("書き込んでいます..."));
    runInBackground(
        [=] {
            *result = build(*feed, pattern, o);
            *written = GtfsImport::write(*result, fareDir, tapeDir, *error);
        },
        [=, this] {
            if (!*written) {
                reportProgress(0, QStringLiteral("書き込めません: %1").arg(*error));
                return;
            }
            m_preview = result;
            showPreview(*result);
            reportProgress(
                100, QStringLiteral("系統 %1 を取り込みました: %2、%3。キーパッドで系統 %1 "
                                    "を入れてリセットしてください。")
                         .arg(o.keito,
                              ApiLib::JoinPath(fareDir, result->baseName + QStringLiteral(".hy3")),
                              mdlM_Tape::TapeFilePath(tapeDir, result->baseName)));
            Q_EMIT imported(o.keito);
        });
}
