/*
 * Plays sound files through the shared SoundOutput, one sound at a time on each named channel.
 * SndPlay closes the channel, opens the file on the device its ending selects and starts it.
 * SndPrepare and SndSetCacheFolder only pass MIDI rendering work and its folder on to the same
 * object, and SndCloseAll finds the channels again by building their names the way SndPlay does.
 */
#include "sound/mdlSndAPI.h"

#include "base/ApiLib.h"
#include "sound/SoundOutput.h"

#include <array>

namespace mdlSndAPI {

namespace {

QString aliasOf(const QString &suffix)
{
    return ApiLib::ProgramBaseName() + suffix;
}

} // namespace

void SndPlay(const QString &strFileName, const QString &strAlias, qint16 nSync, qint16 nWait)
{
    if (strFileName.isEmpty() || !ApiLib::FileExist(strFileName))
        return;
    SoundOutput &output = SoundOutput::instance();
    const QString alias = aliasOf(strAlias);
    // Closed before the ending is looked at, so a file of an unknown kind still silences what the
    // channel was playing.
    output.close(alias);

    const QString ending = strFileName.right(3).toUpper().trimmed();
    SoundDevice device;
    if (ending == QLatin1String("WAV"))
        device = SoundDevice::WaveAudio;
    else if (ending == QLatin1String("MID"))
        device = SoundDevice::Sequencer;
    else
        return;

    // A file that does not open leaves the channel closed; play then does nothing, and the
    // caller goes on exactly as if the sound had played.
    output.open(strFileName, device, alias);
    // nWait counts only in this branch; the other one does not use it.
    if (nSync != 0) {
        output.play(alias, true);
        ApiLib::Sleep(nWait);
    } else {
        output.stop(alias);
        output.play(alias, false);
        ApiLib::Sleep(0);
    }
}

void SndPrepare(const QStringList &fileNames)
{
    SoundOutput::instance().prerenderMidi(fileNames);
}

void SndSetCacheFolder(const QString &folder)
{
    SoundOutput::instance().setMidiCacheFolder(folder);
}

void SndCloseAll()
{
    static const std::array<const char *, 4> suffixes{"S1", "S2", "S3", "S4"};
    for (const char *suffix : suffixes)
        SoundOutput::instance().close(aliasOf(QLatin1String(suffix)));
}

} // namespace mdlSndAPI
