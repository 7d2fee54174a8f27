// A wave file as a sound setting names it. Under libFuzzer only the header check runs, in
// memory, so that the run makes thousands of inputs a second; replayed as a test, each input
// also goes from a real file through the mixer's own loader (SDL's dummy driver), which
// must open none whose header the check refused.

#include "FuzzSupport.h"
#include "sound/SoundFileCheck.h"

#ifdef MIRASEL_FUZZ_REPLAY
#include "sound/SoundOutput.h"

#include <QFile>
#endif

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
#ifdef MIRASEL_FUZZ_REPLAY
    FuzzSupport::startApplication(false);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const bool fits = SoundFileCheck::waveFits(bytes);
    // The check reads the bytes only: the same answer for a copy, and none for a file cut
    // before its first chunk.
    FuzzSupport::check(SoundFileCheck::waveFits(QByteArray(bytes)) == fits, "the same answer");
    FuzzSupport::check(!SoundFileCheck::waveFits(
                           QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 19))),
                       "no wave file without room for a chunk");
#ifdef MIRASEL_FUZZ_REPLAY
    static const QString path =
        QFile::decodeName(FuzzSupport::startApplication(false)) + QStringLiteral("/fuzz.wav");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    SoundOutput &out = SoundOutput::instance();
    const bool opened = out.open(path, SoundDevice::WaveAudio, QStringLiteral("FUZZS1"));
    FuzzSupport::check(!opened || fits, "only a file whose header fits is opened");
    out.close(QStringLiteral("FUZZS1"));
#endif
    return 0;
}
