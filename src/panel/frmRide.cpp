/*
 * Lets the user start, pause, stop and watch a ride driven by the timetable, a gpsd server or an
 * NMEA log. Starting, stopping and the stop request go through the frmCtl panel; pause, speed,
 * loop and request chance go straight to its RideRunner. The runner holds the ride's state: its
 * changed signal, and a timer during timetable rides, call refresh(), which redraws labels and
 * buttons from status(). The trip list belongs to the base name kept in m_tripsOf and is refilled
 * when the panel's name differs. Edited options pass through keepSettings() to the board settings,
 * the runner and the settings file.
 */
#include "panel/frmRide.h"

#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The panel is kept by reference, and the button handlers below also hold a reference to its
// RideRunner, so both must outlive the dialog. display() is dereferenced here and must already
// exist.
frmRide::frmRide(frmCtl &panel, QWidget *parent)
    : QDialog(parent)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("frmRide"));
    setWindowTitle(QStringLiteral("運行"));
    auto *layout = new QVBoxLayout(this);

    auto *timetable = new QGroupBox(QStringLiteral("時刻表で運行"), this);
    auto *form = new QFormLayout(timetable);
    tripCombo = new QComboBox(timetable);
    tripCombo->setObjectName(QStringLiteral("tripCombo"));
    tripCombo->setMinimumContentsLength(28);
    form->addRow(QStringLiteral("便"), tripCombo);
    speedCombo = new QComboBox(timetable);
    speedCombo->setObjectName(QStringLiteral("speedCombo"));
    // The multiplier travels as item data: start() and the NMEA button read it back with
    // currentData(), and refresh() finds a running ride's speed with findData(), so the label can
    // change freely.
    for (int s : RideRunner::speeds())
        speedCombo->addItem(QStringLiteral("×%1").arg(s), s);
    form->addRow(QStringLiteral("速度"), speedCombo);
    auto *startRow = new QHBoxLayout;
    fromFirstStop = new QRadioButton(QStringLiteral("すぐ始発から"), timetable);
    byClock = new QRadioButton(QStringLiteral("発車時刻を待つ"), timetable);
    fromFirstStop->setChecked(true);
    startRow->addWidget(fromFirstStop);
    startRow->addWidget(byClock);
    form->addRow(QStringLiteral("開始"), startRow);
    layout->addWidget(timetable);

    auto *gps = new QGroupBox(QStringLiteral("GPS で運行"), this);
    auto *gpsRow = new QHBoxLayout(gps);
    gpsdEdit = new QLineEdit(gps);
    gpsdEdit->setObjectName(QStringLiteral("gpsdEdit"));
    gpsdEdit->setPlaceholderText(QStringLiteral("localhost:2947"));
    gpsdButton = new QPushButton(QStringLiteral("gpsd"), gps);
    gpsdButton->setObjectName(QStringLiteral("gpsdButton"));
    nmeaButton = new QPushButton(QStringLiteral("NMEA ログ…"), gps);
    nmeaButton->setObjectName(QStringLiteral("nmeaButton"));
    gpsRow->addWidget(gpsdEdit, 1);
    gpsRow->addWidget(gpsdButton);
    gpsRow->addWidget(nmeaButton);
    layout->addWidget(gps);

    auto *options = new QGroupBox(QStringLiteral("運行の設定"), this);
    auto *optionRows = new QFormLayout(options);
    loopSpin = new QSpinBox(options);
    loopSpin->setObjectName(QStringLiteral("loopSpin"));
    // The special text replaces the number at the minimum of the range, so -1 reads as 繰り返さない
    // while 0 still repeats, with no wait. Moving the minimum would move that text to another
    // value.
    loopSpin->setRange(-1, BoardSettings::MaxLoopSeconds);
    loopSpin->setSpecialValueText(QStringLiteral("繰り返さない"));
    loopSpin->setSuffix(QStringLiteral(" 秒待って繰り返す"));
    optionRows->addRow(QStringLiteral("終点で"), loopSpin);
    chanceSpin = new QSpinBox(options);
    chanceSpin->setObjectName(QStringLiteral("chanceSpin"));
    chanceSpin->setRange(0, 100);
    chanceSpin->setSuffix(QStringLiteral(" %"));
    optionRows->addRow(QStringLiteral("降車ボタンの確率（時刻表）"), chanceSpin);
    lampCombo = new QComboBox(options);
    lampCombo->setObjectName(QStringLiteral("lampCombo"));
    // The row number is stored as BoardSettings::RequestLamp and read back by the same cast, so
    // these three rows must stay in the order of the enum's values.
    lampCombo->addItems({QStringLiteral("停留所名の表示帯（交互に表示）"),
                         QStringLiteral("運賃の下"), QStringLiteral("表示しない")});
    optionRows->addRow(QStringLiteral("次止まりますの位置"), lampCombo);
    layout->addWidget(options);
    {
        const BoardSettings &b = m_panel.display()->settings().board();
        loopSpin->setValue(b.loopSeconds);
        chanceSpin->setValue(b.requestChance);
        lampCombo->setCurrentIndex(int(b.requestLamp));
        // The default address is shown as an empty field with the placeholder; keepSettings()
        // turns an empty field back into the same address.
        gpsdEdit->setText(b.gpsd == u"localhost:2947" ? QString() : b.gpsd);
    }
    // These signals come from the user's edits and not from setValue() or setCurrentIndex(), so
    // filling the fields above writes no file. editingFinished also waits for Enter or loss of
    // focus instead of saving at each digit.
    connect(loopSpin, &QSpinBox::editingFinished, this, &frmRide::keepSettings);
    connect(chanceSpin, &QSpinBox::editingFinished, this, &frmRide::keepSettings);
    connect(lampCombo, &QComboBox::activated, this, &frmRide::keepSettings);

    auto *buttons = new QHBoxLayout;
    startButton = new QPushButton(QStringLiteral("運行開始"), this);
    startButton->setObjectName(QStringLiteral("startButton"));
    pauseButton = new QPushButton(QStringLiteral("一時停止"), this);
    pauseButton->setObjectName(QStringLiteral("pauseButton"));
    stopButton = new QPushButton(QStringLiteral("運行終了"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    requestButton = new QPushButton(QStringLiteral("降車ボタン"), this);
    requestButton->setObjectName(QStringLiteral("requestButton"));
    requestButton->setShortcut(QKeySequence(Qt::Key_B));
    requestButton->setToolTip(QStringLiteral("次、止まります (B)"));
    for (QPushButton *b : {startButton, pauseButton, stopButton, requestButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    auto *now = new QGroupBox(QStringLiteral("運行状況"), this);
    auto *state = new QFormLayout(now);
    const auto value = [now](const char *name) {
        auto *label = new QLabel(now);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    modeValue = value("modeValue");
    tripValue = value("tripValue");
    clockValue = value("clockValue");
    nextValue = value("nextValue");
    gpsValue = value("gpsValue");
    state->addRow(QStringLiteral("モード"), modeValue);
    state->addRow(QStringLiteral("便・速度"), tripValue);
    state->addRow(QStringLiteral("時刻"), clockValue);
    state->addRow(QStringLiteral("次の停留所"), nextValue);
    state->addRow(QStringLiteral("位置"), gpsValue);
    layout->addWidget(now);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: #c00000"));
    layout->addWidget(message);
    logText = new QPlainTextEdit(this);
    logText->setObjectName(QStringLiteral("logText"));
    logText->setReadOnly(true);
    // Older lines drop off the top once there are 200, so a long ride does not grow the log
    // without end.
    logText->setMaximumBlockCount(200);
    logText->setFixedHeight(90);
    layout->addWidget(logText);

    RideRunner &ride = m_panel.rideRunner();
    connect(startButton, &QPushButton::clicked, this, &frmRide::start);
    // One button does both jobs, by the runner's state at the click and not by its caption, which
    // refresh() sets.
    connect(pauseButton, &QPushButton::clicked, this, [&ride] {
        if (ride.status().paused)
            ride.resume();
        else
            ride.pause();
    });
    connect(stopButton, &QPushButton::clicked, this, [this] { m_panel.rideStop(); });
    connect(requestButton, &QPushButton::clicked, this, [this] { m_panel.requestStop(); });
    // activated is used because refresh() also moves this combo to match a ride started elsewhere;
    // currentIndexChanged would send that change back to the runner as a new speed.
    connect(speedCombo, &QComboBox::activated, this, [this, &ride] {
        // Outside a timetable ride the choice just waits in the combo, to be read when a timetable
        // ride or an NMEA replay starts.
        if (ride.status().mode == Ride::Mode::Timetable)
            ride.setSpeed(speedCombo->currentData().toInt());
    });
    connect(gpsdButton, &QPushButton::clicked, this, [this] {
        keepSettings();
        showMessage(m_panel.rideGps(gpsdEdit->text().trimmed()));
    });
    connect(nmeaButton, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("NMEA ログ"), QString(),
                                         QStringLiteral("NMEA (*.nmea *.log *.txt);;すべて (*)"));
        // A cancelled file dialog returns an empty name and leaves the ride and the message as
        // they were.
        if (!file.isEmpty())
            showMessage(m_panel.rideNmea(file, speedCombo->currentData().toInt()));
    });
    connect(&ride, &RideRunner::changed, this, &frmRide::refresh);
    connect(&ride, &RideRunner::logged, this, [this](const QString &line) {
        logText->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + line);
    });
    // The clock ticks on the window only while it is open and a timetable ride runs.
    m_clockTimer = new QTimer(this);
    // Four refreshes a second keep the shown seconds close to the ride's clock.
    m_clockTimer->setInterval(250);
    connect(m_clockTimer, &QTimer::timeout, this, &frmRide::refresh);
    // Filling first records the base name in m_tripsOf, so the refresh that follows does not read
    // the ride data a second time.
    fillTrips();
    refresh();
}

// Changes the settings in memory, then the ride, then the file. A failed save is therefore only
// reported: the new values stay in effect while the program runs.
void frmRide::keepSettings()
{
    Settings &settings = m_panel.display()->settings();
    const QString gpsd = gpsdEdit->text().trimmed();
    settings.changeBoard([this, &gpsd](BoardSettings &b) {
        b.loopSeconds = loopSpin->value();
        b.requestChance = chanceSpin->value();
        // A combo with no selection has index -1, which the clamp turns into the first row.
        b.requestLamp = BoardSettings::RequestLamp(std::clamp(lampCombo->currentIndex(), 0, 2));
        b.gpsd = gpsd.isEmpty() ? QStringLiteral("localhost:2947") : gpsd;
    });
    // A ride under way takes the loop and the chance at once.
    m_panel.rideRunner().setLoop(loopSpin->value());
    // The spin box counts percent and the runner takes a fraction: 25 becomes 0.25.
    m_panel.rideRunner().setRequestChance(chanceSpin->value() / 100.0);
    SafeWrite::Error error;
    if (!settings.saveBoard(Form1::boardSettingsPath(), &error))
        showMessage(error.message());
}

// An empty text clears the previous message and adds nothing to the log, so the result of a ride
// call can be passed in directly.
void frmRide::showMessage(const QString &text)
{
    message->setText(text);
    if (!text.isEmpty())
        logText->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + text);
}

