#include "settings/frmOption.h"

#include "panel/frmCtl.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"
#include "settings/mdlIniIoEx.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// A list takes a stored position only if it names an entry, or -1 for none.
ErrInfo setListIndex(QComboBox *combo, qint16 index)
{
    if (index < -1 || index >= combo->count())
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    combo->setCurrentIndex(index);
    return {};
}

// A stored option state: selecting runs the button's selection handling and deselects its
// group; deselecting selects no other button.
void setOption(QAbstractButton *button, qint16 state)
{
    button->setChecked(state != 0);
}

qint16 optionState(const QAbstractButton *button)
{
    return button->isChecked() ? mdlIniIoEx::OptionOn : mdlIniIoEx::OptionOff;
}

int choice(std::initializer_list<const QAbstractButton *> buttons)
{
    int index = 0;
    for (const QAbstractButton *b : buttons) {
        if (b->isChecked())
            return index;
        ++index;
    }
    return -1;
}

} // namespace

QString frmOption::FareDataDir() const
{
    return Text2[0]->text();
}

QString frmOption::TapeDataDir() const
{
    return Text2[1]->text();
}

int frmOption::SeiriNumAuto() const
{
    return Check1->Value();
}

quint32 frmOption::SeiriNumColor(int k) const
{
    return Command5.at(k)->BackColor();
}

int frmOption::SeiriNumStyle() const
{
    return Combo2->currentIndex();
}

int frmOption::SeiriNumZeroPad() const
{
    return Check2->Value();
}

int frmOption::PanelAssign() const
{
    return choice({Option3[0], Option3[1]});
}

int frmOption::PanelSource(int k) const
{
    switch (k) {
    case 0:
        return choice({Option3[7], Option3[6]});
    case 1:
        return choice({Option3[3], Option3[2]});
    case 2:
        return choice({Option3[4], Option3[5]});
    default:
        return -1;
    }
}

QString frmOption::PanelFile(int k) const
{
    return txtSelectPanel.at(k)->text();
}

quint32 frmOption::DigitBackColor() const
{
    return Command8[0]->BackColor();
}

quint32 frmOption::DigitBaseForeColor() const
{
    return Command8[1]->BackColor();
}

quint32 frmOption::DigitForeColor() const
{
    return Command8[2]->BackColor();
}

int frmOption::InfoStopOrder() const
{
    return Check3[0]->Value();
}

int frmOption::InfoStopOrderCell() const
{
    return Combo4[0]->currentIndex();
}

int frmOption::InfoCountFromZero() const
{
    return Check3[4]->Value();
}

int frmOption::InfoSeiriNum() const
{
    return Check3[1]->Value();
}

int frmOption::InfoSeiriNumCell() const
{
    return Combo4[1]->currentIndex();
}

int frmOption::InfoRouteNum() const
{
    return Check3[2]->Value();
}

int frmOption::InfoRouteNumCell() const
{
    return Combo4[2]->currentIndex();
}

int frmOption::InfoColumn() const
{
    return Check3[3]->Value();
}

int frmOption::InfoColumnIndex() const
{
    return Combo4[4]->currentIndex();
}

int frmOption::InfoColumnCell() const
{
    return Combo4[3]->currentIndex();
}

quint32 frmOption::ChimeiBackColor() const
{
    return Command9[0]->BackColor();
}

quint32 frmOption::ChimeiForeColor() const
{
    return Command9[1]->BackColor();
}

int frmOption::ChimeiFontMode() const
{
    return Combo3->currentIndex();
}

int frmOption::ChimeiBold() const
{
    return Check4->Value();
}

int frmOption::TsugiwaMode() const
{
    return Combo6->currentIndex();
}

quint32 frmOption::TsugiwaColor() const
{
    return Command9[2]->BackColor();
}

int frmOption::TsugiwaFontMode() const
{
    return Combo5->currentIndex();
}

int frmOption::TsugiwaBold() const
{
    return Check5->Value();
}

QString frmOption::RouteSetSound() const
{
    return txtSelectSound[0]->text();
}

QString frmOption::ResetSound() const
{
    return txtSelectSound[1]->text();
}

int frmOption::StepSoundByColumn() const
{
    return choice({Option2[0], Option2[1]});
}

bool frmOption::StepSoundSync() const
{
    return Option6[0]->isChecked();
}

QString frmOption::StepSound() const
{
    return txtSelectSound[7]->text();
}

int frmOption::StepSoundColumn() const
{
    return Combo1->currentIndex();
}

QString frmOption::StepSound1() const
{
    return txtSelectSound[8]->text();
}

QString frmOption::StepSound2() const
{
    return txtSelectSound[9]->text();
}

QString frmOption::StepSound3() const
{
    return txtSelectSound[10]->text();
}

int frmOption::PreAnnounceByFlag() const
{
    return choice({Option2[2], Option2[3]});
}

bool frmOption::PreAnnounceSync() const
{
    return Option7[0]->isChecked();
}

QString frmOption::PreAnnounceSound() const
{
    return txtSelectSound[3]->text();
}

