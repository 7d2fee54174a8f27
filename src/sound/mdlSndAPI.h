#pragma once

#include <QString>
#include <QStringList>

// Sound files on four playback channels, named by the executable's base name followed by
// "S1".."S4". A new sound on a channel cuts off the one before it; channels overlap.
namespace mdlSndAPI {

// Plays strFileName (WAV or MID, chosen by its last three characters) on the channel
// strAlias ("S1".."S4"). nSync non-zero: returns after the sound has ended, then pauses
// nWait ms. An empty or missing file, an unknown ending or an unplayable file is silent.
void SndPlay(const QString &strFileName, const QString &strAlias, qint16 nSync, qint16 nWait);

// The sound files the settings name, so that the MIDI files among them are rendered in the
// background before they are first played. Playing works the same without it.
void SndPrepare(const QStringList &fileNames);

// The folder where rendered MIDI is kept across runs, so that a later run plays it without
// loading the synthesizer; empty keeps renders in memory only (the default).
void SndSetCacheFolder(const QString &folder);

// Closes the four channels; called once when the program ends.
void SndCloseAll();

} // namespace mdlSndAPI