// Replaces the list with the trips of the panel's current ride data. It stays empty when there is
// no base name or the read fails; a failure puts its reason in the message label.
void frmRide::fillTrips()
{
    const QString base = m_panel.rideBaseName();
    // Set before the early returns, so that a failed read counts as done for this name. Otherwise
    // refresh() would try the file again on each call, up to several times a second.
    m_tripsOf = base;
    tripCombo->clear();
    if (base.isEmpty())
        return;
    const RideFile::ReadResult r = m_panel.rideData();
    if (!r.ok) {
        message->setText(r.error);
        return;
    }
    // The trip id is the item data that start() hands to the panel. The label keeps the first five
    // characters of the departure, so 08:15:00 would show as 08:15.
    for (const RideFile::Trip &t : r.data.trips)
        tripCombo->addItem(
            QStringLiteral("%1 発  %2  (%3)")
                .arg(RideFile::formatTime(t.firstDeparture()).left(5), t.service, t.id),
            t.id);
}

void frmRide::start()
{
    // An empty list is read again even for the same name, so pressing 運行開始 retries after an
    // earlier failure.
    if (tripCombo->count() == 0 || m_tripsOf != m_panel.rideBaseName())
        fillTrips();
    if (tripCombo->count() == 0) {
        // A read error from fillTrips() says more than this general text, so it is left standing.
        if (message->text().isEmpty())
            message->setText(QStringLiteral("この系統には運行データの便がありません"));
        return;
    }
    showMessage(m_panel.rideTimetable(
        tripCombo->currentData().toString(), speedCombo->currentData().toInt(),
        byClock->isChecked() ? RideRunner::StartAt::Timetable : RideRunner::StartAt::FirstStop));
}

