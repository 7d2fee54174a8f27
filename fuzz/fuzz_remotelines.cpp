// The remote protocol's line assembly over any bytes cut into any fragments: the lines
// handed on are exactly the LF-ended lines of the whole stream (a CR before the LF dropped),
// those over the limit refused as too long whatever the cut, and every line parses to a
// request or a one-line refusal.

#include "FuzzSupport.h"
#include "remote/RemoteProtocol.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the fragment sizes; the rest is the stream.
    unsigned seed = data[0];
    const QByteArray stream = FuzzSupport::bytesOf(data + 1, size - 1);

    RemoteProtocol::LineSplitter splitter;
    QList<RemoteProtocol::LineSplitter::Line> got;
    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = qsizetype(1 + (seed >> 16) % 300);
        got += splitter.feed(stream.mid(at, piece));
        at += piece;
    }

    QList<QByteArray> expected = stream.split('\n');
    expected.removeLast(); // not ended by a LF: still pending
    FuzzSupport::check(got.size() == expected.size(), "one line per LF");
    for (qsizetype i = 0; i < got.size(); ++i) {
        QByteArray want = expected.at(i);
        if (want.endsWith('\r'))
            want.chop(1);
        const bool tooLong = want.size() > RemoteProtocol::MaxLineBytes;
        FuzzSupport::check(got.at(i).tooLong == tooLong, "too long exactly over the limit");
        if (tooLong)
            continue;
        FuzzSupport::check(got.at(i).text == want, "the line's bytes as sent");
        const auto parsed = RemoteProtocol::parse(want);
        if (const auto *refusal = std::get_if<RemoteProtocol::Refusal>(&parsed)) {
            const QByteArray line = RemoteProtocol::errorLine(refusal->reason);
            FuzzSupport::check(!line.contains('\n') && !line.contains('\r'),
                               "a refusal is one line");
        }
    }
    return 0;
}
