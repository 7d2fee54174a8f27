#pragma once

#include "base/SafeWrite.h"

#include <QString>
#include <QStringList>

// How the announcements are spoken: the voice file and the three adjustments of the
// adjust dialog. Kept in a small file of its own beside the settings file, whose layout
// has no room for them.
struct VoiceParams
{
    QString voicePath;      // an .htsvoice file; empty: the first installed voice
    double speed = 1.0;     // speech rate, 0.5 .. 2.0
    double halfTones = 0.0; // pitch shift, -12 .. +12 half-tones
    double volumeDb = 0.0;  // gain, -20 .. +10 dB

    static constexpr double MinSpeed = 0.5, MaxSpeed = 2.0;
    static constexpr double MinHalfTones = -12.0, MaxHalfTones = 12.0;
    static constexpr double MinVolumeDb = -20.0, MaxVolumeDb = 10.0;

    // When the step chime of a tape press that steps the fares sounds: at the press, over
    // the start of the voice (as the tape has always done), ended before the voice starts
    // (the voice waits for it), or after the voice has ended.
    enum class StepChime { WithVoice, BeforeVoice, AfterVoice };
    StepChime stepChime = StepChime::WithVoice;
    // How loud the chimes of a tape press are against the voice: their active RMS this many
    // dB above the voice's (0: as loud as the voice).
    double chimeLevelDb = 0.0;
    static constexpr double MinChimeLevelDb = -20.0, MaxChimeLevelDb = 10.0;

    // The same voice: what synthesis depends on (the step chime does not).
    bool sameVoice(const VoiceParams &other) const
    {
        return voicePath == other.voicePath && speed == other.speed &&
               halfTones == other.halfTones && volumeDb == other.volumeDb;
    }

    // Every value brought into its range (a damaged file reads as something usable).
    VoiceParams clamped() const;

    bool operator==(const VoiceParams &) const = default;

    // Missing or unreadable file: the defaults.
    static VoiceParams load(const QString &path);
    // Written to a temporary file and renamed over the old one; false when that failed.
    bool save(const QString &path, SafeWrite::Error *error = nullptr) const;
};

// Where the engine lives: the program, its dictionary and the voices found.
struct JTalkSetup
{
    QString program;       // the open_jtalk executable
    QString dictionaryDir; // the MeCab dictionary folder of Open JTalk
    QStringList voices;    // installed .htsvoice files, sorted

    // Usable when all three are there.
    bool usable() const;

    // The Debian places (the executable looked up on PATH).
    static JTalkSetup find();
    // The .htsvoice files under a folder and its subfolders, sorted by path.
    static QStringList findVoices(const QString &dir);
};
