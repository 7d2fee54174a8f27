// A MIDI file's bytes through the renderer (FluidSynth with the system's GM soundfont,
// when there is one): any render ends, and within the longest sound rendered.

#include "FuzzSupport.h"
#include "sound/MidiRenderer.h"
#include "sound/SoundOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A low rate keeps each render cheap; the parsing is the same at any rate.
    constexpr int Rate = 8000;
    static MidiRenderer *renderer = [] {
        auto *r = new MidiRenderer(Rate);
        r->setSoundFontPath(SoundOutput::defaultSoundFontPath());
        return r;
    }();
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const QByteArray pcm = renderer->renderBytes(bytes);
    FuzzSupport::check(pcm.isEmpty() || MidiRenderer::looksLikeMidi(bytes),
                       "only MIDI files render");
    FuzzSupport::check(pcm.size() <= qsizetype(Rate) * MidiRenderer::MaxSeconds * 4 + 65536,
                       "a render ends at the longest sound");
    return 0;
}
