/*
 * Maps the state of the settings lock to a way of starting, which main turns into an early exit or
 * the model's read-only flag.
 */
#include "app/SecondCopy.h"

#include "base/InstanceLock.h"
#include "base/MsgBox.h"

#include <QDir>

#include <cstdio>

namespace SecondCopy {

QString question(const QString &settingsPath)
{
    return QStringLiteral("別のミラセルがこの設定で動いています。\r\n") +
           QDir::toNativeSeparators(settingsPath) +
           QStringLiteral("\r\n\r\n読み取り専用で起動しますか？\r\n"
                          "読み取り専用では、設定を保存しません（終了するときも保存しません）。\r\n"
                          "「いいえ」を押すと起動しないで終了します。");
}

Start decide(const InstanceLock &lock, const QString &settingsPath)
{
    switch (lock.state()) {
    case InstanceLock::State::Held:
        return Start::Normally;
    // Being unable to lock does not block the start: the run goes on with saving enabled.
    case InstanceLock::State::Unavailable:
        std::fprintf(stderr,
                     "mirasel: cannot tell whether another copy uses these settings (%s); "
                     "starting as usual\n",
                     qPrintable(lock.why()));
        return Start::Normally;
    case InstanceLock::State::HeldByAnother:
        break;
    }
    // No parent window, since main calls this before it builds Form1; the QApplication must
    // already exist.
    const int answer =
        ApiLib::MsgBox(nullptr, question(settingsPath), ApiLib::vbYesNo + ApiLib::vbExclamation);
    // Any answer other than vbYes means Quit.
    return answer == ApiLib::vbYes ? Start::ReadOnly : Start::Quit;
}

} // namespace SecondCopy
