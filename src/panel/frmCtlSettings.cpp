#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "app/WindowPlace.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/Backlight.h"
#include "settings/Settings.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWindow>

namespace {

// A stored slider value outside the slider's range is refused, as the slider refuses it.
ErrInfo setSlider(QScrollBar *slider, qint32 value)
{
    if (value < slider->minimum() || value > slider->maximum())
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    slider->setValue(value);
    return {};
}

} // namespace

void frmCtl::connectSettingsHandlers()
{
    for (int k = 0; k < 3; ++k) {
        connect(Option4[k], &QPushButton::clicked, this, [this, k] { Option4_Click(qint16(k)); });
    }
    connect(Command4, &QPushButton::clicked, this, &frmCtl::Command4_Click);
    connect(m_display, &Form1::reshaped, this, &frmCtl::boardReshaped);
    connect(Check2, &QCheckBox::stateChanged, this, &frmCtl::displayChanged);
    // The model holds what the panel's controls show, from every change.
    connect(Check2, &QCheckBox::stateChanged, this, &frmCtl::keepCtrlData);
    connect(Check4, &QAbstractButton::toggled, this, &frmCtl::keepCtrlData);
    keepCtrlData();
}

void frmCtl::Option4_Click(qint16 index)
{
    if (index < 0 || index > 2)
        return;
    Form1 &display = *m_display;
    const Settings &options = m_settings;
    const quint32 colour = options.SeiriNumColor(index);

    ErrInfo failure;
    if (options.PanelAssign() == 1 && options.PanelSource(index) == 1) {
        const QString file = options.PanelFile(index);
        // A user file that has gone keeps the picture shown, without a word.
        if (ApiLib::FileExist(file)) {
            QImage picture;
            failure = Backlight::LoadPanelPicture(file, picture);
            if (!failure)
                display.setPicture(picture);
        }
    } else {
        display.setPicture(display.builtInPicture(index));
    }
    if (failure)
        ApiLib::MsgBox(this, Backlight::ErrorMessage(failure.Number), ApiLib::vbCritical,
                       QStringLiteral("エラー"));

    display.setTicketLabelColour(ApiLib::OleColor(colour));
    Q_EMIT displayChanged();
}

qint16 frmCtl::backlightState() const
{
    if (Option4[0]->isChecked())
        return 0;
    return Option4[1]->isChecked() ? 1 : 2;
}

void frmCtl::keepCtrlData()
{
    m_settings.change([this](mdlIniIoEx::SettingsFile &f) {
        mdlIniIoEx::CtrlData &c = f.Ctrl;
        c.nEntryPanel = nEntryPanel;
        c.ScrollSpeed = HScroll1[0]->value();
        c.ScrollInterval = HScroll1[1]->value();
        c.NightFare =
            Check2->checkState() == Qt::PartiallyChecked ? 2 : (Check2->isChecked() ? 1 : 0);
        c.SeiriPreviewOpen = Check4->isChecked() ? 1 : 0;
    });
}

void frmCtl::GetCtrlDataInfo(mdlIniIoEx::CtrlData &c) const
{
    c = m_settings.file().Ctrl;
    c.ControlPanelLeft = ApiLib::pxToTwips(x());
    c.ControlPanelTop = ApiLib::pxToTwips(y());
}

ErrInfo frmCtl::SetCtrlDataInfo()
{
    // A copy: the model follows the controls as they take the values, and a take that
    // stops leaves in it what the controls hold.
    const mdlIniIoEx::CtrlData c = m_settings.file().Ctrl;
    const auto kept = qScopeGuard([this] { keepCtrlData(); });
    // The stored place is the frame's, as it was taken. A place that would leave the panel
    // mostly off the screens is brought onto one.
    const QPoint stored(ApiLib::twipsToPxRounded(c.ControlPanelLeft),
                        ApiLib::twipsToPxRounded(c.ControlPanelTop));
    m_restoredPlace =
        WindowPlace::onScreen(QRect(stored, frameGeometry().size()), WindowPlace::availableAreas());
    move(m_restoredPlace);
    // Until a window manager has framed the panel, Qt takes that place for the client area
    // (the frame then lands a title bar higher at every start): placed again once it is on
    // screen with its frame known, which may be some events after its first expose.
    if (QWindow *window = windowHandle(); window && !window->isExposed())
        window->installEventFilter(this);

    if (ErrInfo e = setSlider(HScroll1[0], c.ScrollSpeed))
        return e;
    if (ErrInfo e = setSlider(HScroll1[1], c.ScrollInterval))
        return e;

    nEntryPanel = c.nEntryPanel;
    // The preview toggle has two states; a greyed value counts as pressed.
    if (c.SeiriPreviewOpen < 0 || c.SeiriPreviewOpen > 2)
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    const bool open = c.SeiriPreviewOpen != 0;
    if (Check4->isChecked() != open) {
        Check4->setChecked(open);
        Check4_Click();
    }
    switch (c.NightFare) {
    case 0:
        Check2->setCheckState(Qt::Unchecked);
        break;
    case 1:
        Check2->setCheckState(Qt::Checked);
        break;
    case 2:
        Check2->setTristate(true);
        Check2->setCheckState(Qt::PartiallyChecked);
        break;
    default:
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    }

    Frame1_DblClick(nEntryPanel);
    return {};
}

