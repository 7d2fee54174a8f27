/*
 * Lays out the sound page of the options dialog and answers its clicks. Each sound file row is a
 * text field and a browse button under one shared number; the button passes that number to
 * cmdSelectSound_Click, which puts the picked path into the field of the same number. Two group
 * boxes lie on the same spot, and the pair of Option5 buttons decides which one is raised to the
 * front. The connections are made before the starting choices are set, because the first of those
 * choices has to raise its box.
 */
#include "settings/frmOption.h"

#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/frmOptionParts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace frmOptionParts;

const QString &soundFilter()
{
    // Built at the first call and kept. The list alternates a caption with its pattern, so a new
    // file type needs both strings, in that order.
    static const QString filter =
        nulJoined({u"Waveサウンド(*.wav)", u"*.wav", u"MIDIサウンド(*.mid)", u"*.mid"});
    return filter;
}

} // namespace

void frmOption::buildSoundPage()
{
    QWidget *page = Frame1[4];

    // The number k is captured by value in the click handler, since the loop variables passed in
    // below are gone by the time a button is clicked. The button sits 4 pixels right of its field:
    // row 0 has it at 150 + 340 + 4 = 494.
    auto soundRow = [this](QWidget *parent, int k, int x, int y, int fieldWidth) {
        txtSelectSound[k] = put(new QLineEdit(parent), x, y, fieldWidth, 20);
        cmdSelectSound[k] = dots(parent, x + fieldWidth + 4, y);
        connect(cmdSelectSound[k], &QPushButton::clicked, this,
                [this, k] { cmdSelectSound_Click(k); });
    };

    Label1[0] = label(page, QStringLiteral("系統設定時のサウンド："), 8, 25, 140);
    soundRow(page, 0, 150, 22, 340);
    Label1[1] = label(page, QStringLiteral("リセット時のサウンド："), 8, 49, 140);
    soundRow(page, 1, 150, 46, 340);

    Option5[1] = put(new OptionPushButton(QStringLiteral("送り・戻し時のサウンド..."), page), 8, 72,
                     200, 22);
    Option5[0] =
        put(new OptionPushButton(QStringLiteral("放送前のサウンド..."), page), 212, 72, 200, 22);

    // Both boxes take this one rectangle and so cover each other exactly; a change of size has to
    // serve the contents of both.
    const QRect groupRect(8, 98, 516, 198);
    Frame2[1] = group(page, QStringLiteral("送り・戻し時のサウンド"), groupRect.x(), groupRect.y(),
                      groupRect.width(), groupRect.height());
    Frame2[0] = group(page,
                      QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設"
                                     "定は意味を持ちません。"),
                      groupRect.x(), groupRect.y(), groupRect.width(), groupRect.height());
    // A box paints no background of its own by default, and the controls of the box behind would
    // show through the raised one.
    for (QGroupBox *g : Frame2)
        g->setAutoFillBackground(true);

    // Forward and back.
    QWidget *g = Frame2[1];
    Frame8 = group(g, QStringLiteral("再生方法"), 8, 16, 500, 52);
    Option6[0] =
        put(new OptionButton(QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"),
                             Frame8),
            8, 15, 484, 16);
    Option6[1] = put(
        new OptionButton(QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)"), Frame8),
        8, 32, 484, 16);
    Option2[0] =
        put(new OptionButton(QStringLiteral("常に右記のサウンドを鳴らす"), g), 8, 74, 180, 18);
    // Row 7 is the fixed sound of this box and rows 8 to 10 are its sounds for the values 1 to 3.
    soundRow(g, 7, 190, 73, 284);
    Option2[1] = put(new OptionButton(QStringLiteral("運賃データ(*.hy3)の特定の列のデータから判断"
                                                     "して、以下の指定したサウンドを鳴らす（指定し"
                                                     "た列のデータの内容が1～3以外の場合はサウンド"
                                                     "は鳴りません）"),
                                      g),
                     8, 96, 500, 30);
    Option2[1]->setWordWrap(true);
    // Placed at the corner for now: its width is needed to size the gap in the label text, and its
    // final place depends on the label's font.
    Combo1 = list(g, 0, 0, 54);
    // Three lines spaced wide enough for the list that sits in the gap of the second.
    Label1[2] = label(g, QString(), 24, 128, 96, 66);
    // The text is laid out as rich text for its line height, with blanks preserved so that the gap
    // does not collapse, and without wrapping so that the lines break only where written.
    Label1[2]->setTextFormat(Qt::RichText);
    Label1[2]->setWordWrap(false);
    Label1[2]->setText(
        QStringLiteral("<p style=\"line-height:160%; white-space:pre\">運賃データの<br>") +
        gapFor(Label1[2], Combo1->width()) + QStringLiteral("列目<br>のデータが、</p>"));
    // Moves the list down by one line of 160% height, less 4 pixels to centre it on the text. With
    // a font 15 pixels high that is 15 * 16 / 10 - 4 = 20 below the label's top.
    Combo1->move(Label1[2]->x(), Label1[2]->y() + Label1[2]->fontMetrics().height() * 16 / 10 - 4);
    // The label was created after the list and would otherwise lie over it and take its clicks.
    Combo1->raise();
    static constexpr const char16_t *value[3] = {u"「1」の場合", u"「2」の場合", u"「3」の場合"};
    for (int i = 0; i < 3; ++i) {
        Label1[3 + i] = label(g, QString::fromUtf16(value[i]), 120, 133 + i * 22, 66);
        soundRow(g, 8 + i, 190, 130 + i * 22, 284);
    }

    // Before an announcement.
    g = Frame2[0];
    Frame9 = group(g, QStringLiteral("再生方法"), 8, 16, 500, 52);
    Option7[0] =
        put(new OptionButton(QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"),
                             Frame9),
            8, 15, 484, 16);
    Option7[1] =
        put(new OptionButton(QStringLiteral("非同期再生(サウンドを再生しながら放送開始)"), Frame9),
            8, 32, 484, 16);
    Option2[2] =
        put(new OptionButton(QStringLiteral("常に右記のサウンドを鳴らす"), g), 8, 74, 180, 18);
    // The same layout as in the other box, with row 3 as the fixed sound and rows 4 to 6 for the
    // values 1 to 3.
    soundRow(g, 3, 190, 73, 284);
    Option2[3] = put(new OptionButton(QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、"
                                                     "以下の指定したサウンドを鳴らす（フラグの内容"
                                                     "が1～3以外の場合はサウンドは鳴りません）"),
                                      g),
                     8, 96, 500, 30);
    Option2[3]->setWordWrap(true);
    for (int i = 0; i < 3; ++i) {
        Label1[9 + i] = label(g, QString::fromUtf16(value[i]), 120, 133 + i * 22, 66);
        soundRow(g, 4 + i, 190, 130 + i * 22, 284);
    }

    Label1[7] =
        label(page,
              QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することが"
                             "ありますので、あらかじめご了承ください。"),
              8, 300, 516, 30);

    linkOptions({Option5[0], Option5[1]});
    linkOptions({Option6[0], Option6[1]});
    // Option2 holds two independent choices, 0 with 1 and 2 with 3, one in each box, so it is
    // linked as two pairs.
    linkOptions({Option2[0], Option2[1]});
    linkOptions({Option7[0], Option7[1]});
    linkOptions({Option2[2], Option2[3]});
    for (int k = 0; k < 2; ++k) {
        // The signal also comes from the button being switched off, which must not raise its box.
        connect(Option5[k], &QAbstractButton::toggled, this, [this, k](bool on) {
            if (on)
                Option5_Click(k);
        });
    }
    // Frame2[0] was created last and so starts in front; this check brings Frame2[1] forward
    // through the connection just made.
    Option5[1]->setChecked(true);
    Option6[1]->setChecked(true);
    Option2[0]->setChecked(true);
    Option7[0]->setChecked(true);
    Option2[2]->setChecked(true);
}

void frmOption::Option5_Click(int index)
{
    // Only the stacking changes. The covered box stays alive with its values, so switching back
    // and forth loses nothing.
    Frame2[index]->raise();
}

void frmOption::cmdSelectSound_Click(int index)
{
    const QString path = pickFile(soundFilter(), QStringLiteral("サウンドの選択"));
    // An empty path means that no file was chosen, and the field keeps its old text.
    if (!path.isEmpty())
        txtSelectSound[index]->setText(path);
}
