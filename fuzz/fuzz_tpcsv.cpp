// The announcement data reader over any bytes: one pass, a result for every input, and
// never more entries than the file has lines.

#include "FuzzSupport.h"
#include "sound/TapeFile.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(bytes);
    // The lines counted are those of the text read: after a UTF-8 mark that the text is
    // read with; none of a UTF-16 file, whose line ends are not the file's.
    QByteArrayView text = bytes;
    if (content.utf8 && text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const qint32 lines =
        content.error == mdlM_Tape::TapeReadError::Utf16 ? 0 : mdlM_Tape::countTapeLines(text);
    check(content.lineCount == lines, "the line count is the count");
    check(content.lineCount >= 0 && content.lineCount <= qint32(size), "at most a line a byte");
    check(qint64(content.entries.size()) <= qint64(content.lineCount),
          "no more entries than lines");
    if (content.error == mdlM_Tape::TapeReadError::None)
        check(content.failedRecord == 0, "a whole read names no failed record");
    return 0;
}
