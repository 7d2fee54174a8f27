// Rides: the panel's buttons pressed by a timetable or by GPS, the approach announcements
// and the stop request.
#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/SafeWrite.h"
#include "fare/RouteLoader.h"
#include "panel/frmRide.h"
#include "ride/GpsSource.h"
#include "ride/RequestChime.h"
#include "settings/Settings.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlSndAPI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>

#include <cstdio>

namespace {

// An announcement that has not begun this long after it was asked for is given up.
constexpr qint64 SpeechStartLimitMs = 20000;

// The chime's end and the time speech was asked for are stored in this clock, so announcing() has
// to compare them with it as well.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The chime's WAV, made once into the cache folder (it is the program's own sound).
QString chimeFile()
{
    static QString path;
    // The cache folder may be emptied while the program runs: the remembered path counts only
    // while its file exists, otherwise the file is made again below.
    if (!path.isEmpty() && QFile::exists(path))
        return path;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    const QString file = QDir(dir).filePath(QStringLiteral("request-chime.wav"));
    const QByteArray wave = RequestChime::wave();
    QFile existing(file);
    // A file left by an earlier run is reused only when its bytes equal the wave generated now;
    // one that differs or was cut short is written over.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wave)
        return path = file;
    if (!SafeWrite::writeFile(file, wave))
        return {};
    return path = file;
}

} // namespace

void frmCtl::connectRide()
{
    // rideStop(), requestStop() and boardState() use m_ride without a null check, so this must
    // have run before any of them.
    m_ride = new RideRunner(*this, this);
    m_ride->setRouteLoader([this](const QString &baseName) { return rideData(baseName); });
    // Ride changes are state changes for the remote control's watchers.
    connect(m_ride, &RideRunner::changed, this, &frmCtl::displayChanged);
    connect(m_ride, &RideRunner::logged, this, [](const QString &line) {
        std::fprintf(stderr, "mirasel: 運行: %s\n", qPrintable(line));
    });
    // 降車ボタン on the panel's keyboard too.
    auto *request = new QShortcut(QKeySequence(Qt::Key_B), this);
    connect(request, &QShortcut::activated, this, [this] { m_ride->requestStop(); });
}

QString frmCtl::rideBaseName() const
{
    return DataIo::routeBaseName(m_fare.strKeito);
}

RideFile::ReadResult frmCtl::rideData(const QString &baseName) const
{
    return RideFile::read(RideFile::filePath(m_settings.FareDataDir(), baseName));
}

RideFile::ReadResult frmCtl::rideData() const
{
    return rideData(rideBaseName());
}

namespace {

QString notReady()
{
    return QStringLiteral("先に系統を設定してください（リセット）");
}

} // namespace

// An empty string means the ride has started, any other is the reason it has not. The checks
// before rideStop() leave a running ride alone; a failure after it leaves the panel with no ride.
QString frmCtl::rideTimetable(const QString &trip, int speed, RideRunner::StartAt at)
{
    if (!Check1->isEnabled())
        return notReady();
    const RideFile::ReadResult r = rideData();
    if (!r.ok)
        return r.error;
    const int index = r.data.findTrip(trip);
    if (index < 0)
        return QStringLiteral("便 %1 は運行データにありません").arg(trip);
    rideStop();
    // A ride starts from position 0. A board already there is left as it is, with no key pressed;
    // one that has moved on is reset through the keypad.
    if (m_fare.nDataPos != 0 && !restartRoute(rideBaseName()))
        return QStringLiteral("系統 %1 を始発に戻せません").arg(rideBaseName());
    m_ride->setLoop(m_settings.board().loopSeconds);
    // The setting is a percentage and the runner takes a fraction: 25 becomes 0.25.
    m_ride->setRequestChance(m_settings.board().requestChance / 100.0);
    QString why;
    if (!m_ride->startTimetable(rideBaseName(), r.data, index, speed, at, &why))
        return why;
    return {};
}

