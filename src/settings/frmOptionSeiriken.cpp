/*
 * Builds the ticket preview page of the options dialog and handles the choice of a ticket plugin
 * and of a fixed ticket date. A picked file is first probed, then described in the property list
 * and the notes field, and only then reported to the host; its path enters the text field last. A
 * file that fails leaves the description of the previous plugin standing and leads to an error
 * message. The check box at the top shows or hides both setting groups, and a picked date goes
 * into its label and the model in one step.
 */
#include "settings/frmOption.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/OptionButton.h"
#include "settings/OptionsHost.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionParts.h"
#include "ticket/TicketPlugin.h"
#include "ticket/Zelk4ResDialogs.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace frmOptionParts;

// A description and its pattern form one pair of the filter. The text is built at the first call
// and kept, so the returned reference stays valid.
const QString &pluginFilter()
{
    static const QString filter = nulJoined({u"整理券プラグイン(*.4SP)", u"*.4SP"});
    return filter;
}

QString mark(bool possible)
{
    return possible ? QStringLiteral("---> 可能") : QStringLiteral("---> 不可");
}

} // namespace

void frmOption::buildSeirikenPage()
{
    QWidget *page = Frame1[5];

    chkUseSeiriPrev =
        put(new VbCheckBox(QStringLiteral("整理券プレビュー機能を使用する"), page), 8, 22, 300, 20);
    connect(chkUseSeiriPrev, &QCheckBox::stateChanged, this, &frmOption::chkUseSeiriPrev_Click);

    Frame10 = group(page, QStringLiteral("整理券プラグイン設定"), 8, 44, 516, 168);
    Label2 = label(Frame10,
                   QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れな"
                                  "いでください）："),
                   8, 18, 500);
    txtSeiriPlgDir = put(new QLineEdit(Frame10), 8, 36, 444, 20);
    Command1 = dots(Frame10, 456, 36);
    connect(Command1, &QPushButton::clicked, this, &frmOption::Command1_Click);
    // The designed glyph is the cross of a symbol font; the plain multiplication sign
    // draws the same cross in any font.
    Command11 = put(new QPushButton(QStringLiteral("×"), Frame10), 486, 36, 22, 20);
    connect(Command11, &QPushButton::clicked, this, &frmOption::Command11_Click);
    Label11 = label(Frame10, QStringLiteral("上記プラグインのプロパティ："), 8, 62, 240);
    List1 = put(new QListWidget(Frame10), 8, 78, 244, 82);
    Label13 = label(Frame10, QStringLiteral("上記プラグインの特記事項："), 260, 62, 240);
    txtPlginComment = put(new QPlainTextEdit(Frame10), 260, 78, 248, 82);
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The palette is changed as a copy and has to be set again to take effect. The three bytes of
    // the grey are equal, so the order of red and blue in the number does not matter here.
    QPalette grey = txtPlginComment->palette();
    grey.setColor(QPalette::Base, ApiLib::OleColor(0xC0C0C0));
    txtPlginComment->setPalette(grey);

    Frame7 = group(page,
                   QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに"
                                  "有効）"),
                   8, 216, 516, 112);
    Option4[0] = put(new OptionButton(QStringLiteral("システムの日付を使用（整理券印字と同時に日付"
                                                     "を更新、デフォルト）"),
                                      Frame7),
                     8, 18, 500, 16);
    Option4[1] =
        put(new OptionButton(QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"),
                             Frame7),
            8, 36, 500, 16);
    Label14 =
        label(Frame7,
              QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設"
                             "定するまで整理券の日付変更を行いません。"),
              26, 54, 482, 28);
    // Placed below the two-line explanation of the second button, which takes up rows 54 to 81 of
    // the group.
    Option4[2] = put(new OptionButton(QStringLiteral("右記の日付に固定"), Frame7), 8, 86, 130, 16);
    Label10 = put(new QLabel(Frame7), 142, 84, 96, 20);
    Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The date comes from the settings file as it stands: shown as text, never as markup.
    Label10->setTextFormat(Qt::PlainText);
    Command7 = put(new QPushButton(QStringLiteral("日付選択..."), Frame7), 246, 82, 84, 24);
    connect(Command7, &QPushButton::clicked, this, &frmOption::Command7_Click);
    linkOptions({Option4[0], Option4[1], Option4[2]});
    Option4[0]->setChecked(true);

    // The check box starts unchecked and sends no signal for that, so the groups are put into the
    // matching state by hand. From then on chkUseSeiriPrev_Click does it.
    for (QGroupBox *g : {Frame10, Frame7}) {
        g->setEnabled(false);
        g->setVisible(false);
    }
}

void frmOption::Command7_Click()
{
    Zelk4Res::SYSTEMTIME date{};
    // A result of 0 leaves both the label and the model with the date they had.
    if (Zelk4Res::Call_dlg111(this, date) == 0)
        return;
    // Month and day are padded to two digits: 5 March 2024 becomes 2024/03/05.
    Label10->setText(QStringLiteral("%1/%2/%3")
                         .arg(date.wYear)
                         .arg(date.wMonth, 2, 10, QLatin1Char('0'))
                         .arg(date.wDay, 2, 10, QLatin1Char('0')));
    // A QLabel has no signal for a changed text, so nothing else would carry the date into the
    // model.
    m_settings.setValue<&mdlIniIoEx::SeirikenInfo::SeiriFixedDate>(Label10->text());
}