// Redraws everything from one status snapshot, so the fields agree with each other. It runs on the
// runner's changed signal and on clock ticks, and so must stay cheap when nothing has changed.
void frmRide::refresh()
{
    const RideRunner::Status s = m_panel.rideRunner().status();
    if (m_tripsOf != m_panel.rideBaseName())
        fillTrips();
    // Indexed by int(s.gps), so the four entries must follow the order of its values.
    static const char *gpsWords[] = {"測位なし", "経路上", "経路外（ボードは止めています）",
                                     "逆方向（ボードは止めています）"};
    switch (s.mode) {
    case Ride::Mode::None:
        modeValue->setText(QStringLiteral("手動"));
        break;
    case Ride::Mode::Timetable:
        modeValue->setText(QStringLiteral("時刻表"));
        break;
    case Ride::Mode::Gps:
        modeValue->setText(QStringLiteral("GPS"));
        break;
    }
    // The mode text was set afresh above, so these suffixes do not pile up from one refresh to the
    // next; both can appear together.
    if (s.paused)
        modeValue->setText(modeValue->text() + QStringLiteral("（一時停止中）"));
    if (s.requested)
        modeValue->setText(modeValue->text() + QStringLiteral("  次止まります"));
    // A ride started elsewhere (the remote control, the command line) shows its own speed.
    if (s.mode == Ride::Mode::Timetable)
        if (const int i = speedCombo->findData(s.speed); i >= 0 && i != speedCombo->currentIndex())
            speedCombo->setCurrentIndex(i);
    pauseButton->setText(s.paused ? QStringLiteral("再開") : QStringLiteral("一時停止"));
    pauseButton->setEnabled(s.mode != Ride::Mode::None);
    stopButton->setEnabled(s.mode != Ride::Mode::None);
    // A ride without a trip id shows its route in that place.
    tripValue->setText(s.mode == Ride::Mode::None
                           ? QString()
                           : QStringLiteral("%1 %2  ×%3")
                                 .arg(s.trip.isEmpty() ? s.route : s.trip, s.service)
                                 .arg(s.speed));
    // Negative means there is no ride time to show. The division drops the fraction: 29,700,999 ms
    // is formatted as 29,700 s.
    clockValue->setText(s.rideMs >= 0 ? RideFile::formatTime(int(s.rideMs / 1000)) : QString());
    // The order matters: no ride is ruled out first, so a negative nextStop can be read as the
    // terminal reached. After that a timetable ride counts down in seconds and a GPS ride in
    // metres.
    if (s.mode == Ride::Mode::None)
        nextValue->clear();
    else if (s.nextStop < 0)
        nextValue->setText(QStringLiteral("終点に着きました"));
    else if (s.mode == Ride::Mode::Timetable)
        nextValue->setText(QStringLiteral("%1（あと %2 秒）").arg(s.nextName).arg(s.secondsToNext));
    else
        nextValue->setText(
            QStringLiteral("%1（あと %2 m）").arg(s.nextName).arg(qRound(s.metresToNext)));
    // Position and speed appear only with a fix. A negative speed means unknown and gives a dash;
    // otherwise m/s times 3.6 is km/h, so 10 m/s shows as 36.
    if (s.mode == Ride::Mode::Gps)
        gpsValue->setText(s.haveFix
                              ? QStringLiteral("%1, %2  %3 km/h  %4")
                                    .arg(s.lat, 0, 'f', 5)
                                    .arg(s.lon, 0, 'f', 5)
                                    .arg(s.speedMps < 0 ? QStringLiteral("—")
                                                        : QString::number(s.speedMps * 3.6, 'f', 0),
                                         QLatin1String(gpsWords[int(s.gps)]))
                              : QLatin1String(gpsWords[int(s.gps)]));
    else
        gpsValue->clear();
    // A hidden window counts as not ticking, so the first tick after closing stops the timer.
    const bool ticking = s.mode == Ride::Mode::Timetable && !s.paused && isVisible();
    // The timer is touched only when its state must change. Starting a running QTimer begins its
    // interval again, and changed signals closer together than 250 ms would keep putting off the
    // tick.
    if (ticking != m_clockTimer->isActive()) {
        if (ticking)
            m_clockTimer->start();
        else
            m_clockTimer->stop();
    }
}
