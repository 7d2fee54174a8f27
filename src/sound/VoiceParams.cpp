#include "sound/VoiceParams.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

const QString DefaultDictionary = QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic");
const QString DefaultVoiceDir = QStringLiteral("/usr/share/hts-voice");

double within(double v, double lo, double hi, double fallback)
{
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

} // namespace

VoiceParams VoiceParams::clamped() const
{
    VoiceParams p = *this;
    p.speed = within(speed, MinSpeed, MaxSpeed, 1.0);
    p.halfTones = within(halfTones, MinHalfTones, MaxHalfTones, 0.0);
    p.volumeDb = within(volumeDb, MinVolumeDb, MaxVolumeDb, 0.0);
    return p;
}

VoiceParams VoiceParams::load(const QString &path)
{
    VoiceParams p;
    if (!QFileInfo(path).isFile())
        return p;
    QSettings file(path, QSettings::IniFormat);
    p.voicePath = file.value(QStringLiteral("Voice/File")).toString();
    p.speed = file.value(QStringLiteral("Voice/Speed"), 1.0).toDouble();
    p.halfTones = file.value(QStringLiteral("Voice/HalfTones"), 0.0).toDouble();
    p.volumeDb = file.value(QStringLiteral("Voice/VolumeDb"), 0.0).toDouble();
    return p.clamped();
}

bool VoiceParams::save(const QString &path) const
{
    // QSettings writes in place; the text is built here and saved whole instead.
    const VoiceParams p = clamped();
    QByteArray text("[Voice]\n");
    text += "File=" + p.voicePath.toUtf8() + '\n';
    text += "Speed=" + QByteArray::number(p.speed, 'g', 6) + '\n';
    text += "HalfTones=" + QByteArray::number(p.halfTones, 'g', 6) + '\n';
    text += "VolumeDb=" + QByteArray::number(p.volumeDb, 'g', 6) + '\n';
    // Beside the settings file, whose folder may not exist before the first exit.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text);
    return out.commit();
}

bool JTalkSetup::usable() const
{
    return !program.isEmpty() && QFileInfo(program).isExecutable() &&
           QFileInfo(dictionaryDir + QStringLiteral("/sys.dic")).isFile() && !voices.isEmpty();
}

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
    found.sort();
    found.removeDuplicates();
    return found;
}