void frmOption::chkUseSeiriPrev_Click()
{
    // Only the value 1 counts as on; the greyed state 2 hides the groups just as 0 does.
    const bool on = chkUseSeiriPrev->Value() == 1;
    for (QGroupBox *g : {Frame10, Frame7}) {
        g->setEnabled(on);
        g->setVisible(on);
    }
}

// Returns false before it touches a control, so the page keeps showing the earlier plugin. The
// caller may use info only after true.
bool frmOption::describePlugin(const QString &file, Zelk4Res::PlgInfo &info)
{
    if (file.isEmpty() || Zelk4Res::Zk4_GetPlgInfo(file, info) == 0)
        return false;
    Zelk4Res::Zk4_SetPlgComment(file, txtPlginComment);
    // Emptied first, or the lines of a second plugin would be added below those of the first. A
    // plugin with bar codes gives ten lines, one without gives six.
    List1->clear();
    List1->addItem(QStringLiteral("日付の印字 ") + mark(info.PrintDate == 1));
    List1->addItem(QStringLiteral("時刻の印字 ") + mark(info.PrintTime == 1));
    List1->addItem(QStringLiteral("系統番号の印字 ") + mark(info.PrintRoute == 1));
    List1->addItem(QStringLiteral("停名の印字 ") + mark(info.PrintStop == 1));
    List1->addItem(QStringLiteral("バーコード印字 ") + mark(info.Barcode == 1));
    if (info.Barcode == 1) {
        List1->addItem(QStringLiteral("バーコード本数 ---> ") + QString::number(info.BarcodeCount));
        // A method other than 1 is shown as route number plus direction flag.
        List1->addItem(QStringLiteral("バーコード系統方式 ") +
                       (info.BarcodeRouteMethod == 1
                            ? QStringLiteral("---> 連番式")
                            : QStringLiteral("---> 系統番号＋往復フラグ")));
        List1->addItem(QStringLiteral("設定可能な系統範囲 ") + QStringLiteral("---> 1 ～ ") +
                       QString::number(info.RouteRange));
        List1->addItem(QStringLiteral("停留所認識範囲 ---> ") + QString::number(info.FirstStop) +
                       QStringLiteral(" ～ ") + QString::number(info.LastStop));
    }
    // This field is a count and not a flag like those above: 3 companies read as possible, 0 as
    // not possible.
    List1->addItem(QStringLiteral("社名切り替え:") + mark(info.CompanyCount >= 1));

    return true;
}

// Does not write the path into the text field; that is left to the caller. Without a host the page
// is still filled and the result is still 1.
qint32 frmOption::SetPlgin(const QString &strFileName)
{
    Zelk4Res::PlgInfo info;
    if (!describePlugin(strFileName, info))
        return 0;
    if (m_host)
        m_host->seirikenPluginChosen(strFileName, info);
    return 1;
}

void frmOption::Command1_Click()
{
    const QString path = pickFile(pluginFilter(), QStringLiteral("プラグインの選択"));
    if (path.isEmpty())
        return;
    // The company list is emptied for the new plugin, which may have no companies; a file
    // that is no plugin leaves the list of the plugin that stays in use.
    Zelk4Res::PlgInfo probe;
    // Has to come before SetPlgin, which hands the new plugin to the host; emptying the list
    // afterwards would remove the company names just supplied. The probe's contents are not used,
    // only whether the file could be read as a plugin.
    if (m_host && Zelk4Res::Zk4_GetPlgInfo(path, probe) != 0)
        m_host->clearSeirikenCompanies();
    if (SetPlgin(path) != 0) {
        // Set only after success, so that a rejected file does not replace the path already in the
        // field.
        txtSeiriPlgDir->setText(path);
        return;
    }
    // The author learns where the file went wrong: its first fault and its line.
    QString prompt = QStringLiteral("指定したファイルはプラグインでないか、内容が不正です");
    const Zelk4Res::PluginParse parse = Zelk4Res::readTicketPluginFile(path);
    // The fault list may be empty, and front() must not be called then; the general sentence
    // stands alone in that case.
    if (!parse.errors.empty()) {
        const Zelk4Res::PluginError &e = parse.errors.front();
        // The reason is inserted last, so a percent sign with a digit in it is not taken for a
        // placeholder.
        prompt += QStringLiteral("\n\n%1 行 %2 列: %3").arg(e.line).arg(e.column).arg(e.reason);
    }
    ApiLib::MsgBox(this, prompt, ApiLib::vbCritical, QStringLiteral("プラグインロードエラー"));
}

// Clears the path together with the two views that describe it, as the caption above the field
// asks for an empty field when the preview is not used. The check box and the date settings stay
// as they are.
void frmOption::Command11_Click()
{
    txtSeiriPlgDir->clear();
    List1->clear();
    txtPlginComment->clear();
}