// Takes ownership of the source. Until setParent() each refusal has to delete it here; from then
// on m_gps holds it and rideStop() lets it go.
QString frmCtl::startGpsSource(GpsSource *source)
{
    if (!Check1->isEnabled()) {
        delete source;
        return notReady();
    }
    const RideFile::ReadResult r = rideData();
    if (!r.ok) {
        delete source;
        return r.error;
    }
    rideStop();
    if (m_fare.nDataPos != 0 && !restartRoute(rideBaseName())) {
        delete source;
        return QStringLiteral("系統 %1 を始発に戻せません").arg(rideBaseName());
    }
    m_ride->setLoop(m_settings.board().loopSeconds);
    QString why;
    if (!m_ride->startGps(rideBaseName(), r.data, &why)) {
        delete source;
        return why;
    }
    source->setParent(this);
    // Set before start(), because the refused handler compares its source with m_gps and
    // rideStop() releases only what m_gps holds.
    m_gps = source;
    connect(source, &GpsSource::fix, m_ride, &RideRunner::fix);
    connect(source, &GpsSource::lost, m_ride, &RideRunner::fixLost);
    // A failure counts as a lost fix and the ride goes on, whereas a refusal, handled below, ends
    // it.
    connect(source, &GpsSource::failed, this, [this](const QString &message) {
        std::fprintf(stderr, "mirasel: 運行: %s\n", qPrintable(message));
        m_ride->fixLost();
        if (m_rideWindow)
            m_rideWindow->showMessage(message);
    });
    // gpsd is tried in the background: when it cannot be reached the ride ends, as a source
    // refused at once does, and the message comes to the ride window and the log.
    connect(source, &GpsSource::refused, this, [this, source](const QString &message) {
        // A stopped source lives on until its deleteLater() is carried out. A late refusal from it
        // must not end a ride that has since begun with another source.
        if (m_gps != source)
            return;
        std::fprintf(stderr, "mirasel: 運行: %s\n", qPrintable(message));
        rideStop();
        if (m_rideWindow)
            m_rideWindow->showMessage(message);
        Q_EMIT rideRefused(message);
    });
    if (!source->start(&why)) {
        rideStop();
        return why;
    }
    return {};
}

QString frmCtl::rideNmea(const QString &file, int speed)
{
    // Checked before the source is created, so a refused speed leaves nothing to free.
    if (!RideRunner::speeds().contains(speed))
        return QStringLiteral("速度は ×1, ×2, ×5, ×10, ×30, ×60 のどれかです");
    return startGpsSource(new NmeaReplay(file, speed));
}

QString frmCtl::rideGps(const QString &hostPort)
{
    return startGpsSource(new GpsdSource(hostPort.isEmpty() ? m_settings.board().gpsd : hostPort));
}

// Also works with no ride running. The source goes by deleteLater() because this can be reached
// from its own refused signal, where a plain delete would destroy it while it is still emitting.
void frmCtl::rideStop()
{
    if (m_gps) {
        m_gps->stop();
        m_gps->deleteLater();
        m_gps = nullptr;
    }
    m_ride->stop();
}

QString frmCtl::ride(const RemoteProtocol::Request &request)
{
    using RemoteProtocol::RideVerb;
    // Pause and resume are refused without a ride, while stop succeeds either way.
    switch (request.ride) {
    case RideVerb::Timetable:
        return rideTimetable(request.target, request.speed);
    case RideVerb::Nmea:
        return rideNmea(request.target, request.speed);
    case RideVerb::Gps:
        return rideGps(request.target);
    case RideVerb::Pause:
        if (m_ride->status().mode == Ride::Mode::None)
            return QStringLiteral("no ride");
        m_ride->pause();
        return {};
    case RideVerb::Resume:
        if (m_ride->status().mode == Ride::Mode::None)
            return QStringLiteral("no ride");
        m_ride->resume();
        return {};
    case RideVerb::Stop:
        rideStop();
        return {};
    }
    return {};
}

QString frmCtl::requestStop()
{
    return m_ride->requestStop() ? QString() : QStringLiteral("already requested");
}

// Tells what pressing the tape's next button would do: -1 when it cannot be pressed or the tape is
// at its end, 1 when the next entry also steps the stop, 0 when it does not. At position 4 of 10
// entry 5 is asked; at 10 of 10 the answer is -1.
int frmCtl::nextTapeStep() const
{
    if (!mdlM_Tape::bVoiceUse() || !cmdTapeNext->isEnabled() || !grpM_Tape->isEnabled() ||
        mdlM_Tape::GetTapePos() >= mdlM_Tape::GetTapeCount())
        return -1;
    return mdlM_Tape::GetTapeStep(mdlM_Tape::GetTapePos() + 1) == 1 ? 1 : 0;
}

