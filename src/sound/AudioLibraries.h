#pragma once

#include <QString>
#include <QStringList>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fluidsynth.h>

// SDL2, SDL2_mixer and FluidSynth (and ALSA's error hook) are opened with dlopen when the
// first sound needs them, not by the loader at exec: they and the forty-odd libraries they
// pull in cost start-up time and memory that a program which has not made a sound yet
// should not pay. The headers still give every function its exact type; only the symbols
// are looked up at run time. A missing library makes every sound of its kind silent and is
// reported once, in one line on the program's log.
namespace AudioLibraries {

// The entry points of SDL2 and SDL2_mixer that the sound output uses.
struct Mixer
{
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_RWFromConstMem) RWFromConstMem;
    decltype(&SDL_GetError) GetError;
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_ReserveChannels) ReserveChannels;
    decltype(&Mix_ChannelFinished) ChannelFinished;
    decltype(&Mix_SetPostMix) SetPostMix;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW;
    decltype(&Mix_PlayChannel) PlayChannel;
    decltype(&Mix_Playing) Playing;
    // ALSA's error hook; null where ALSA is not installed (SDL then uses another output).
    void (*SetAlsaErrorHandler)(void (*)(const char *, int, const char *, int, const char *, ...));
};

// The entry points of FluidSynth that the MIDI renderer uses.
struct Synth
{
    decltype(&fluid_set_log_function) set_log_function;
    decltype(&new_fluid_settings) new_settings;
    decltype(&delete_fluid_settings) delete_settings;
    decltype(&fluid_settings_setnum) settings_setnum;
    decltype(&fluid_settings_setint) settings_setint;
    decltype(&fluid_settings_setstr) settings_setstr;
    decltype(&new_fluid_synth) new_synth;
    decltype(&delete_fluid_synth) delete_synth;
    decltype(&fluid_synth_sfload) synth_sfload;
    decltype(&fluid_synth_write_s16) synth_write_s16;
    decltype(&fluid_synth_all_sounds_off) synth_all_sounds_off;
    decltype(&fluid_synth_system_reset) synth_system_reset;
    decltype(&new_fluid_player) new_player;
    decltype(&delete_fluid_player) delete_player;
    decltype(&fluid_player_add_mem) player_add_mem;
    decltype(&fluid_player_play) player_play;
    decltype(&fluid_player_stop) player_stop;
    decltype(&fluid_player_get_status) player_get_status;
};

// Loads SDL2_mixer (and with it SDL2) at the first call; null, now and on every later
// call, when it or one of its entry points is missing. Safe from any thread.
const Mixer *mixer();
// Loads FluidSynth at the first call; null when it is missing. Safe from any thread.
const Synth *synth();

// True once the library has been asked for, whether or not it loaded; for tests and the
// benchmark, which check that start-up leaves them alone.
bool mixerRequested();
bool synthRequested();

// A file's canonical path, size and modification time, one a line: empty when it is not
// a file.
QByteArray fileIdentity(const QString &path);

// The FluidSynth library file that synth() would open, found the way the dynamic loader
// finds it (LD_LIBRARY_PATH, the loader's cache, the default folders) but without loading
// it: its canonical path, size and modification time, one a line. A render is only as good
// as the library that made it, so this names the library in the key of a stored render;
// it changes with any new build of the library, and a process that has not loaded it yet
// can still tell. Empty when no file is found. Worked out once per process.
QByteArray synthLibraryIdentity();
// The same for the FluidSynth this process has loaded; empty while none is loaded.
QByteArray loadedSynthIdentity();

// The file names tried for each library, first found wins. Tests point them at names
// that do not exist before the first request; a later change has no effect.
void setMixerNames(const QStringList &names);
void setSynthNames(const QStringList &names);

} // namespace AudioLibraries