QString frmOption::PreAnnounceSound1() const
{
    return txtSelectSound[4]->text();
}

QString frmOption::PreAnnounceSound2() const
{
    return txtSelectSound[5]->text();
}

QString frmOption::PreAnnounceSound3() const
{
    return txtSelectSound[6]->text();
}

int frmOption::UseSeiriPreview() const
{
    return chkUseSeiriPrev->Value();
}

QString frmOption::SeiriPluginFile() const
{
    return txtSeiriPlgDir->text();
}

int frmOption::SeiriDateMode() const
{
    return choice({Option4[0], Option4[1], Option4[2]});
}

QString frmOption::SeiriFixedDate() const
{
    return Label10->text();
}

void frmOption::GetOptionInfo()
{
    mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();

    r.Folder.FareDataDir = Text2[0]->text();
    r.Folder.TapeDataDir = Text2[1]->text();

    auto &p = r.Panel;
    p.SeiriNumAuto = qint16(Check1->Value());
    for (int k = 0; k < 3; ++k)
        p.SeiriNumColor[k] = Command5[k]->BackColor();
    p.SeiriNumStyle = qint16(Combo2->currentIndex());
    p.SeiriNumZeroPad = qint16(Check2->Value());
    p.PanelAssign = {optionState(Option3[0]), optionState(Option3[1])};
    p.PanelSource[0] = {optionState(Option3[7]), optionState(Option3[6])};
    p.PanelSource[1] = {optionState(Option3[3]), optionState(Option3[2])};
    p.PanelSource[2] = {optionState(Option3[4]), optionState(Option3[5])};
    for (int k = 0; k < 3; ++k)
        p.PanelFile[k] = txtSelectPanel[k]->text();

    auto &d = r.DegitColor;
    d.DigitBackColor = Command8[0]->BackColor();
    d.DigitBaseForeColor = Command8[1]->BackColor();
    d.DigitForeColor = Command8[2]->BackColor();
    d.InfoStopOrder = qint16(Check3[0]->Value());
    d.InfoStopOrderCell = qint16(Combo4[0]->currentIndex());
    d.InfoCountFromZero = qint16(Check3[4]->Value());
    d.InfoSeiriNum = qint16(Check3[1]->Value());
    d.InfoSeiriNumCell = qint16(Combo4[1]->currentIndex());
    d.InfoRouteNum = qint16(Check3[2]->Value());
    d.InfoRouteNumCell = qint16(Combo4[2]->currentIndex());
    d.InfoColumn = qint16(Check3[3]->Value());
    d.InfoColumnIndex = qint16(Combo4[4]->currentIndex());
    d.InfoColumnCell = qint16(Combo4[3]->currentIndex());

    auto &c = r.Chimei;
    c.ChimeiBackColor = Command9[0]->BackColor();
    c.ChimeiForeColor = Command9[1]->BackColor();
    c.ChimeiFontMode = qint16(Combo3->currentIndex());
    c.ChimeiBold = qint16(Check4->Value());
    c.TsugiwaMode = qint16(Combo6->currentIndex());
    c.TsugiwaColor = Command9[2]->BackColor();
    c.TsugiwaFontMode = qint16(Combo5->currentIndex());
    c.TsugiwaBold = qint16(Check5->Value());

    auto &s = r.Sound;
    s.RouteSetSound = txtSelectSound[0]->text();
    s.ResetSound = txtSelectSound[1]->text();
    s.StepSoundByColumn = {optionState(Option2[0]), optionState(Option2[1])};
    s.StepSoundSync = {optionState(Option6[0]), optionState(Option6[1])};
    s.StepSound = txtSelectSound[7]->text();
    s.StepSoundColumn = qint16(Combo1->currentIndex());
    s.StepSound1 = txtSelectSound[8]->text();
    s.StepSound2 = txtSelectSound[9]->text();
    s.StepSound3 = txtSelectSound[10]->text();
    s.PreAnnounceByFlag = {optionState(Option2[2]), optionState(Option2[3])};
    s.PreAnnounceSync = {optionState(Option7[0]), optionState(Option7[1])};
    s.PreAnnounceSound = txtSelectSound[3]->text();
    s.PreAnnounceSound1 = txtSelectSound[4]->text();
    s.PreAnnounceSound2 = txtSelectSound[5]->text();
    s.PreAnnounceSound3 = txtSelectSound[6]->text();

    auto &t = r.Seiriken;
    t.UseSeiriPreview = qint16(chkUseSeiriPrev->Value());
    t.SeiriPluginFile = txtSeiriPlgDir->text();
    for (int k = 0; k < 3; ++k)
        t.SeiriDateMode[k] = optionState(Option4[k]);
    t.SeiriFixedDate = Label10->text();
}

