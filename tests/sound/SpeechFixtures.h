#pragma once

#include "SoundFixtures.h"
#include "sound/VoiceParams.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// A stand-in for the speech engine, for the tests that need a engine that hangs, fails or
// answers slowly: a small script with the same arguments that logs what it was given (its
// arguments on one line, then its standard input, then a separator line) and writes a
// fixed WAV file where -ow points.
namespace SpeechFixtures {

enum class Engine { Answers, Slow, Fails, Hangs, Garbage };

inline const QByteArray Separator = "\n--end--\n";

inline JTalkSetup makeEngine(const QDir &dir, Engine kind, const QByteArray &wavBytes)
{
    const QString wavPath = dir.filePath(QStringLiteral("answer.wav"));
    QFile wav(wavPath);
    if (wav.open(QIODevice::WriteOnly | QIODevice::Truncate))
        wav.write(wavBytes);
    wav.close();

    // Each call is logged with one write at its end, so that calls running at the same time
    // cannot interleave in the log.
    QByteArray script = "#!/bin/sh\n"
                        "log='" +
                        dir.filePath(QStringLiteral("engine.log")).toUtf8() +
                        "'\n"
                        "args=$(printf '%s ' \"$@\")\n"
                        "out=\n"
                        "while [ $# -gt 0 ]; do\n"
                        "  if [ \"$1\" = -ow ]; then out=\"$2\"; fi\n"
                        "  shift\n"
                        "done\n"
                        "input=$(cat)\n"
                        "printf '%s\\n%s\\n--end--\\n' \"$args\" \"$input\" >> \"$log\"\n";
    switch (kind) {
    case Engine::Answers:
        script += "cp '" + wavPath.toUtf8() + "' \"$out\"\n";
        break;
    case Engine::Slow:
        script += "sleep 0.3\ncp '" + wavPath.toUtf8() + "' \"$out\"\n";
        break;
    case Engine::Fails:
        script += "exit 1\n";
        break;
    case Engine::Hangs:
        script += "exec sleep 60\n";
        break;
    case Engine::Garbage:
        script += "echo not a wave > \"$out\"\n";
        break;
    }
    const QString program = dir.filePath(QStringLiteral("fake_jtalk"));
    QFile f(program);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(script);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    dir.mkpath(QStringLiteral("dic"));
    QFile dic(dir.filePath(QStringLiteral("dic/sys.dic")));
    if (dic.open(QIODevice::WriteOnly))
        dic.write("x");
    dic.close();
    QFile voice(dir.filePath(QStringLiteral("voice.htsvoice")));
    if (voice.open(QIODevice::WriteOnly))
        voice.write("x");
    voice.close();

    JTalkSetup setup;
    setup.program = program;
    setup.dictionaryDir = dir.filePath(QStringLiteral("dic"));
    setup.voices = {dir.filePath(QStringLiteral("voice.htsvoice"))};
    return setup;
}

// The engine's invocations so far: arguments and standard input of each (the one line it
// reads, with its line end).
struct Call
{
    QString arguments;
    QByteArray input;
};

inline QList<Call> calls(const QDir &dir)
{
    QFile f(dir.filePath(QStringLiteral("engine.log")));
    QList<Call> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray all = f.readAll();
    qsizetype pos = 0;
    while (true) {
        const qsizetype end = all.indexOf(Separator, pos);
        if (end < 0)
            break;
        const QByteArray one = all.mid(pos, end - pos);
        const qsizetype nl = one.indexOf('\n');
        out << Call{QString::fromUtf8(one.left(nl)), one.mid(nl + 1) + '\n'};
        pos = end + Separator.size();
    }
    return out;
}

// The texts given to the engine, in order.
inline QStringList spokenTexts(const QDir &dir)
{
    QStringList out;
    for (const Call &c : calls(dir))
        out << QString::fromUtf8(c.input).trimmed();
    return out;
}

// The samples of a 16-bit PCM WAV file, read whole.
inline QList<qint16> wavSamples(const QByteArray &bytes)
{
    QList<qint16> out;
    const qsizetype data = bytes.indexOf("data");
    if (data < 0 || data + 8 > bytes.size())
        return out;
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + data + 4);
    const qsizetype end = std::min<qsizetype>(bytes.size(), data + 8 + qsizetype(size));
    for (qsizetype i = data + 8; i + 1 < end; i += 2)
        out << qFromLittleEndian<qint16>(bytes.constData() + i);
    return out;
}

} // namespace SpeechFixtures
