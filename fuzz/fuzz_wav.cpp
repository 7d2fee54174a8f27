// A wave file as a sound setting names it: the header check, then the mixer's own loader
// through the sound output (SDL's dummy driver), from a real file.

#include "FuzzSupport.h"
#include "sound/SoundFileCheck.h"
#include "sound/SoundOutput.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QFile::decodeName(FuzzSupport::startApplication(false)) + QStringLiteral("/fuzz.wav");
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const bool fits = SoundFileCheck::waveFits(bytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    SoundOutput &out = SoundOutput::instance();
    const bool opened = out.open(path, SoundDevice::WaveAudio, QStringLiteral("FUZZS1"));
    FuzzSupport::check(!opened || fits, "only a file whose header fits is opened");
    out.close(QStringLiteral("FUZZS1"));
    return 0;
}
