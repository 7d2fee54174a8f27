#include "fare/RouteLoader.h"

#include "fare/Hy3Reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DataIo {

QString loadMessage(LoadStatus status)
{
    switch (status) {
    case LoadStatus::Ok:
        return QString();
    case LoadStatus::FileNotFound:
        return QStringLiteral("指定した系統のデータがありません...");
    case LoadStatus::ZeroCount:
        return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    case LoadStatus::SectionTooHigh:
        return QStringLiteral("指定した区間はデータの数よりも多いです...\n"
                              "  解決法：正しい区間を入力して下さい.");
    case LoadStatus::PathNotFound:
        return QStringLiteral("パスが見つかりません。");
    case LoadStatus::AccessError:
        return QStringLiteral("パス/ファイル アクセス エラーです。");
    case LoadStatus::Overflow:
        return QStringLiteral("オーバーフローしました。");
    case LoadStatus::TooManyRows:
        return QStringLiteral("インデックスが有効範囲にありません。");
    case LoadStatus::Truncated:
        return QStringLiteral("ファイルにこれ以上データがありません。");
    }
    return QString();
}

namespace {

// The numeric value of a run of digits, read the way the entry gives it: leading blanks
// skipped, reading stops at the first character that is not a digit.
qint64 leadingNumber(const QString &text, qint64 cap)
{
    qint64 v = 0;
    const QString t = text.trimmed();
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = std::min<qint64>(v * 10 + (c.unicode() - '0'), cap);
    }
    return v;
}

LoadResult refuse(LoadStatus status)
{
    return LoadResult{status, loadMessage(status)};
}

} // namespace

qint16 sectionFromText(const QString &text)
{
    const qint64 v = leadingNumber(text, 100000);
    if (v == 0)
        return 1;
    if (v >= MaxRows)
        return MaxRows - 1;
    return static_cast<qint16>(v);
}

QString routeBaseName(const QString &strKeito)
{
    return QString::number(leadingNumber(strKeito, Q_INT64_C(999999999999)));
}

LoadResult LoadFareFile(FareTable &table, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString dir = info.absolutePath();
        return refuse(QFileInfo(dir).isDir() ? LoadStatus::FileNotFound : LoadStatus::PathNotFound);
    }
    if (!info.isFile())
        return refuse(LoadStatus::AccessError);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(LoadStatus::AccessError);
    // Nothing past what 301 records could ever fill is of use, however large the file.
    const QByteArray bytes = file.read(Hy3MaxUsefulSize);
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed)
        return refuse(LoadStatus::AccessError);

    qint16 count = 0;
    if (!readHy3Count(bytes, count))
        return refuse(LoadStatus::Truncated);
    table.nDataCount = count;
    if (count == 0)
        return refuse(LoadStatus::ZeroCount);
    // The section must lie below the count; the count less one does not exist in 16 bits
    // for the lowest count.
    if (count == std::numeric_limits<qint16>::min())
        return refuse(LoadStatus::Overflow);
    if (count - 1 < table.nKukan)
        return refuse(LoadStatus::SectionTooHigh);

    const Hy3Data data = readHy3(bytes);
    switch (data.status) {
    case Hy3Status::Ok:
        break;
    case Hy3Status::NoCount:
    case Hy3Status::Truncated:
        return refuse(LoadStatus::Truncated);
    case Hy3Status::TooManyRows:
        return refuse(LoadStatus::TooManyRows);
    }
    table.replaceRows(data.rows);
    table.nDataPos = static_cast<qint16>(table.nKukan - 1);
    return LoadResult{};
}

} // namespace DataIo
