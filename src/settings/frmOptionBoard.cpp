// The 表示盤 page: the display board's shape for routes of more tickets than the unit's six
// cells, and for fares of four digits.
#include "settings/frmOption.h"

#include "settings/BoardSettings.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/frmOptionParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

using namespace frmOptionParts;

// "2段（12枠）": the rows and the cells they hold with fares of so many digits.
QString rowsItem(int rows, int fareDigits)
{
    // The width of a row depends on the number of rows as well as on the digits, so the total is
    // worked out per entry: two rows of 6 cells give 12.
    return QStringLiteral("%1段（%2枠）")
        .arg(rows)
        .arg(rows * BoardSettings::cellsPerRow(rows, fareDigits));
}

} // namespace

// Needs Option1 and Frame1 filled beforehand, because the new button and page take their geometry
// from Option1[5] and Frame1[0].
void frmOption::buildBoardPage()
{
    // Below the unit's six page buttons, in the room left above the dialog's edge.
    const QRect last = Option1[5]->geometry();
    // QRect::bottom() is the last pixel row inside the rectangle, so adding 1 makes the new button
    // touch the one above. With a dialog 400 high and a bottom of 360, the button is 34 high and
    // covers rows 361 to 394, which leaves 5 rows free. The height never falls below 20, even if
    // there is less room.
    cmdBoardPage = put(new OptionPushButton(QStringLiteral("表示盤"), this), last.x(),
                       last.bottom() + 1, last.width(), std::max(20, height() - last.bottom() - 6));
    cmdBoardPage->setObjectName(QStringLiteral("cmdBoardPage"));
    // The six existing selectors are passed again together with the new one, so that the seven
    // form a single choice.
    linkOptions(
        {Option1[0], Option1[1], Option1[2], Option1[3], Option1[4], Option1[5], cmdBoardPage});

    // The page lies exactly over page 0, so the stacking order decides which one is seen. It
    // therefore fills its own background, or the page beneath would show through.
    fraBoard = group(this, QStringLiteral("表示盤（運賃表示器の大きさ）"), Frame1[0]->x(),
                     Frame1[0]->y(), Frame1[0]->width(), Frame1[0]->height());
    fraBoard->setObjectName(QStringLiteral("fraBoard"));
    fraBoard->setAutoFillBackground(true);
    // A new child widget starts on top of its siblings; without this the board page would cover
    // the page that should be seen first.
    fraBoard->lower();
    connect(cmdBoardPage, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            fraBoard->raise();
    });

    QWidget *page = fraBoard;
    label(page, QStringLiteral("運賃の列数（整理券番号の数）："), 16, 34, 260);
    spnFareColumns = put(new QSpinBox(page), 280, 30, 70, 22);
    spnFareColumns->setObjectName(QStringLiteral("spnFareColumns"));
    // QSpinBox pulls a value outside its range to the nearest bound, so a stored number beyond the
    // limits appears as the limit. The label beside the box gives the bounds as plain text and has
    // to be changed together with the constants.
    spnFareColumns->setRange(BoardSettings::MinFareColumns, BoardSettings::MaxFareColumns);
    label(page, QStringLiteral("列（6〜140）"), 356, 34, 200);

    label(page, QStringLiteral("ページの切り替え："), 16, 70, 260);
    spnPageSeconds = put(new QSpinBox(page), 280, 66, 70, 22);
    spnPageSeconds->setObjectName(QStringLiteral("spnPageSeconds"));
    spnPageSeconds->setRange(1, BoardSettings::MaxPageSeconds);
    label(page, QStringLiteral("秒ごと（1〜10）"), 356, 70, 200);

    label(page, QStringLiteral("運賃の桁数："), 16, 106, 260);
    optFareDigits[0] = put(new OptionButton(QStringLiteral("3桁"), page), 280, 104, 60, 20);
    optFareDigits[1] = put(new OptionButton(QStringLiteral("4桁"), page), 350, 104, 60, 20);
    linkOptions({optFareDigits[0], optFareDigits[1]});
    for (int k = 0; k < 2; ++k)
        optFareDigits[std::size_t(k)]->setObjectName(QStringLiteral("optFareDigits(%1)").arg(k));

    label(page, QStringLiteral("運賃の段数："), 16, 142, 260);
    cboRows = list(page, 280, 138, 130);
    cboRows->setObjectName(QStringLiteral("cboRows"));
    // Entry k stands for k + 1 rows; showBoardShape and applyBoardShape both rely on this. The
    // texts start with three digits, matching a four-digit button that is not yet selected.
    for (int rows = 1; rows <= BoardSettings::MaxRows; ++rows)
        cboRows->addItem(rowsItem(rows, 3));
    // A wide board of four-digit cells holds ten a row.
    connect(optFareDigits[1], &QAbstractButton::toggled, this, [this](bool four) {
        // The texts are replaced in place, because clearing and refilling the list would lose the
        // selected row count. The signal comes when the button is released too, so this one
        // connection also restores the three-digit texts.
        for (int rows = 1; rows <= BoardSettings::MaxRows; ++rows)
            cboRows->setItemText(rows - 1, rowsItem(rows, four ? 4 : 3));
    });

    chkWideStrip = put(new QCheckBox(QStringLiteral("停留所名の表示を表示盤の幅に広げる"), page),
                       16, 174, 480, 20);
    chkWideStrip->setObjectName(QStringLiteral("chkWideStrip"));
    chkHideUnusedCells = put(new QCheckBox(QStringLiteral("整理券番号のない枠を表示しない"), page),
                             16, 198, 480, 20);
    chkHideUnusedCells->setObjectName(QStringLiteral("chkHideUnusedCells"));
    // Narrower than the two boxes above: 16 + 264 ends at 280, where the seconds box on the same
    // line begins.
    chkEnglishStrip = put(new QCheckBox(QStringLiteral("停留所名を英語名と交互に表示する"), page),
                          16, 222, 264, 20);
    chkEnglishStrip->setObjectName(QStringLiteral("chkEnglishStrip"));
    chkEnglishStrip->setToolTip(QStringLiteral(
        "路線の英語名（K-names.csv）がある停留所は、日本語名と英語名を交互に表示します"));
    spnEnglishSeconds = put(new QSpinBox(page), 280, 220, 70, 22);
    spnEnglishSeconds->setObjectName(QStringLiteral("spnEnglishSeconds"));
    spnEnglishSeconds->setRange(1, BoardSettings::MaxEnglishSeconds);
    label(page, QStringLiteral("秒ずつ（1〜30）"), 356, 224, 200);

    QLabel *note =
        label(page,
              QStringLiteral("整理券番号の数が枠の数より多いときは、発行済みの整理券番号の"
                             "ページを順に切り替えて表示します（データ送りのときは運賃のある最新の"
                             "整理券番号のページから）。枠に入りきらない運賃は「---」で"
                             "表示します。列数を超える列は、情報用数字や発車音の列として"
                             "使えます。"),
              16, 252, 480, 90);
    // The text has no line breaks, so without wrapping it would run out of the label as one long
    // line.
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void frmOption::showBoardShape()
{
    const Settings &shape = m_settings;
    spnFareColumns->setValue(shape.FareColumns());
    spnPageSeconds->setValue(shape.PageSeconds());
    // A stored digit count other than 4 selects the three-digit button. If the four-digit button
    // changes state here, its handler rewrites the row texts and the list position stays valid.
    optFareDigits[shape.FareDigits() == 4 ? 1 : 0]->setChecked(true);
    // A row count out of range is pulled in before it becomes a position: 0 becomes 1 and selects
    // entry 0. The list thus has a selection, and applyBoardShape does not read back -1 as zero
    // rows.
    cboRows->setCurrentIndex(std::clamp(shape.Rows(), 1, BoardSettings::MaxRows) - 1);
    chkWideStrip->setChecked(shape.WideStrip());
    chkHideUnusedCells->setChecked(shape.HideUnusedCells());
    chkEnglishStrip->setChecked(shape.board().englishStrip);
    spnEnglishSeconds->setValue(shape.board().englishSeconds);
}

void frmOption::applyBoardShape()
{
    // The board follows the model's change notice.
    m_settings.setBoardShape(spnFareColumns->value(), spnPageSeconds->value(),
                             optFareDigits[1]->isChecked() ? 4 : 3, cboRows->currentIndex() + 1,
                             chkWideStrip->isChecked(), chkHideUnusedCells->isChecked());
    // The two English values are not among the arguments of setBoardShape, so they go in
    // separately, and only when one of them differs from the model.
    if (chkEnglishStrip->isChecked() != m_settings.board().englishStrip ||
        spnEnglishSeconds->value() != m_settings.board().englishSeconds)
        m_settings.changeBoard([this](BoardSettings &b) {
            b.englishStrip = chkEnglishStrip->isChecked();
            b.englishSeconds = spnEnglishSeconds->value();
        });
}
