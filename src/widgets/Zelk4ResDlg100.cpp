// The resource library's digit format dialog (Call_dlg100). It previews its choices on a
// real digit, so it lives beside M_Degit: the resource library's other parts need no widget
// of this program, and the digit reaches the dialog through the library's declaration.
#include "ticket/Zelk4ResDialogs.h"

#include "widgets/DegitText.h"
#include "widgets/M_Degit.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace Zelk4Res {

namespace {

// The zero rules in the words the operator knows them by, in ZeroMode order.
const std::array<const char *, 4> ZeroModeCaptions = {
    "0 と空欄は表示しない",
    "0 と空欄は 0 を表示する",
    "-1 は 0 を表示し、0 は表示しない",
    "-1、0 と空欄は 0 を表示する",
};

// The samples of the preview: a fare, and the two values the zero rules are about.
const std::array<int, 3> PreviewSamples = {5, 0, -1};

// Compares as int before narrowing; low must not exceed high, which holds for the limits used
// below because a digit row has at least one cell.
qint16 clamped(qint16 value, int low, int high)
{
    return qint16(std::clamp<int>(value, low, high));
}

// Takes the place of the window: the installed answerer gets the current settings, and only the
// keys present in its answer are copied back, so an absent one leaves the caller's value alone. An
// answer without "result" returns 0, the same as a cancel.
qint32 askAnswerer(qint16 keta, qint16 &zeroMode, qint16 &shift, qint16 &fillZero)
{
    const DialogCall call{QStringLiteral("Call_dlg100"),
                          {{QStringLiteral("Keta"), keta},
                           {QStringLiteral("ZeroMode"), zeroMode},
                           {QStringLiteral("Shift"), shift},
                           {QStringLiteral("FillZero"), fillZero}}};
    const QVariantMap answer = dialogAnswerer()(call);
    const auto take = [&answer](const char *name, qint16 &value) {
        const auto it = answer.constFind(QLatin1String(name));
        if (it != answer.constEnd())
            value = qint16(it->toInt());
    };
    take("ZeroMode", zeroMode);
    take("Shift", shift);
    take("FillZero", fillZero);
    return answer.value(QStringLiteral("result")).toInt();
}

} // namespace

