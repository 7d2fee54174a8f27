/*
 * Finds the running system's name in the os-release file, with Qt's own answer as the fallback,
 * and hands the byte-wise CP932 text functions on to Sjis.
 */
#include "ticket/Zelk4Res.h"

#include "base/Sjis.h"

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
                // 12 is the length of PRETTY_NAME=, so the value starts right after it, still in
                // its quotes.
                QString name = line.mid(12);
                // The size test keeps a lone quote from counting as both the opening and the
                // closing one.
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
    return Sjis::lenB(text);
}

QByteArray MidB(const QByteArray &sjis, qint32 start, qint32 count)
{
    return Sjis::midB(sjis, start, count);
}

QString MidB_ASCII(const QString &text, qint32 start, qint32 count)
{
    return Sjis::midB(text, start, count);
}

} // namespace Zelk4Res
