// The announcement data reader over any bytes: one pass, a result for every input, and
// never more entries than the text has lines.

#include "FuzzSupport.h"
#include "sound/TapeFile.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(bytes);
    // The lines counted are those of the text read: after the UTF-8 mark the reader takes
    // off, and none of UTF-16, whose line ends are not the file's.
    if (content.error == mdlM_Tape::TapeReadError::Utf16) {
        check(content.lineCount == 0, "UTF-16 has no lines");
    } else {
        QByteArrayView text = bytes;
        if (content.utf8 && text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3);
        check(content.lineCount == mdlM_Tape::countTapeLines(text), "the line count is the count");
    }
    check(content.lineCount >= 0 && content.lineCount <= qint32(size), "at most a line a byte");
    check(qint64(content.entries.size()) <= qint64(content.lineCount),
          "no more entries than lines");
    if (content.error == mdlM_Tape::TapeReadError::None)
        check(content.failedRecord == 0, "a whole read names no failed record");
    return 0;
}
