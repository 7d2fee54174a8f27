#include "ticket/Zelk4Res.h"

#include "app/ApiLib.h"

#include <QFile>
#include <QSysInfo>

namespace Zelk4Res {

QString GetOsInfo()
{
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (osRelease.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!osRelease.atEnd()) {
            const QString line = QString::fromUtf8(osRelease.readLine()).trimmed();
            if (line.startsWith(QLatin1String("PRETTY_NAME="))) {
                QString name = line.mid(12);
                if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) &&
                    name.endsWith(QLatin1Char('"')))
                    name = name.mid(1, name.size() - 2);
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return QSysInfo::prettyProductName();
}

qint32 LenB_ASCII(const QString &text)
{
    return qint32(ApiLib::toSjis(text).size());
}

QByteArray MidB(const QByteArray &sjis, qint32 start, qint32 count)
{
    if (start < 1 || count <= 0 || start > sjis.size())
        return {};
    return sjis.mid(start - 1, count);
}

QString MidB_ASCII(const QString &text, qint32 start, qint32 count)
{
    return ApiLib::fromSjis(MidB(ApiLib::toSjis(text), start, count));
}

} // namespace Zelk4Res
