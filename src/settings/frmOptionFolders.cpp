#include "settings/frmOption.h"

#include "settings/frmOptionParts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

using namespace frmOptionParts;

} // namespace

void frmOption::buildFolderPage()
{
    QWidget *page = Frame1[0];
    static constexpr const char16_t *caption[2] = {u"運賃データ(*.hy3)のあるフォルダー：",
                                                   u"放送用データ(*****Tp.csv)のあるフォルダー："};
    static constexpr const char16_t *open[2] = {u"上記運賃データの場所をエクスプローラで開く",
                                                u"上記放送用データの場所をエクスプローラで開く"};
    for (int k = 0; k < 2; ++k) {
        const int y = 32 + k * 110;
        Label3[k] = label(page, QString::fromUtf16(caption[k]), 16, y, 480);
        Text2[k] = put(new QLineEdit(page), 16, y + 20, 466, 22);
        Command3[k] = dots(page, 486, y + 20, 22);
        Command10[k] = put(new QPushButton(QString::fromUtf16(open[k]), page), 16, y + 48, 496, 26);
        connect(Command3[k], &QPushButton::clicked, this, [this, k] { Command3_Click(k); });
        connect(Command10[k], &QPushButton::clicked, this, [this, k] { Command10_Click(k); });
    }
}

void frmOption::Command3_Click(int index)
{
    const QString folder = GetPathString(QString());
    if (!folder.isEmpty())
        Text2[index]->setText(folder);
}

void frmOption::Command10_Click(int index)
{
    // The field may hold anything the settings file said. Only an existing folder goes to
    // the desktop's opener, which would run an executable file or open any other thing.
    const QFileInfo folder(Text2[index]->text());
    if (Text2[index]->text().isEmpty() || !folder.isDir())
        return;
    // The file manager's answer does not matter here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}
