#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// The announcement data file <route>tp.csv: Shift-JIS text, lines ended by CR LF (a bare
// LF is taken as well), one entry of three comma-separated fields per line:
//   strTapeText  the words to speak; may be in double quotes (removed), which lets it hold
//                commas; the closing quote ends it, whatever follows up to the next comma
//   nStep        16-bit integer; 1 = arriving at this entry also steps the fare data
//   nSnd         16-bit integer; 1..3 choose a pre-announcement sound when chosen by flag
// A file that is valid UTF-8 with a byte-order mark, or valid UTF-8 holding a character of
// three bytes (every kana and kanji is one), is read as UTF-8: editors save it so, and read
// as Shift-JIS it would be spoken as garbage. Shift-JIS text can be valid UTF-8 by chance
// (half-width ﾏｴ is CF B4, a Greek letter in UTF-8), but never with three-byte characters
// only. Text that cannot be what it claims is an error at its line, never spoken as
// garbage: bytes that are no Shift-JIS character, a UTF-8 line among Shift-JIS ones, a
// byte-order mark before text that is not UTF-8, UTF-16.
// Fields are read as a stream, the way the program always has: a record that runs short
// of fields at a line end takes the rest from the next line. Empty lines at the very end
// of the file are not lines. Blanks around an unquoted field are dropped; an empty number
// field reads as 0.
namespace mdlM_Tape {

struct TapeRec
{
    QString strTapeText;
    qint16 nStep = 0;
    qint16 nSnd = 0;
};

enum class TapeReadError {
    None,
    // No bytes before the first line end (or none at all): a file with no lines.
    NoLines,
    // A number field outside -32768..32767.
    Overflow,
    // A number field that is not a whole decimal number.
    NotANumber,
    // A quote that is never closed.
    OpenQuote,
    // A record whose fields run past the end of the file.
    PastEnd,
    // More records than the file has lines.
    TooManyEntries,
    // Bytes that are no character of Shift-JIS (they would be spoken as a replacement).
    BadText,
    // A line in UTF-8 in a file whose other lines are Shift-JIS.
    MixedEncoding,
    // A UTF-8 byte-order mark before bytes that are not UTF-8.
    BomNotUtf8,
    // UTF-16 (a byte-order mark of it, or NUL bytes), which the program never read.
    Utf16,
};

// One fault of a file, at the line where it stands.
struct TapeFault
{
    qint32 line = 0;
    TapeReadError error = TapeReadError::None;
    // The entry began with an empty line (a line is an entry, always).
    bool emptyLine = false;
    // The entry's line ended before its step or sound number (the fields ran on into the
    // next line, where the fault showed).
    bool shortLine = false;
};

struct TapeFileContent
{
    // The number of lines, which sizes the table.
    qint32 lineCount = 0;
    // The records read whole, in file order; on an error, those before it.
    std::vector<TapeRec> entries;
    TapeReadError error = TapeReadError::None;
    // The 1-based record that could not be read (the position the load reached), and the
    // 1-based line where reading it failed.
    qint32 failedRecord = 0;
    qint32 failedLine = 0;
    // The record that failed began with an empty line (a line is an entry, always).
    bool emptyLine = false;
    // Read as UTF-8 rather than Shift-JIS.
    bool utf8 = false;
    // Every fault of the file in line order, the first MaxFaults of them (the first one is
    // the one above), and how many there are in all.
    static constexpr int MaxFaults = 20;
    std::vector<TapeFault> faults;
    int faultCount = 0;
};

// Why a file could not be read, for a person: in English for the log, in Japanese for the
// control panel. Empty when it was read whole.
QString tapeErrorReason(const TapeFileContent &content);
QString tapeErrorReasonJa(const TapeFileContent &content);
QString tapeFaultReason(const TapeFault &fault);
QString tapeFaultReasonJa(const TapeFault &fault);

// Whether the bytes are read as UTF-8 (see above), and the text of such bytes.
bool isUtf8TapeText(QByteArrayView bytes);
QString tapeText(QByteArrayView bytes);

// The file of a route: strDir, with a separator added when it is not empty and ends in
// none, then the route number without leading zeros ("012" reads 12tp.csv), "tp.csv".
QString TapeFilePath(const QString &strDir, const QString &strRoute);
// The route's English entries beside it ("12tp-en.csv"): one after each entry of the tape,
// in the same format, in UTF-8.
QString EnglishTapeFilePath(const QString &strDir, const QString &strRoute);

// Counts the lines the table is sized by, without reading any field.
qint32 countTapeLines(QByteArrayView bytes);

// Reads the whole file image; every byte sequence gives a result, never more work than
// one pass over the bytes.
TapeFileContent parseTapeFile(QByteArrayView bytes);

} // namespace mdlM_Tape