// Edits copies of the three settings in the dialog's own controls and writes them back through the
// references only on OK.
qint32 Call_dlg100(QWidget *owner, qint16 keta, qint16 &zeroMode, qint16 &shift, qint16 &fillZero)
{
    // Checked before any widget is built, so with an answerer installed no window opens and
    // nothing waits for a user.
    if (dialogAnswerer())
        return askAnswerer(keta, zeroMode, shift, fillZero);

    // Brings the count into 1..15, which keeps both spin box ranges valid: a keta of 0 becomes 4
    // cells, giving shifts 0..3 and padding 0..4.
    const qint16 cells = DegitKeta(keta);

    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("数字表示の設定"));
    auto *layout = new QVBoxLayout(&dialog);

    auto *zeroBox = new QGroupBox(QStringLiteral("ゼロ表示"), &dialog);
    auto *zeroLayout = new QVBoxLayout(zeroBox);
    auto *zeroGroup = new QButtonGroup(&dialog);
    for (int mode = 0; mode < int(ZeroModeCaptions.size()); ++mode) {
        auto *button = new QRadioButton(QString::fromUtf8(ZeroModeCaptions[mode]), zeroBox);
        button->setObjectName(QStringLiteral("ZeroMode%1").arg(mode));
        // The button's id is the mode number itself, so checkedId() can be used as ZeroMode
        // without a mapping.
        zeroGroup->addButton(button, mode);
        zeroLayout->addWidget(button);
    }
    // M_Degit keeps a negative mode, for which there is no button; clamping turns -1 into 0 so
    // that button() finds one to check.
    zeroGroup->button(clamped(zeroMode, 0, 3))->setChecked(true);
    layout->addWidget(zeroBox);

    auto *form = new QFormLayout;
    auto *shiftBox = new QSpinBox(&dialog);
    shiftBox->setObjectName(QStringLiteral("Shift"));
    // One less than the cell count, the same limit as M_Degit::setShift, so at least one cell is
    // left for a figure.
    shiftBox->setRange(0, cells - 1);
    shiftBox->setSuffix(QStringLiteral(" 桁"));
    shiftBox->setValue(clamped(shift, 0, cells - 1));
    form->addRow(QStringLiteral("桁ずらし"), shiftBox);
    auto *fillBox = new QSpinBox(&dialog);
    fillBox->setObjectName(QStringLiteral("FillZero"));
    fillBox->setRange(0, cells);
    fillBox->setSuffix(QStringLiteral(" 桁"));
    // Shown in place of the number at the minimum, here 0, which means no padding.
    fillBox->setSpecialValueText(QStringLiteral("なし"));
    fillBox->setValue(clamped(fillZero, 0, cells));
    form->addRow(QStringLiteral("ゼロ埋め"), fillBox);
    layout->addLayout(form);

    // The preview wears the clicked control's own look when there is one.
    auto *previewBox = new QGroupBox(QStringLiteral("プレビュー"), &dialog);
    auto *previewLayout = new QHBoxLayout(previewBox);
    // Null when there is no owner or it is another kind of widget; the previews then keep a new
    // control's colours and use size 1.
    const auto *model = qobject_cast<const M_Degit *>(owner);
    std::array<M_Degit *, PreviewSamples.size()> previews{};
    for (size_t i = 0; i < PreviewSamples.size(); ++i) {
        auto *column = new QVBoxLayout;
        auto *preview = new M_Degit(previewBox);
        preview->setObjectName(QStringLiteral("Preview%1").arg(i));
        preview->setUserSet(false);
        if (model) {
            preview->setBackColor(model->BackColor());
            preview->setBaseForeColor(model->BaseForeColor());
            preview->setDegitForeColor(model->DegitForeColor());
            preview->setDegitStyle(model->DegitStyle());
        }
        preview->setDegitSize(model ? model->DegitSize() : qint16(1));
        // Must come before the first refresh, because setShift and setFillZero limit their values
        // by the current Keta: with 6 cells wanted but still 4 set, a shift of 5 would be cut to
        // 3.
        preview->setKeta(cells);
        previews[i] = preview;
        column->addWidget(preview, 0, Qt::AlignHCenter);
        auto *caption = new QLabel(QStringLiteral("値 %1").arg(PreviewSamples[i]), previewBox);
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        previewLayout->addLayout(column);
    }
    layout->addWidget(previewBox);

    // The value goes last because the three format setters do not repaint; setValue redraws even
    // for an unchanged sample and so picks up all of them.
    const auto refresh = [&] {
        for (size_t i = 0; i < previews.size(); ++i) {
            previews[i]->setShift(qint16(shiftBox->value()));
            previews[i]->setFillZero(qint16(fillBox->value()));
            previews[i]->setZeroMode(qint16(zeroGroup->checkedId()));
            previews[i]->setValue(QVariant::fromValue(qint16(PreviewSamples[i])));
        }
    };
    // Draws the starting settings; the signals are connected only afterwards, so filling in the
    // controls above triggers no refresh.
    refresh();
    // A new choice toggles two buttons, the old one off and the new one on; reacting only to the
    // second refreshes once, when checkedId() is already the new mode.
    QObject::connect(zeroGroup, &QButtonGroup::idToggled, &dialog, [&](int, bool on) {
        if (on)
            refresh();
    });
    QObject::connect(shiftBox, &QSpinBox::valueChanged, &dialog, refresh);
    QObject::connect(fillBox, &QSpinBox::valueChanged, &dialog, refresh);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Keeps the window at the size its contents ask for, whatever cell count and digit size the
    // previews have, and stops the user resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Cancelling or closing the window leaves the caller's three values untouched, which
    // M_Degit::ShowSetDlg relies on when it stores them regardless of the result.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The group is exclusive and began with a checked button, so this is one of 0..3 and not the
    // -1 that means no choice.
    zeroMode = qint16(zeroGroup->checkedId());
    shift = qint16(shiftBox->value());
    fillZero = qint16(fillBox->value());
    return 1;
}

} // namespace Zelk4Res
