#pragma once

#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"

#include <QDialog>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Settings;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 路線データの取り込み: a route of a GTFS-JP feed into the fare data and announcement
// folders. The feed is read and the route built on a worker thread, with a progress bar,
// so that the board and the panel keep running; the user picks the route and pattern,
// the 系統 number, the service date, a section and a single trip, reads the warnings and
// may change what the voice says for each name before the files are written. A number
// whose files are there already is replaced only when the user says so; the next free
// number is offered instead.
class frmGtfsImport : public QDialog
{
    Q_OBJECT

public:
    explicit frmGtfsImport(const Settings &settings, QWidget *parent = nullptr);
    ~frmGtfsImport() override;

    // Starts reading a feed (folder or zip), as the 読み込み button does.
    void loadFeed(const QString &path);

    // Parts the tests drive and read.
    QLineEdit *feedPath = nullptr;
    QListWidget *patternList = nullptr;
    QLineEdit *keitoEdit = nullptr;
    QComboBox *mergeCombo = nullptr;
    QComboBox *speechCombo = nullptr;
    QCheckBox *dropParenCheck = nullptr;
    // Only the trips that run on this day (YYYYMMDD; empty: every day).
    QLineEdit *dateEdit = nullptr;
    // The section, 1-based stops of the pattern; 0 is its first or last stop.
    QSpinBox *fromSpin = nullptr;
    QSpinBox *toSpin = nullptr;
    // 0: the pattern; 1..: one of its trips.
    QComboBox *tripCombo = nullptr;
    QCheckBox *noFaresCheck = nullptr;
    QCheckBox *allWarningsCheck = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *previewButton = nullptr;
    QPushButton *importButton = nullptr;
    // Stops what is running (reading, 確認, 取り込む); enabled only then.
    QPushButton *cancelButton = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr;
    QPlainTextEdit *warningsText = nullptr;
    QTableWidget *reviewTable = nullptr;

    // True while a feed is read or a route built.
    bool busy() const { return m_worker != nullptr; }
    // The thread of what is running, if anything. It ends and goes on its own: closing the
    // dialog stops it at its next check and never waits for it.
    QThread *worker() const { return m_worker; }
    // What reads the names for 確認: Open JTalk when empty (tests put their own engine).
    StopNames::HeardFn machineReadings;

Q_SIGNALS:
    // A route was written: its 系統 number (the files are K.hy3 and Ktp.csv).
    void imported(const QString &keito);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void chooseFolder();
    void chooseZip();
    void preview();
    void import();
    void showPreview(const GtfsImport::Result &result);
    void showWarnings();
    // Lists the patterns of the feed that run on the date in dateEdit.
    void listPatterns();
    void patternChosen(int row);
    // The service date entered: 0 for every day, -1 for a text that is no date.
    int enteredDate() const;
    GtfsImport::Options options() const;
    // The pattern picked in the list, when there is one.
    std::optional<GtfsImport::Pattern> chosenPattern() const;
    // A build of the picked pattern, or by the options' route and pattern without one.
    static GtfsImport::Result build(const GtfsFeed::Feed &feed,
                                    const std::optional<GtfsImport::Pattern> &pattern,
                                    const GtfsImport::Options &options);
    QStringList settingsNotes(const GtfsImport::Result &result) const;
    void setBusy(bool on);
    // Runs work on a thread of its own; done runs on this dialog's thread afterwards.
    void runInBackground(std::function<void()> work, std::function<void()> done);
    void reportProgress(int percent, const QString &stage);

    const Settings &m_settings;
    std::shared_ptr<GtfsFeed::Feed> m_feed;
    std::vector<GtfsImport::Pattern> m_patterns;
    // The date the list was made for.
    int m_listedDate = 0;
    // The trips of the pattern picked, as tripCombo lists them from its entry 1.
    std::vector<int> m_trips;
    // The last preview: its spoken forms and Open JTalk's readings, by row.
    std::shared_ptr<GtfsImport::Result> m_preview;
    // The result whose warnings are shown, refused or not.
    std::shared_ptr<GtfsImport::Result> m_shown;
    QPointer<QThread> m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
