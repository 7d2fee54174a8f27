// The announcement data reader over any bytes: one pass, a result for every input, and
// never more entries than the file has lines.

#include "FuzzSupport.h"
#include "sound/TapeFile.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(bytes);
    check(content.lineCount == mdlM_Tape::countTapeLines(bytes), "the line count is the count");
    check(content.lineCount >= 0 && content.lineCount <= qint32(size), "at most a line a byte");
    check(qint64(content.entries.size()) <= qint64(content.lineCount),
          "no more entries than lines");
    if (content.error == mdlM_Tape::TapeReadError::None)
        check(content.failedRecord == 0, "a whole read names no failed record");
    return 0;
}
