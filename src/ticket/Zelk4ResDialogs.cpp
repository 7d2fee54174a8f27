/*
 * Shows the modal message, date, colour, file and folder dialogs and hands the user's choice back
 * through return values and references. Each dialog function first looks at dialogAnswerer(): when
 * one is installed, it gets the inputs by name and its answer stands in for the window, so no
 * widget is built. Otherwise a Qt dialog is made on the stack, run with exec() and read after it
 * closes. References are written only once a choice is accepted, so a cancel returns before the
 * caller's values are touched.
 */
#include "ticket/Zelk4ResDialogs.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Zelk4Res {

namespace {

QStringList splitLines(const QString &text)
{
    // Callers join lines with CR LF; a bare LF or CR from hand-made text still breaks.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // CR LF comes first in the pattern, so the pair counts as one break. Empty parts are kept,
    // which lets blank lines survive: "a", CR LF, CR LF, "b" gives three lines.
    return text.split(lineBreak);
}

// Each pattern also in lower and upper case, so "*.4SP" finds "a.4sp" on a
// case-sensitive file system; several patterns may be joined by ';'.
QStringList patternsFor(const QString &pattern)
{
    QStringList out;
    const QStringList parts = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        // A pattern without letters, such as "*.*", is the same in all three forms and goes in
        // once; "*.4SP" gives "*.4SP" and "*.4sp".
        for (const QString &variant : {p, p.toLower(), p.toUpper()}) {
            if (!out.contains(variant))
                out.append(variant);
        }
    }
    return out;
}

// The pairs of a NUL-separated filter as Qt name filters "description (patterns)". The
// list ends at the empty description; a pair cut short (no pattern, empty pattern) and
// everything after it is dropped, so a damaged filter gives the pairs that are whole.
QStringList nameFiltersFor(const QString &filter)
{
    QStringList out;
    const QStringList tokens = filter.split(QChar(0));
    // Tokens are taken two at a time, and the bound stops before a description that has no token
    // after it. For example "Tickets", NUL, "*.4SP", NUL splits into three tokens: the first two
    // become "Tickets (*.4SP *.4sp)" and the empty third ends the loop.
    for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
        const QString &description = tokens.at(i);
        if (description.isEmpty())
            break;
        const QStringList patterns = patternsFor(tokens.at(i + 1));
        if (patterns.isEmpty())
            break;
        // The description is shown as given: the dialog hides the appended part.
        out.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')'));
    }
    return out;
}

// Writes all eight fields, so nothing of the record's former value, such as a time of day, is left
// beside the new date. The remainder turns Sunday's 7 into 0 and leaves Monday to Saturday at 1 to
// 6.
void fillDate(SYSTEMTIME &date, const QDate &chosen)
{
    date.wYear = quint16(chosen.year());
    date.wMonth = quint16(chosen.month());
    date.wDayOfWeek = quint16(chosen.dayOfWeek() % 7); // Qt: Monday 1 .. Sunday 7
    date.wDay = quint16(chosen.day());
    date.wHour = 0;
    date.wMinute = 0;
    date.wSecond = 0;
    date.wMilliseconds = 0;
}

// Passes on the whole table, including the seventeenth entry that Qt's picker has no place for.
QVariantList toVariantList(const CustColorTable &cust)
{
    QVariantList out;
    for (quint32 c : cust)
        out.append(c);
    return out;
}

// Qt keeps sixteen custom colours; the seventeenth entry of the table stays as it is.
constexpr int QtCustomColors = 16;

} // namespace

void Call_dlg110(QWidget *owner, qint32 mode, const QString &text)
{
    const QStringList lines = splitLines(text);
    if (dialogAnswerer()) {
        dialogAnswerer()(DialogCall{QStringLiteral("Call_dlg110"),
                                    {{QStringLiteral("mode"), mode},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("lines"), lines}}});
        return;
    }

    QDialog box(owner);
    box.setWindowTitle(ApiLib::AppTitle());
    auto *layout = new QVBoxLayout(&box);
    // Ties the box to the size its contents ask for, so it grows with the text and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *label = new QLabel(lines.join(QLatin1Char('\n')), &box);
    // Without this the label would guess the format, and text that looks like HTML would be shown
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setMargin(8);
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    // The selectable label can take the focus too; giving it to OK lets the keyboard close the box
    // at once.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}

