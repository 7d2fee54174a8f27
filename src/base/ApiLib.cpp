#include "base/ApiLib.h"

#include "base/Sjis.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>

namespace ApiLib {

namespace {

std::function<void(int)> &sleepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString &programPathOverride()
{
    static QString path;
    return path;
}

// RAII wrapper around one iconv conversion descriptor.
class Iconv
{
public:
    Iconv(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {}
    ~Iconv()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Runs iconv over the whole input; on a byte sequence it cannot convert, onError says how
// many input bytes to skip and what to emit instead.
template <typename OnError>
QByteArray convert(const char *to, const char *from, const QByteArray &in, OnError onError)
{
    static thread_local Iconv cd(to, from);
    QByteArray out;
    if (in.isEmpty())
        return out;
    if (!cd.valid())
        return out;
    cd.reset();
    out.reserve(in.size() * 2 + 8);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char buffer[1024];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (incomplete sequence at the end): replace and go on.
        const auto [skip, replacement] =
            onError(reinterpret_cast<const unsigned char *>(inPtr), inLeft);
        out.append(replacement);
        inPtr += skip;
        inLeft -= skip;
        cd.reset();
    }
    return out;
}

} // namespace

void Sleep(int ms)
{
    if (sleepHook()) {
        sleepHook()(ms);
        return;
    }
    if (ms <= 0)
        QThread::yieldCurrentThread();
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

void setSleepHook(std::function<void(int)> hook)
{
    sleepHook() = std::move(hook);
}

void DoEvents()
{
    QCoreApplication::processEvents();
}

bool FileExist(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString ProgramFilePath()
{
    if (!programPathOverride().isEmpty())
        return programPathOverride();
    return QCoreApplication::applicationFilePath();
}

QString ProgramBaseName()
{
    return QFileInfo(ProgramFilePath()).completeBaseName();
}

QString ProgramDir()
{
    return QFileInfo(ProgramFilePath()).absolutePath();
}

void setProgramFilePath(const QString &path)
{
    programPathOverride() = path;
}

QString JoinPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir.left(dir.size() - 1) + QLatin1Char('/') + name;
    return dir + QLatin1Char('/') + name;
}

QByteArray toSjis(const QString &text)
{
    // ASCII is CP932 as it stands and the replacement character has no CP932 form, so both
    // are written here; iconv only sees the runs of other characters, each kept short. A
    // character iconv refuses makes it go back over what it had read ahead, and over a
    // whole long text that made a name of many such characters quadratic.
    constexpr qsizetype MaxRun = 64;
    const auto refused = [](const unsigned char *p, size_t left) {
        const size_t len = std::min<size_t>(utf8SequenceLength(*p), left);
        return std::pair<size_t, QByteArray>(len, QByteArrayLiteral("?"));
    };
    const auto passesAlone = [](char16_t c) { return c < 0x80 || c == 0xFFFD; };
    QByteArray out;
    out.reserve(text.size() * 2);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (passesAlone(c)) {
            out.append(c < 0x80 ? char(c) : '?');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && j - i < MaxRun && !passesAlone(text[j].unicode()))
            ++j;
        // A surrogate pair stays whole.
        if (j < n && text[j].isLowSurrogate() && text[j - 1].isHighSurrogate())
            ++j;
        out.append(convert("CP932", "UTF-8", QStringView(text).sliced(i, j - i).toUtf8(), refused));
        i = j;
    }
    return out;
}

QString fromSjis(const QByteArray &bytes)
{
    static const QByteArray replacement = QString(QChar(0xFFFD)).toUtf8();
    const QByteArray utf8 =
        convert("UTF-8", "CP932", bytes, [](const unsigned char *p, size_t left) {
            // A lead byte with a proper trail byte is one broken character; anything else
            // is a single broken byte, so the bytes after it keep their alignment.
            const size_t len =
                (left >= 2 && Sjis::isLeadByte(p[0]) && Sjis::isTrailByte(p[1])) ? 2 : 1;
            return std::pair<size_t, QByteArray>(len, replacement);
        });
    return QString::fromUtf8(utf8);
}

bool fitsSjis(const QString &text)
{
    return fromSjis(toSjis(text)) == text;
}

namespace {

struct FaceSubstitute
{
    QString windowsName;
    QStringList installed; // in order of preference
};

const QList<FaceSubstitute> &faceSubstitutes()
{
    static const QList<FaceSubstitute> table = {
        {QStringLiteral("ＭＳ ゴシック"),
         {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")}},
        {QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")}},
        {QStringLiteral("ＭＳ Ｐゴシック"),
         {QStringLiteral("IPAPGothic"), QStringLiteral("IPAPゴシック")}},
    };
    return table;
}

} // namespace

void InstallFontSubstitutes()
{
    for (const FaceSubstitute &face : faceSubstitutes())
        QFont::insertSubstitutions(face.windowsName, face.installed);
}

QString InstalledFamily(const QString &family)
{
    const auto face =
        std::find_if(faceSubstitutes().begin(), faceSubstitutes().end(),
                     [&family](const FaceSubstitute &f) { return f.windowsName == family; });
    // The font database needs the application's platform; without one Qt's own lookup
    // is all there is.
    if (face == faceSubstitutes().end() || !qobject_cast<QGuiApplication *>(qApp))
        return family;
    static QMutex mutex;
    static QHash<QString, QString> resolved;
    const QMutexLocker lock(&mutex);
    const auto known = resolved.constFind(family);
    if (known != resolved.constEnd())
        return *known;
    QString name = family;
    const QStringList installed = QFontDatabase::families();
    for (const QString &candidate : face->installed) {
        if (installed.contains(candidate)) {
            name = candidate;
            break;
        }
    }
    resolved.insert(family, name);
    return name;
}

QFont DesignFont(const QString &family, double points, bool bold)
{
    QFont font(InstalledFamily(family));
    font.setPixelSize(qMax(1, qRound(points * 96.0 / 72.0)));
    font.setBold(bold);
    return font;
}

namespace {

// Words of Qt's file dialogs that qtbase_ja does not carry.
class FileDialogWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char *, const char16_t *> words[] = {
            {"Folder", u"フォルダー"},
            {"Drive", u"ドライブ"},
            {"File", u"ファイル"},
        };
        for (const auto &[english, japanese] : words)
            if (std::strcmp(sourceText, english) == 0)
                return QString::fromUtf16(japanese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstallJapaneseQtTranslation()
{
    // One translator for the whole run, owned by the application.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(new FileDialogWords(QCoreApplication::instance()));
    return QCoreApplication::installTranslator(translator);
}

void UseJapaneseLocale()
{
    // Qt reads the locale from the environment once, when it is first asked: it is asked
    // here, under a Japanese environment that is then taken back.
    const char *const names[] = {"LC_ALL", "LANGUAGE"};
    std::array<std::optional<QByteArray>, 2> kept;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (qEnvironmentVariableIsSet(names[i]))
            kept[i] = qgetenv(names[i]);
    }
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja");
    (void)QLocale::system().name();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i])
            qputenv(names[i], *kept[i]);
        else
            qunsetenv(names[i]);
    }
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

} // namespace ApiLib