bool frmCtl::pressTapeNext()
{
    // The voice may begin within the press itself (a text made ahead of time).
    const int started = m_speechStarts;
    if (!pressControl(Control::TapeNext))
        return false;
    // A count that rose during the press means the voice has begun: 7 before and 8 after leaves
    // nothing pending, while 7 and 7 makes announcing() wait for the start.
    m_speechPending =
        mdlM_Tape::engine() && mdlM_Tape::engine()->usable() && m_speechStarts == started;
    m_speechAskedAt = nowMs();
    return true;
}

bool frmCtl::pressDataNext()
{
    return pressControl(Control::DataNext);
}

void frmCtl::speakAnnouncement(const QString &text, bool chime)
{
    SpeechEngine *engine = mdlM_Tape::engine();
    const bool voice = engine && engine->usable() && mdlM_Tape::bVoiceUse();
    qint64 delay = 0;
    if (chime) {
        if (const QString file = chimeFile(); !file.isEmpty()) {
            mdlSndAPI::SndPlay(file, QStringLiteral("S4"), 0, 0);
            // The voice is asked for 300 ms before the chime's full length is over: a length of
            // 2000 would give a delay of 1700. Without a chime file the delay stays 0.
            delay = RequestChime::LengthMs - 300;
        }
    }
    m_chimeUntil = nowMs() + delay;
    if (!voice)
        return;
    // Set now rather than in the timer, so that announcing() stays true between the end of the
    // chime's time and the start of the voice.
    m_speechPending = true;
    m_speechAskedAt = nowMs();
    QTimer::singleShot(int(delay), this, [this, text] {
        // The engine is fetched again because it may have gone during the delay; announcing() then
        // answers false whatever the pending flag says.
        if (SpeechEngine *e = mdlM_Tape::engine()) {
            const int started = m_speechStarts;
            e->speak(text);
            if (m_speechStarts != started)
                m_speechPending = false;
        }
    });
}

bool frmCtl::announcing() const
{
    const qint64 now = nowMs();
    if (now < m_chimeUntil)
        return true;
    SpeechEngine *engine = mdlM_Tape::engine();
    if (!engine || !engine->usable())
        return false;
    if (m_speechPending) {
        // An engine in state -1, or a wait of more than 20000 ms, drops the request, so a voice
        // that never starts cannot hold up the ride for good.
        if (engine->state() == -1 || now - m_speechAskedAt > SpeechStartLimitMs)
            m_speechPending = false;
        else
            return true;
    }
    const QString base = ApiLib::ProgramBaseName();
    SoundOutput &out = SoundOutput::instance();
    return out.channelInfo(engine->soundingAlias()).playing ||
           out.channelInfo(base + QStringLiteral("S3")).playing ||
           out.channelInfo(base + QStringLiteral("S4")).playing;
}

bool frmCtl::boardBlank() const
{
    return Check1->isChecked();
}

void frmCtl::setStopRequestLamp(bool on)
{
    m_display->showStopRequest(on);
}

bool frmCtl::restartRoute(const QString &baseName)
{
    // The keypad takes at most five digits; a route that has no keypad form cannot be set.
    if (baseName.isEmpty() || baseName.size() > 5)
        return false;
    for (QChar c : baseName)
        if (!c.isDigit())
            return false;
    m_rideResetting = true;
    // A section of 0 is entered as 1.
    const bool entered = enterRoute(baseName, QString::number(std::max<int>(1, m_fare.nKukan)));
    m_rideResetting = false;
    // Success is judged by the fare data the reset left, not by the keys pressed. The routes are
    // compared as numbers, so 007 and 7 are the same.
    return entered && m_fare.strKeito.toInt() == baseName.toInt() && m_fare.nDataPos == 0;
}

frmRide *frmCtl::openRide()
{
    if (!m_rideWindow) {
        m_rideWindow = new frmRide(*this, this);
        m_rideWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_rideWindow->show();
    m_rideWindow->raise();
    m_rideWindow->activateWindow();
    return m_rideWindow;
}