ErrInfo frmOption::SetOptionInfo()
{
    const mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();

    // 1. Folders and the ticket-number and panel page.
    Text2[0]->setText(r.Folder.FareDataDir);
    Text2[1]->setText(r.Folder.TapeDataDir);
    const auto &p = r.Panel;
    if (ErrInfo e = Check1->setValue(p.SeiriNumAuto))
        return e;
    for (int k = 0; k < 3; ++k)
        Command5[k]->setBackColor(p.SeiriNumColor[k]);
    if (ErrInfo e = setListIndex(Combo2, p.SeiriNumStyle))
        return e;
    if (ErrInfo e = Check2->setValue(p.SeiriNumZeroPad))
        return e;
    setOption(Option3[0], p.PanelAssign[0]);
    setOption(Option3[1], p.PanelAssign[1]);
    setOption(Option3[7], p.PanelSource[0][0]);
    setOption(Option3[6], p.PanelSource[0][1]);
    setOption(Option3[3], p.PanelSource[1][0]);
    setOption(Option3[2], p.PanelSource[1][1]);
    setOption(Option3[4], p.PanelSource[2][0]);
    setOption(Option3[5], p.PanelSource[2][1]);
    for (int k = 0; k < 3; ++k)
        txtSelectPanel[k]->setText(p.PanelFile[k]);

    // 2. The panel picture of the current backlight state.
    if (m_ctl)
        m_ctl->Option4_Click(backlightState());

    // 3. Digit colours and information digits.
    const auto &d = r.DegitColor;
    Command8[0]->setBackColor(d.DigitBackColor);
    Command8[1]->setBackColor(d.DigitBaseForeColor);
    Command8[2]->setBackColor(d.DigitForeColor);
    if (ErrInfo e = Check3[0]->setValue(d.InfoStopOrder))
        return e;
    if (ErrInfo e = setListIndex(Combo4[0], d.InfoStopOrderCell))
        return e;
    if (ErrInfo e = Check3[4]->setValue(d.InfoCountFromZero))
        return e;
    if (ErrInfo e = Check3[1]->setValue(d.InfoSeiriNum))
        return e;
    if (ErrInfo e = setListIndex(Combo4[1], d.InfoSeiriNumCell))
        return e;
    if (ErrInfo e = Check3[2]->setValue(d.InfoRouteNum))
        return e;
    if (ErrInfo e = setListIndex(Combo4[2], d.InfoRouteNumCell))
        return e;
    if (ErrInfo e = Check3[3]->setValue(d.InfoColumn))
        return e;
    if (ErrInfo e = setListIndex(Combo4[4], d.InfoColumnIndex))
        return e;
    if (ErrInfo e = setListIndex(Combo4[3], d.InfoColumnCell))
        return e;

    // 4. The preview digit.
    showPreviewColours();

    // 5. The stop-name strip.
    const auto &c = r.Chimei;
    Command9[0]->setBackColor(c.ChimeiBackColor);
    Command9[1]->setBackColor(c.ChimeiForeColor);
    if (ErrInfo e = setListIndex(Combo3, c.ChimeiFontMode))
        return e;
    if (ErrInfo e = Check4->setValue(c.ChimeiBold))
        return e;
    if (ErrInfo e = setListIndex(Combo6, c.TsugiwaMode))
        return e;
    Command9[2]->setBackColor(c.TsugiwaColor);
    if (ErrInfo e = setListIndex(Combo5, c.TsugiwaFontMode))
        return e;
    if (ErrInfo e = Check5->setValue(c.TsugiwaBold))
        return e;

    // 6. Sounds.
    const auto &s = r.Sound;
    txtSelectSound[0]->setText(s.RouteSetSound);
    txtSelectSound[1]->setText(s.ResetSound);
    setOption(Option6[0], s.StepSoundSync[0]);
    setOption(Option6[1], s.StepSoundSync[1]);
    setOption(Option2[0], s.StepSoundByColumn[0]);
    setOption(Option2[1], s.StepSoundByColumn[1]);
    txtSelectSound[7]->setText(s.StepSound);
    if (ErrInfo e = setListIndex(Combo1, s.StepSoundColumn))
        return e;
    txtSelectSound[8]->setText(s.StepSound1);
    txtSelectSound[9]->setText(s.StepSound2);
    txtSelectSound[10]->setText(s.StepSound3);
    setOption(Option7[0], s.PreAnnounceSync[0]);
    setOption(Option7[1], s.PreAnnounceSync[1]);
    setOption(Option2[2], s.PreAnnounceByFlag[0]);
    setOption(Option2[3], s.PreAnnounceByFlag[1]);
    txtSelectSound[3]->setText(s.PreAnnounceSound);
    txtSelectSound[4]->setText(s.PreAnnounceSound1);
    txtSelectSound[5]->setText(s.PreAnnounceSound2);
    txtSelectSound[6]->setText(s.PreAnnounceSound3);

    // 7. Ticket preview.
    const auto &t = r.Seiriken;
    if (ErrInfo e = chkUseSeiriPrev->setValue(t.UseSeiriPreview))
        return e;
    txtSeiriPlgDir->setText(t.SeiriPluginFile);
    for (int k = 0; k < 3; ++k)
        setOption(Option4[k], t.SeiriDateMode[k]);
    Label10->setText(t.SeiriFixedDate);

    // 8. The plugin named above is read again and its properties listed.
    restorePlugin();

    return {};
}