qint32 Call_dlg111(QWidget *owner, SYSTEMTIME &date)
{
    const QDate held(date.wYear, date.wMonth, date.wDay);
    // A record that names no real day, such as month 0 or 31 February, falls back to today.
    const QDate start = held.isValid() ? held : QDate::currentDate();

    if (dialogAnswerer()) {
        const QVariantMap answer =
            dialogAnswerer()(DialogCall{QStringLiteral("Call_dlg111"),
                                        {{QStringLiteral("wYear"), date.wYear},
                                         {QStringLiteral("wMonth"), date.wMonth},
                                         {QStringLiteral("wDay"), date.wDay},
                                         {QStringLiteral("start"), start}}});
        // A missing "result" reads as 0, so an empty answer counts as cancel.
        if (answer.value(QStringLiteral("result")).toInt() == 0)
            return 0;
        const QDate chosen(answer.value(QStringLiteral("wYear")).toInt(),
                           answer.value(QStringLiteral("wMonth")).toInt(),
                           answer.value(QStringLiteral("wDay")).toInt());
        // The calendar can only give a real day; an answer without one is no choice.
        if (!chosen.isValid())
            return 0;
        fillDate(date, chosen);
        return 1;
    }

    QDialog dlg(owner);
    dlg.setWindowTitle(ApiLib::AppTitle());
    auto *layout = new QVBoxLayout(&dlg);
    auto *calendar = new QCalendarWidget(&dlg);
    calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts the dialog without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    calendar->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // The calendar is a child of dlg, which lives until the function returns, so its selection can
    // still be read after exec().
    fillDate(date, calendar->selectedDate());
    return 1;
}

qint32 Zk3ChooseColor(QWidget *owner, quint32 &color, CustColorTable &custColors)
{
    if (dialogAnswerer()) {
        const QVariantMap answer = dialogAnswerer()(
            DialogCall{QStringLiteral("Zk3ChooseColor"),
                       {{QStringLiteral("color"), color},
                        {QStringLiteral("custColors"), toVariantList(custColors)}}});
        // Handed back as given, so a test may use any non-zero value; the real dialog returns 1.
        const qint32 result = answer.value(QStringLiteral("result")).toInt();
        if (result == 0)
            return 0;
        // An answer without "color" keeps the caller's colour. The mask clears the top byte to
        // hold the 0x00BBGGRR form: 0xFF0000FF becomes 0x000000FF, red.
        if (answer.contains(QStringLiteral("color")))
            color = answer.value(QStringLiteral("color")).toUInt() & 0x00FFFFFFu;
        const QVariantList cust = answer.value(QStringLiteral("custColors")).toList();
        // Stops at the shorter of the two: a list of three colours changes entries 0 to 2, and a
        // missing list changes none.
        for (int i = 0; i < QtCustomColors && i < cust.size(); ++i)
            custColors[size_t(i)] = cust.at(i).toUInt() & 0x00FFFFFFu;
        return result;
    }

    // Qt's custom colours are shared by every colour dialog: seed them from this table.
    for (int i = 0; i < QtCustomColors; ++i)
        QColorDialog::setCustomColor(i, ApiLib::OleColor(custColors[size_t(i)]));
    QColorDialog dlg(ApiLib::OleColor(color), owner);
    // Qt's own dialog shows the custom colours seeded above; a platform's native one need not.
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // Reached only after acceptance. What a cancelled dialog leaves in Qt's shared colours does no
    // harm to the table, since the next call seeds them again.
    color = ApiLib::ToOleColor(dlg.selectedColor());
    for (int i = 0; i < QtCustomColors; ++i)
        custColors[size_t(i)] = ApiLib::ToOleColor(QColorDialog::customColor(i));
    return 1;
}

QString Zk3FileDlg(QWidget *owner, qint32 flags, const QString &filter, const QString &initialName,
                   const QString &title)
{
    // Built before the answerer is asked, so a test sees the same list that the real dialog would
    // get.
    const QStringList nameFilters = nameFiltersFor(filter);
    if (dialogAnswerer()) {
        const QVariantMap answer =
            dialogAnswerer()(DialogCall{QStringLiteral("Zk3FileDlg"),
                                        {{QStringLiteral("flags"), flags},
                                         {QStringLiteral("filter"), filter},
                                         {QStringLiteral("nameFilters"), nameFilters},
                                         {QStringLiteral("initialName"), initialName},
                                         {QStringLiteral("title"), title}}});
        return answer.value(QStringLiteral("path")).toString();
    }

    QFileDialog dlg(owner, title);
    // Comes before the other settings, because Qt wants this option in place before the dialog's
    // properties change.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dlg.setNameFilters(nameFilters);
    // With a full path, selectFile also moves the dialog to that file's folder.
    if (!initialName.isEmpty())
        dlg.selectFile(initialName);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives the empty text for an empty list, which callers read like a cancel.
    return dlg.selectedFiles().value(0);
}

QString Zk3FolderDlg(QWidget *owner, const QString &title)
{
    if (dialogAnswerer()) {
        const QVariantMap answer = dialogAnswerer()(
            DialogCall{QStringLiteral("Zk3FolderDlg"), {{QStringLiteral("title"), title}}});
        // An answer without "folder" gives the empty text, the same as a cancel.
        return answer.value(QStringLiteral("folder")).toString();
    }

    QFileDialog dlg(owner, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode decides what can be chosen; this option only keeps plain files out of the
    // view.
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

} // namespace Zelk4Res
