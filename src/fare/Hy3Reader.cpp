/*
 * Decodes a fare file image in one forward pass, with p marking the next unread byte and end the
 * limit it is checked against. readHy3 takes the count from readHy3Count, sizes the rows by it and
 * fills them in place. When the bytes run out, the whole records before that point are kept and
 * the status tells of the failure.
 */
#include "fare/Hy3Reader.h"

#include "base/ApiLib.h"

namespace DataIo {

namespace {

inline qint16 le16(const char *p)
{
    // Plain char may be signed, and a low byte of 0x80 or more would then set all the high bits in
    // the OR. The final cast restores the sign of the whole value: FF FF reads as -1.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<qint16>(static_cast<quint16>(u[0] | (u[1] << 8)));
}

inline bool isAscii(QByteArrayView b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool readHy3Count(QByteArrayView bytes, qint16 &count)
{
    if (bytes.isEmpty()) {
        count = 0;
        return true;
    }
    if (bytes.size() < 2)
        return false;
    count = le16(bytes.data());
    return true;
}

Hy3Data readHy3(QByteArrayView bytes)
{
    Hy3Data out;
    if (!readHy3Count(bytes, out.count)) {
        out.status = Hy3Status::NoCount;
        return out;
    }
    // Negative counts must leave here too, as the resize below would take them for huge sizes.
    if (out.count <= 0)
        return out;
    if (out.count > MaxRows) {
        out.status = Hy3Status::TooManyRows;
        return out;
    }
    out.rows.resize(std::size_t(out.count));
    const char *p = bytes.data() + 2;
    const char *const end = bytes.data() + bytes.size();
    for (int e = 0; e < out.count; ++e) {
        // The two length bytes must be there before they can be read; only then can the size of
        // the whole record be checked.
        if (end - p < 2) {
            out.status = Hy3Status::Truncated;
            out.failedRecord = e + 1;
            out.rows.resize(std::size_t(e));
            return out;
        }
        // Taken as unsigned, since a length of 0x8000 or more would otherwise be negative and move
        // p backwards.
        const qsizetype nameLength = static_cast<quint16>(le16(p));
        // The size includes the length field, so p still stands at the record's start here. A
        // record with an empty name needs 304 bytes.
        if (end - p < hy3RecordSize(nameLength)) {
            out.status = Hy3Status::Truncated;
            out.failedRecord = e + 1;
            // Drops the rows that were sized but never filled: a failure in the third record (e =
            // 2) keeps two rows and reports record 3.
            out.rows.resize(std::size_t(e));
            return out;
        }
        p += 2;
        FareRow &row = out.rows[std::size_t(e)];
        const QByteArrayView name(p, nameLength);
        // Most names are Shift-JIS kanji, but plain ASCII needs no converter.
        row.strChimei =
            isAscii(name) ? QString::fromLatin1(name) : ApiLib::fromSjis(name.toByteArray());
        p += nameLength;
        row.nSeiriNum = le16(p);
        p += 2;
        for (int k = 0; k < ColumnCount; ++k, p += 2)
            row.cols[std::size_t(k)] = le16(p);
    }
    return out;
}

} // namespace DataIo
