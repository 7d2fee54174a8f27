#include "base/ErrInfo.h"

#include <array>
#include <utility>

namespace {

// The descriptions the Japanese run-time library gives for these numbers, so that the
// messages read the way users of the original unit know them.
constexpr std::array<std::pair<qint32, const char16_t *>, 13> Descriptions{{
    {ErrNo::OutOfMemory, u"メモリが不足しています。"},
    {ErrNo::OutOfStackSpace, u"スタック領域が不足しています。"},
    {ErrNo::InternalError, u"内部エラーです。"},
    {ErrNo::FileNotFound, u"ファイルが見つかりません。"},
    {ErrNo::DeviceIoError, u"デバイス I/O エラーです。"},
    {ErrNo::DiskFull, u"ディスクの空き容量が不足しています。"},
    {ErrNo::InputPastEndOfFile, u"ファイルにこれ以上データがありません。"},
    {ErrNo::DeviceUnavailable, u"デバイスが準備されていません。"},
    {ErrNo::PermissionDenied, u"書き込みできません。"},
    {ErrNo::PathFileAccessError, u"パス名が無効です。"},
    {ErrNo::PathNotFound, u"パスが見つかりません。"},
    {ErrNo::InvalidPropertyValue, u"プロパティの値が不正です。"},
    {ErrNo::InvalidPicture, u"ピクチャが不正です。"},
}};

} // namespace

QString ErrorDescription(qint32 number)
{
    for (const auto &[n, text] : Descriptions) {
        if (n == number)
            return QString::fromUtf16(text);
    }
    return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
}

ErrInfo ErrInfo::raise(qint32 number)
{
    return ErrInfo{number, ErrorDescription(number)};
}
