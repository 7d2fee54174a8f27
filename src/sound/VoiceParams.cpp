/*
 * Loads the voice adjustments from an ini file, writes them back, and finds the parts of an Open
 * JTalk installation. Values pass through clamped() both after reading and before writing, so
 * neither the caller nor the file gets a number outside its range. The setup half works apart from
 * this: find() collects paths without judging them, and usable() decides whether they are enough
 * to speak with.
 */
#include "sound/VoiceParams.h"

#include "base/SmallIni.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

const QString DefaultDictionary = QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic");
const QString DefaultVoiceDir = QStringLiteral("/usr/share/hts-voice");

// The finite test has to come first: std::clamp hands a NaN back unchanged. An infinity also gives
// the fallback, not the nearer bound. For speed, 5.0 becomes 2.0 and NaN becomes 1.0.
double within(double v, double lo, double hi, double fallback)
{
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

} // namespace

// Only the four numbers are checked; voicePath and stepChime are copied as they are. The fallbacks
// repeat the member defaults in the header, so change both together.
VoiceParams VoiceParams::clamped() const
{
    VoiceParams p = *this;
    p.speed = within(speed, MinSpeed, MaxSpeed, 1.0);
    p.halfTones = within(halfTones, MinHalfTones, MaxHalfTones, 0.0);
    p.volumeDb = within(volumeDb, MinVolumeDb, MaxVolumeDb, 0.0);
    p.chimeLevelDb = within(chimeLevelDb, MinChimeLevelDb, MaxChimeLevelDb, 0.0);
    return p;
}

VoiceParams VoiceParams::load(const QString &path)
{
    VoiceParams p;
    const SmallIni file = SmallIni::read(path);
    p.voicePath = file.text(QStringLiteral("Voice/File"));
    p.speed = file.number(QStringLiteral("Voice/Speed"), p.speed);
    p.halfTones = file.number(QStringLiteral("Voice/HalfTones"), p.halfTones);
    p.volumeDb = file.number(QStringLiteral("Voice/VolumeDb"), p.volumeDb);
    const QString chime = file.text(QStringLiteral("Tape/StepChime"));
    // The match is exact and case-sensitive: any other text, "Before" included, gives WithVoice.
    p.stepChime = chime == QLatin1String("before")  ? StepChime::BeforeVoice
                  : chime == QLatin1String("after") ? StepChime::AfterVoice
                                                    : StepChime::WithVoice;
    p.chimeLevelDb = file.number(QStringLiteral("Tape/ChimeLevelDb"), p.chimeLevelDb);
    file.reportIgnored();
    return p.clamped();
}

bool VoiceParams::save(const QString &path, SafeWrite::Error *error) const
{
    const VoiceParams p = clamped();
    SmallIni file;
    file.set(QStringLiteral("Voice/File"), p.voicePath);
    // Six significant digits: 1.234 is written in full, 1.2345678 as 1.23457.
    file.set(QStringLiteral("Voice/Speed"), QString::number(p.speed, 'g', 6));
    file.set(QStringLiteral("Voice/HalfTones"), QString::number(p.halfTones, 'g', 6));
    file.set(QStringLiteral("Voice/VolumeDb"), QString::number(p.volumeDb, 'g', 6));
    // Written only when it is not the tape's own order, so a file that never chose keeps
    // its bytes.
    if (p.stepChime != StepChime::WithVoice)
        file.set(QStringLiteral("Tape/StepChime"), p.stepChime == StepChime::BeforeVoice
                                                       ? QStringLiteral("before")
                                                       : QStringLiteral("after"));
    // Left out at 0, which load() passes as its fallback for this key.
    if (p.chimeLevelDb != 0.0)
        file.set(QStringLiteral("Tape/ChimeLevelDb"), QString::number(p.chimeLevelDb, 'g', 6));
    return file.save(path, {}, error);
}

bool JTalkSetup::usable() const
{
    // The dictionary counts as present when its sys.dic is a file. The voices are not looked up
    // again here; the list only has to hold one.
    return !program.isEmpty() && QFileInfo(program).isExecutable() &&
           QFileInfo(dictionaryDir + QStringLiteral("/sys.dic")).isFile() && !voices.isEmpty();
}

// A part that is missing is no error here: an executable not found leaves program empty, and the
// dictionary path is set whether or not it exists.
JTalkSetup JTalkSetup::find()
{
    JTalkSetup s;
    s.program = QStandardPaths::findExecutable(QStringLiteral("open_jtalk"));
    s.dictionaryDir = DefaultDictionary;
    s.voices = findVoices(DefaultVoiceDir);
    return s;
}

QStringList JTalkSetup::findVoices(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, {QStringLiteral("*.htsvoice")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        found << it.next();
    // The iterator promises no order, and the first voice matters: it is the one an empty
    // voicePath stands for.
    found.sort();
    found.removeDuplicates();
    return found;
}