void frmCtl::Command4_Click()
{
    m_display->setEnabled(false);
    setEnabled(false);
    // A dialog built now has just copied the settings in; one built before copies them
    // again, for what changed since it was last shown.
    const bool built = m_display->hasOptions();
    frmOption &options = *m_display->options();
    if (built)
        options.showSettings();
    // Kept off the task bar and above the panel while it is shown.
    options.winId();
    if (QWindow *w = options.windowHandle())
        w->setTransientParent(windowHandle());
    options.exec();
    m_display->setEnabled(true);
    setEnabled(true);

    m_display->showStopName(QString());
    m_display->showStopName(m_fare.row(m_fare.nDataPos + 1).strChimei);
}

void frmCtl::seirikenPluginChosen(const QString &file, const Zelk4Res::PlgInfo &info)
{
    setSeirikenPreviewSize(QSize(info.PreviewWidth, info.PreviewHeight));
    if (info.CompanyCount >= 1)
        loadSeirikenCompanies(file);
    // The resized preview is blank: the stop on the display gets its ticket from the plugin
    // just chosen at once, not at the next step. Before the first reset, or with the
    // display cleared, there is no stop to draw.
    if (Check1->isEnabled() && !Check1->isChecked())
        drawSeirikenPreview(qint16(m_fare.nDataPos + 1), file);
}

void frmCtl::applySettings()
{
    mdlPanel::SetProp(*m_display);
}

void frmCtl::boardReshaped()
{
    // The stop on the board fills the cells of the new shape; a cleared board stays dark.
    // The shape is mostly changed from the options dialog, while the panel is disabled
    // under it: display clear counts as enabled when it is so within the panel.
    if (Check1->isEnabledTo(this) && !Check1->isChecked())
        DispData(qint16(m_fare.nDataPos + 1));
}

QWidget *frmCtl::dialogOwner()
{
    if (m_display && m_display->isBoardFullScreen())
        return m_display;
    return this;
}

void frmCtl::reject()
{
    // QDialog would hide the panel without asking, leaving a program that cannot be ended.
    close();
}

void frmCtl::closeEvent(QCloseEvent *event)
{
    // The route editor's unsaved changes are asked about before the program is.
    if (!closeRouteEditor()) {
        event->ignore();
        return;
    }
    if (ApiLib::MsgBox(this, QStringLiteral("ミラセルを終了しますか？"),
                       ApiLib::vbYesNo + ApiLib::vbQuestion,
                       QStringLiteral("ミラセルの終了確認")) != ApiLib::vbYes) {
        event->ignore();
        return;
    }
    event->accept();
    endRun(true);
}

void frmCtl::endRun(bool saveSettings)
{
    m_display->showStopName(QString());
    m_display->DeleteRgn();
    hKeyRgn = {};
    mdlSndAPI::SndCloseAll();
    mdlM_Tape::TapeRelease();
    if (saveSettings)
        mdlIniIoEx::SaveSettings(*m_display);

    // Ends the run without asking any other window: the main loop (and any message box
    // open in it) returns at once.
    m_display->hide();
    QCoreApplication::exit(0);
}

bool frmCtl::eventFilter(QObject *watched, QEvent *event)
{
    if (QWindow *window = windowHandle();
        watched == window && WindowPlace::framedOnScreen(*window, *event)) {
        watched->removeEventFilter(this);
        // The widget learns the frame only at its next move and would still take the place
        // for the client area's: the client area is placed inside the frame as it is now.
        const QMargins frame = window->frameMargins();
        if (window->framePosition() != m_restoredPlace)
            setGeometry(QRect(m_restoredPlace + QPoint(frame.left(), frame.top()), size()));
    }
    return QDialog::eventFilter(watched, event);
}
