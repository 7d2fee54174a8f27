/*
 * Opens SDL2_mixer and FluidSynth while the program runs and gathers their functions into tables,
 * so that the program starts without them and merely stays silent. mixer() and synth() load at
 * their first call and keep the outcome, a null for failure included; the name lists therefore
 * have to be set before that. A second path works out which file the synthesizer would come from
 * without opening it, imitating the loader's search. Its identity string can be compared with that
 * of the library really loaded.
 */
#include "sound/AudioLibraries.h"

#include "base/RuntimeLibrary.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace AudioLibraries {

namespace {

using RuntimeLibrary::openFirst;
using RuntimeLibrary::Resolver;

// The mutex guards all four lists. Their order is the order of preference: synthLibraryIdentity
// settles for the first name it finds, so it has to agree with the order used for loading.
struct Names
{
    std::mutex mutex;
    QStringList mixer{QStringLiteral("libSDL2_mixer-2.0.so.0")};
    QStringList sdl{QStringLiteral("libSDL2-2.0.so.0")};
    QStringList alsa{QStringLiteral("libasound.so.2")};
    QStringList synth{QStringLiteral("libfluidsynth.so.3"), QStringLiteral("libfluidsynth.so.2")};
};

// Created at first use, so that it is ready even for a caller that runs during static
// initialisation.
Names &names()
{
    static Names n;
    return n;
}

// These flags say that a load was asked for, not that it succeeded.
std::atomic<bool> mixerAsked{false};
std::atomic<bool> synthAsked{false};
// Kept apart from the static in synth() so that loadedSynthIdentity can look at the result without
// starting a load.
std::atomic<const Synth *> synthLoaded{nullptr};

void reportMissing(const char *what, const QByteArray &why)
{
    qWarning("mirasel: %s is silent: %s", what, why.constData());
}

const Mixer *loadMixer()
{
    QStringList mixerNames, sdlNames, alsaNames;
    {
        // The lists are copied so that the lock is not held while libraries are opened.
        std::lock_guard lock(names().mutex);
        mixerNames = names().mixer;
        sdlNames = names().sdl;
        alsaNames = names().alsa;
    }
    QByteArray why;
    void *mix = openFirst(mixerNames, why);
    // SDL2_mixer brought SDL2 in; its own handle finds SDL's entry points.
    void *sdl = mix ? openFirst(sdlNames, why) : nullptr;
    // The reason text was filled by whichever opening failed; SDL is not tried when the mixer
    // itself is absent.
    if (!mix || !sdl) {
        reportMissing("sound", why);
        return nullptr;
    }
    // Static, so the returned pointer stays valid until the program ends, and zeroed, so an entry
    // that is not resolved stays null.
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
    // The table is handed out whole or not at all, which spares callers a null check on each
    // function. A gap in SDL is reported ahead of one in the mixer.
    const QByteArray missing = !fromSdl.missing().isEmpty() ? fromSdl.missing() : fromMix.missing();
    if (!missing.isEmpty()) {
        reportMissing("sound", "no " + missing + " in the installed SDL2_mixer");
        return nullptr;
    }
    // ALSA is only there to be kept quiet; without it SDL plays through something else.
    QByteArray ignored;
    // A failure here is ignored and leaves SetAlsaErrorHandler null, so that one entry needs a
    // check before it is called.
    if (void *alsa = openFirst(alsaNames, ignored)) {
        Resolver fromAlsa(alsa);
        fromAlsa(m.SetAlsaErrorHandler, "snd_lib_error_set_handler");
    }
    return &m;
}

// Follows loadMixer: names copied under the lock, then one library and one table. A single absent
// function makes the result null, and the handle stays open because the table points into the
// library.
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

// The C library this process runs on, as a canonical path.
QString loadedLibc()
{
    QString found;
    // The walk over the loaded objects ends when the callback returns 1. A path such as
    // /lib/x86_64-linux-gnu/libc.so.6 matches on the seven characters after its last slash; names
    // without a slash, like the main program's empty one, are passed over. The result stays empty
    // if nothing matches.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            const char *name = info->dlpi_name;
            const char *base = name ? std::strrchr(name, '/') : nullptr;
            if (!base || std::strncmp(base + 1, "libc.so", 7) != 0)
                return 0;
            *static_cast<QString *>(out) = QFileInfo(QFile::decodeName(name)).canonicalFilePath();
            return 1;
        },
        &found);
    return found;
}

