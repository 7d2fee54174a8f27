// The small files beside the settings file (board and voice) over any bytes: read through the
// real loaders from a file, and the reader itself, whose values written back must read the
// same. Nothing may crash, recurse without bound or take long.

#include "FuzzSupport.h"
#include "base/SmallIni.h"
#include "settings/BoardSettings.h"
#include "sound/VoiceParams.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    // The loaders' one line per damaged file would flood the run.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QFile::decodeName(FuzzSupport::startApplication(false)) + QStringLiteral("/fuzz.ini");
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    const VoiceParams voice = VoiceParams::load(path);
    FuzzSupport::check(voice == voice.clamped(), "voice values within their ranges");
    const BoardSettings board = BoardSettings::load(path);
    FuzzSupport::check(board.zoom >= 1 && board.zoom <= 4, "zoom within 1..4");
    FuzzSupport::check(board.recordFps == 30 || board.recordFps == 60, "fps 30 or 60");

    // Every value read, written back under a plain key, reads back the same.
    const SmallIni in = SmallIni::parse(bytes, QStringLiteral("fuzz.ini"));
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9]+/[A-Za-z0-9]+$"));
    SmallIni out;
    QStringList written;
    for (const QString &key : in.keys()) {
        if (plainKey.match(key).hasMatch() && !key.startsWith(u"General/")) {
            out.set(key, in.text(key));
            written << key;
        }
    }
    const SmallIni again = SmallIni::parse(out.serialized(), QStringLiteral("again.ini"));
    for (const QString &key : written)
        FuzzSupport::check(again.text(key, QStringLiteral("\x01missing")) == in.text(key),
                           "a value written reads back the same");
    return 0;
}
