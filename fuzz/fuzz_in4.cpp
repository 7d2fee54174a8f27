// The settings file decoder over any bytes: what it reads must write back to a file that
// reads the same again.

#include "FuzzSupport.h"
#include "settings/SettingsCodec.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const mdlIniIoEx::DecodeResult decoded = mdlIniIoEx::decodeSettings(bytes);
    if (decoded.error) {
        check(decoded.error.Number == ErrNo::InputPastEndOfFile,
              "a decode fails only on a short file");
        return 0;
    }
    check(bytes.size() >= mdlIniIoEx::EmptySettingsFileSize, "a whole file is 284 bytes or more");
    const QByteArray written = mdlIniIoEx::encodeSettings(decoded.file);
    check(written.size() <= bytes.size(), "rewriting never grows a file beyond what was read");
    const mdlIniIoEx::DecodeResult again = mdlIniIoEx::decodeSettings(written);
    check(!again.error, "a written file reads");
    check(mdlIniIoEx::encodeSettings(again.file) == written, "writing is stable");
    return 0;
}