// The file the loader's cache (/etc/ld.so.cache, glibc's format 1.1) lists for the name,
// among the entries of the kind this process's C library is listed with (its machine and
// word size). Empty when the cache is missing, of another format, or has no such entry.
QString fromLoaderCache(const QString &name, const QString &libc)
{
    QFile file(QStringLiteral("/etc/ld.so.cache"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The limit of 64 MiB bounds the memory used, whatever the file's size.
    const QByteArray cache = file.read(64 * 1024 * 1024);
    static constexpr char Magic[] = "glibc-ld.so.cache1.1";
    constexpr qsizetype HeaderBytes = 48;
    // Flags stand at byte 0 of an entry, the name's offset at 4, the path's offset at 8 and the
    // 64-bit hwcap at 16.
    constexpr qsizetype EntryBytes = 24; // flags, key, value, (unused), hwcap
    if (cache.size() < HeaderBytes || !cache.startsWith(Magic))
        return {};
    // Copied bytewise because the buffer promises no alignment; an offset beyond the end reads as
    // 0.
    const auto word = [&cache](qsizetype at) {
        quint32 v = 0;
        if (at >= 0 && at + qsizetype(sizeof v) <= cache.size())
            std::memcpy(&v, cache.constData() + at, sizeof v);
        return v;
    };
    // Offsets count from the start of the file. The length is limited to what remains of the
    // buffer, in case the last string has no terminator.
    const auto text = [&cache](quint32 at) {
        if (at >= quint32(cache.size()))
            return QByteArray();
        const char *s = cache.constData() + at;
        return QByteArray(s, qsizetype(qstrnlen(s, uint(cache.size() - qsizetype(at)))));
    };
    // The count follows the 20 characters of the magic. It is checked against the file's size
    // before any loop trusts it: 2448 bytes hold (2448 - 48) / 24 = 100 entries, so a count of 101
    // rejects the cache.
    const quint32 count = word(20);
    if (count > quint32((cache.size() - HeaderBytes) / EntryBytes))
        return {};
    const auto entryAt = [](quint32 i) { return HeaderBytes + qsizetype(i) * EntryBytes; };
    const auto hwcap = [&](quint32 i) {
        quint64 v = 0;
        if (entryAt(i) + 16 + qsizetype(sizeof v) <= cache.size())
            std::memcpy(&v, cache.constData() + entryAt(i) + 16, sizeof v);
        return v;
    };
    bool kindKnown = false;
    quint32 kind = 0;
    for (quint32 i = 0; i < count && !libc.isEmpty(); ++i) {
        // Both paths are compared in canonical form, since the cache may list the C library
        // through a symbolic link.
        if (text(word(entryAt(i) + 4)).startsWith("libc.so.") &&
            QFileInfo(QFile::decodeName(text(word(entryAt(i) + 8)))).canonicalFilePath() == libc) {
            kind = word(entryAt(i));
            kindKnown = true;
            break;
        }
    }
    // If the C library was not found in the cache, kindKnown is still false and an entry of any
    // kind may match.
    const QByteArray key = QFile::encodeName(name);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = entryAt(i);
        // Entries with hwcap bits are variants for particular processors; only the general ones
        // are considered.
        if (hwcap(i) != 0 || (kindKnown && word(at) != kind) || text(word(at + 4)) != key)
            continue;
        const QString path = QFile::decodeName(text(word(at + 8)));
        // The cache can be older than the disk, so an entry whose file has gone is skipped and the
        // search goes on.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// Where dlopen would find a library of that name, without opening it.
QString locateLibrary(const QString &name)
{
    // A name with a slash is a path to dlopen, which then searches no folders.
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).isFile() ? name : QString();
    const auto inFolder = [&name](const QString &folder) {
        const QString path = folder + QLatin1Char('/') + name;
        return !folder.isEmpty() && QFileInfo(path).isFile() ? path : QString();
    };
    // The order follows the loader's: the environment's folders, then the cache, then the default
    // folders. Changing it could name another file than the one dlopen opens.
    const QString searchPath = qEnvironmentVariable("LD_LIBRARY_PATH");
    for (const QString &folder :
         searchPath.split(QRegularExpression(QStringLiteral("[:;]")), Qt::SkipEmptyParts))
        if (const QString path = inFolder(folder); !path.isEmpty())
            return path;
    const QString libc = loadedLibc();
    if (const QString path = fromLoaderCache(name, libc); !path.isEmpty())
        return path;
    // The loader's own folders, the C library's (a multiarch one) first.
    QStringList folders;
    if (!libc.isEmpty()) {
        const QString libcFolder = QFileInfo(libc).absolutePath();
        // A C library in /lib/x86_64-linux-gnu adds that folder and /usr/lib/x86_64-linux-gnu.
        folders << libcFolder << QStringLiteral("/usr") + libcFolder;
    }
    folders << QStringLiteral("/lib") << QStringLiteral("/usr/lib") << QStringLiteral("/lib64")
            << QStringLiteral("/usr/lib64");
    for (const QString &folder : std::as_const(folders))
        if (const QString path = inFolder(folder); !path.isEmpty())
            return path;
    return {};
}

} // namespace

// Joins canonical path, size and modification time in milliseconds, one per line. Replacing a
// library under the same path thus normally changes the identity, while two links to one file
// share it. Empty means that there is no such file.
QByteArray fileIdentity(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return QFile::encodeName(info.canonicalFilePath()) + '\n' + QByteArray::number(info.size()) +
           '\n' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// The static's initialiser runs once, and other threads calling meanwhile wait for it. A failure
// is kept too: later calls return null without another attempt or another warning.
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
        const Synth *s = loadSynth();
        // Published after loadSynth has returned, so a reader on another thread sees either null
        // or a complete table.
        synthLoaded = s;
        return s;
    }();
    return loaded;
}

