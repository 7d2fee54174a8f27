#include "sound/AudioLibraries.h"

#include "base/RuntimeLibrary.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace AudioLibraries {

namespace {

using RuntimeLibrary::openFirst;
using RuntimeLibrary::Resolver;

struct Names
{
    std::mutex mutex;
    QStringList mixer{QStringLiteral("libSDL2_mixer-2.0.so.0")};
    QStringList sdl{QStringLiteral("libSDL2-2.0.so.0")};
    QStringList alsa{QStringLiteral("libasound.so.2")};
    QStringList synth{QStringLiteral("libfluidsynth.so.3"), QStringLiteral("libfluidsynth.so.2")};
};

Names &names()
{
    static Names n;
    return n;
}

std::atomic<bool> mixerAsked{false};
std::atomic<bool> synthAsked{false};

void reportMissing(const char *what, const QByteArray &why)
{
    qWarning("mirasel: %s is silent: %s", what, why.constData());
}

const Mixer *loadMixer()
{
    QStringList mixerNames, sdlNames, alsaNames;
    {
        std::lock_guard lock(names().mutex);
        mixerNames = names().mixer;
        sdlNames = names().sdl;
        alsaNames = names().alsa;
    }
    QByteArray why;
    void *mix = openFirst(mixerNames, why);
    // SDL2_mixer brought SDL2 in; its own handle finds SDL's entry points.
    void *sdl = mix ? openFirst(sdlNames, why) : nullptr;
    if (!mix || !sdl) {
        reportMissing("sound", why);
        return nullptr;
    }
    static Mixer m{};
    Resolver fromSdl(sdl);
    fromSdl(m.SetHint, "SDL_SetHint");
    fromSdl(m.LogSetOutputFunction, "SDL_LogSetOutputFunction");
    fromSdl(m.InitSubSystem, "SDL_InitSubSystem");
    fromSdl(m.QuitSubSystem, "SDL_QuitSubSystem");
    fromSdl(m.RWFromConstMem, "SDL_RWFromConstMem");
    fromSdl(m.GetError, "SDL_GetError");
    Resolver fromMix(mix);
    fromMix(m.OpenAudioDevice, "Mix_OpenAudioDevice");
    fromMix(m.QuerySpec, "Mix_QuerySpec");
    fromMix(m.CloseAudio, "Mix_CloseAudio");
    fromMix(m.AllocateChannels, "Mix_AllocateChannels");
    fromMix(m.ReserveChannels, "Mix_ReserveChannels");
    fromMix(m.ChannelFinished, "Mix_ChannelFinished");
    fromMix(m.SetPostMix, "Mix_SetPostMix");
    fromMix(m.HaltChannel, "Mix_HaltChannel");
    fromMix(m.FreeChunk, "Mix_FreeChunk");
    fromMix(m.LoadWAV_RW, "Mix_LoadWAV_RW");
    fromMix(m.QuickLoad_RAW, "Mix_QuickLoad_RAW");
    fromMix(m.PlayChannel, "Mix_PlayChannel");
    fromMix(m.Playing, "Mix_Playing");
    const QByteArray missing = !fromSdl.missing().isEmpty() ? fromSdl.missing() : fromMix.missing();
    if (!missing.isEmpty()) {
        reportMissing("sound", "no " + missing + " in the installed SDL2_mixer");
        return nullptr;
    }
    // ALSA is only there to be kept quiet; without it SDL plays through something else.
    QByteArray ignored;
    if (void *alsa = openFirst(alsaNames, ignored)) {
        Resolver fromAlsa(alsa);
        fromAlsa(m.SetAlsaErrorHandler, "snd_lib_error_set_handler");
    }
    return &m;
}

const Synth *loadSynth()
{
    QStringList synthNames;
    {
        std::lock_guard lock(names().mutex);
        synthNames = names().synth;
    }
    QByteArray why;
    void *lib = openFirst(synthNames, why);
    if (!lib) {
        reportMissing("MIDI", why);
        return nullptr;
    }
    static Synth s{};
    Resolver from(lib);
    from(s.set_log_function, "fluid_set_log_function");
    from(s.new_settings, "new_fluid_settings");
    from(s.delete_settings, "delete_fluid_settings");
    from(s.settings_setnum, "fluid_settings_setnum");
    from(s.settings_setint, "fluid_settings_setint");
    from(s.settings_setstr, "fluid_settings_setstr");
    from(s.new_synth, "new_fluid_synth");
    from(s.delete_synth, "delete_fluid_synth");
    from(s.synth_sfload, "fluid_synth_sfload");
    from(s.synth_write_s16, "fluid_synth_write_s16");
    from(s.synth_all_sounds_off, "fluid_synth_all_sounds_off");
    from(s.synth_system_reset, "fluid_synth_system_reset");
    from(s.new_player, "new_fluid_player");
    from(s.delete_player, "delete_fluid_player");
    from(s.player_add_mem, "fluid_player_add_mem");
    from(s.player_play, "fluid_player_play");
    from(s.player_stop, "fluid_player_stop");
    from(s.player_get_status, "fluid_player_get_status");
    if (!from.missing().isEmpty()) {
        reportMissing("MIDI", "no " + from.missing() + " in the installed FluidSynth");
        return nullptr;
    }
    return &s;
}

} // namespace

const Mixer *mixer()
{
    static const Mixer *loaded = [] {
        mixerAsked = true;
        return loadMixer();
    }();
    return loaded;
}

const Synth *synth()
{
    static const Synth *loaded = [] {
        synthAsked = true;
        return loadSynth();
    }();
    return loaded;
}

bool mixerRequested()
{
    return mixerAsked;
}

bool synthRequested()
{
    return synthAsked;
}

void setMixerNames(const QStringList &list)
{
    std::lock_guard lock(names().mutex);
    names().mixer = list;
}

void setSynthNames(const QStringList &list)
{
    std::lock_guard lock(names().mutex);
    names().synth = list;
}

} // namespace AudioLibraries