// Worked out at the first call and kept, so later changes to the names or the disk do not show.
// The result is empty when none of the names is found.
QByteArray synthLibraryIdentity()
{
    static const QByteArray identity = [] {
        QStringList synthNames;
        {
            std::lock_guard lock(names().mutex);
            synthNames = names().synth;
        }
        for (const QString &name : synthNames)
            if (const QString path = locateLibrary(name); !path.isEmpty())
                return fileIdentity(path);
        return QByteArray();
    }();
    return identity;
}

// Asks the loader which file holds one of the resolved functions. Before a successful load the
// answer is empty, and asking does not cause one.
QByteArray loadedSynthIdentity()
{
    const Synth *s = synthLoaded.load();
    Dl_info info{};
    if (!s || !dladdr(reinterpret_cast<void *>(s->new_settings), &info) || !info.dli_fname)
        return {};
    return fileIdentity(QFile::decodeName(info.dli_fname));
}

bool mixerRequested()
{
    return mixerAsked;
}

bool synthRequested()
{
    return synthAsked;
}

// Has an effect only before the first call of mixer(), which copies the list once.
void setMixerNames(const QStringList &list)
{
    std::lock_guard lock(names().mutex);
    names().mixer = list;
}

// Has to come before the first call of synth() and of synthLibraryIdentity(), as each reads the
// list once; a change between the two would make them speak of different libraries.
void setSynthNames(const QStringList &list)
{
    std::lock_guard lock(names().mutex);
    names().synth = list;
}

} // namespace AudioLibraries
