#include "panel/frmCtl.h"

#include "sound/SpeechEngine.h"

#include "app/Form1.h"
#include "base/ApiLib.h"
#include "panel/EntryFrame.h"
#include "panel/SeirikenPreview.h"
#include "panel/SeirikenPreviewArea.h"
#include "panel/TickCheckBox.h"
#include "panel/WrapButton.h"
#include "settings/mdlIniIoEx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace {

using ApiLib::twipsToPx;

// The panel is laid out in twips, as designed; controls inside a frame are placed
// relative to it.
void place(QWidget *w, int x, int y, int width, int height)
{
    w->setGeometry(ApiLib::twipsRect(x, y, width, height));
}

QFont face(const char *family, double points, bool bold = false)
{
    return ApiLib::DesignFont(QString::fromUtf8(family), points, bold);
}

// A frame that carries a style sheet holds the looks of everything in it, and each control
// names its look with the "look" property: one sheet to parse and apply per frame instead
// of one per control, the same pixels.
void setLook(QWidget *w, const char *look)
{
    w->setProperty("look", QString::fromLatin1(look));
}

QLabel *label(QWidget *parent, const QString &text, const char *look)
{
    auto *l = new QLabel(text, parent);
    setLook(l, look);
    return l;
}

// The two entry frames: digit lists, and the keypad with its read-out.
const QString kEntryFrameLooks = QStringLiteral(
    "EntryFrame { background: black; }"
    "QLabel[look=\"whiteOnBlack\"] { color: white; background: black; }"
    "QListWidget[look=\"digits\"] { background: white; color: black; "
    "border: 1px inset gray; padding: 0px; }"
    "QFrame[look=\"black\"] { background: black; }"
    "QLabel[look=\"readOutBox\"] { background: black; border: 1px solid gray; }"
    "QLabel[look=\"orange\"] { color: #FF8000; background: transparent; }"
    "QPushButton[look=\"digitKey\"] { background: #E0E0E0; color: black; border: none; }"
    "QPushButton[look=\"digitKey\"]:pressed { background: #B0B0B0; }"
    "QPushButton[look=\"functionKey\"] { background: #FFFF00; color: black; border: none; }"
    "QPushButton[look=\"functionKey\"]:pressed { background: #C8C800; }"
    // The focus mark lies inside the key's rounded shape, which cuts off its edge.
    "QPushButton[look=\"digitKey\"]:focus, QPushButton[look=\"functionKey\"]:focus "
    "{ border: 2px solid #0000C0; margin: 2px; }");

// Design client size of the panel, in twips, with the preview folded in.
constexpr int kClientWidth = 5295;
constexpr int kClientHeight = 2595;

// Qt hands a widget's font down to its children, except through a widget with a style
// sheet of its own: the controls in the panel's styled frames would show the desktop's
// default face instead of the panel's. Every control without a font of its own takes its
// parent's, parents first, as it would without the sheets.
void handDownThePanelFont(QWidget *panel)
{
    const QList<QWidget *> controls = panel->findChildren<QWidget *>();
    for (QWidget *w : controls) {
        if (!w->testAttribute(Qt::WA_SetFont) && w->parentWidget() && !w->isWindow() &&
            w->font() != w->parentWidget()->font())
            w->setFont(w->parentWidget()->font());
    }
}

} // namespace

frmCtl::frmCtl(Form1 *display)
    : QDialog(nullptr)
    , m_display(display)
    , m_settings(display->settings())
{
    setObjectName(QStringLiteral("frmCtl"));
    setWindowTitle(QStringLiteral("集中操作盤"));
    // A fixed dialog frame without minimise and maximise buttons, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(face("ＭＳ Ｐゴシック", 9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));

    buildEntryFrames();
    buildControls();
    handDownThePanelFont(this);
    connectFareHandlers();
    connectSettingsHandlers();
    connectTapeHandlers();
    connectRide();
    connectKeyboard();
    mdlM_Tape::setPanel(this);
}

frmCtl::~frmCtl()
{
    mdlM_Tape::setPanel(nullptr);
}

void frmCtl::buildEntryFrames()
{
    for (int i = 0; i < 2; ++i) {
        Frame1[i] = new EntryFrame(i, this);
        // The list frame starts behind the keypad, which covers it whole: it takes its
        // looks and is shown when it first comes forward (showListFrame).
        if (i == 1)
            Frame1[i]->setStyleSheet(kEntryFrameLooks);
        else
            Frame1[i]->hide();
        place(Frame1[i], 30, -60, 1995, 2625);
        connect(Frame1[i], &EntryFrame::doubleClicked, this, &frmCtl::frameDoubleClicked);
    }

    // Frame 0: digit lists, which are made when first wanted (buildDigitLists).
    QWidget *f = Frame1[0];
    Label5 = label(f, QStringLiteral("系統設定"), "whiteOnBlack");
    Label5->setFont(face("ＭＳ Ｐゴシック", 14.25));
    Label5->setAlignment(Qt::AlignCenter);
    place(Label5, 225, 255, 1530, 375);
    Label6 = label(f, QStringLiteral("系　統"), "whiteOnBlack");
    Label6->setAlignment(Qt::AlignCenter);
    place(Label6, 240, 705, 705, 240);
    Label7 = label(f, QStringLiteral("区間"), "whiteOnBlack");
    place(Label7, 1425, 705, 360, 240);

    Picture1 = new QFrame(f);
    setLook(Picture1, "black");
    place(Picture1, 1065, 825, 165, 465);
    Command1[0] = new QPushButton(QStringLiteral("リセット"), f);
    place(Command1[0], 105, 1455, 1845, 315);

    // Frame 1: keypad.
    f = Frame1[1];
    Label9 = new QLabel(f);
    Label9->setFrameStyle(QFrame::Box | QFrame::Plain);
    setLook(Label9, "readOutBox");
    place(Label9, 255, 165, 1545, 330);
    const QFont readOut = face("ＭＳ ゴシック", 14.25);
    Label2[0] = label(f, QString(), "orange");
    Label2[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label2[0], 225, 180, 810, 315);
    Label2[1] = label(f, QStringLiteral("-"), "orange");
    place(Label2[1], 1125, 180, 150, 150);
    Label2[2] = label(f, QString(), "orange");
    Label2[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label2[2], 1290, 180, 465, 270);
    for (QLabel *l : Label2)
        l->setFont(readOut);

    constexpr std::array<int, 3> keyX{330, 810, 1290};
    constexpr std::array<int, 4> keyY{570, 975, 1395, 1815};
    // Key index → row and column on the keypad.
    constexpr std::array<std::pair<int, int>, 12> keyAt{{{3, 0},
                                                         {2, 0},
                                                         {2, 1},
                                                         {2, 2},
                                                         {1, 0},
                                                         {1, 1},
                                                         {1, 2},
                                                         {0, 0},
                                                         {0, 1},
                                                         {0, 2},
                                                         {3, 1},
                                                         {3, 2}}};
    for (int k = 0; k < 12; ++k) {
        const bool digit = k <= 9;
        auto *key =
            new QPushButton(digit ? QString::number(k)
                                  : (k == 10 ? QStringLiteral("系統") : QStringLiteral("区間")),
                            f);
        key->setFont(face("ＭＳ Ｐゴシック", digit ? 15.75 : 8.25, true));
        setLook(key, digit ? "digitKey" : "functionKey");
        const auto [row, col] = keyAt[k];
        place(key, keyX[col], keyY[row], 450, k == 0 ? 405 : 390);
        CommandButton1[k] = key;
    }
    Command1[1] = new QPushButton(QStringLiteral("リセット"), f);
    place(Command1[1], 330, 2250, 1380, 315);
}

void frmCtl::showListFrame()
{
    buildDigitLists();
    if (!Frame1[0]->isHidden())
        return;
    Frame1[0]->setStyleSheet(kEntryFrameLooks);
    handDownThePanelFont(Frame1[0]);
    Frame1[0]->show();
}

void frmCtl::buildDigitLists()
{
    if (m_digitListsBuilt)
        return;
    m_digitListsBuilt = true;
    QWidget *f = Frame1[0];
    const auto makeList = [f](int x, int width, QWidget *under) {
        auto *list = new QListWidget(f);
        for (int d = 0; d <= 9; ++d)
            list->addItem(QString::number(d));
        list->setFont(face("ＭＳ ゴシック", 12.75));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setCurrentRow(-1);
        list->clearSelection();
        setLook(list, "digits");
        place(list, x, 915, width, 315);
        // In the frame's stacking as if made with it: over the captions, under the
        // separator (route lists) and the reset button (section lists).
        list->stackUnder(under);
        handDownThePanelFont(list);
        if (f->isVisible())
            list->show();
        return list;
    };
    // Each route list overlaps the next one to its right, which is drawn over it.
    constexpr std::array<int, 5> routeX{90, 285, 480, 675, 870};
    for (std::size_t i = 0; i < 5; ++i)
        List2.m_lists[i] = makeList(routeX[i], 465, Picture1);
    constexpr std::array<int, 3> sectionX{1230, 1470, 1710};
    for (std::size_t i = 0; i < 3; ++i)
        List3.m_lists[i] = makeList(sectionX[i], 225, Command1[0]);
    connectDigitLists();
    digitListKeys();
}

void frmCtl::buildControls()
{
    Check1 = new QPushButton(QStringLiteral("表示消去"), this);
    Check1->setCheckable(true);
    Check1->setEnabled(false);
    place(Check1, 2130, 75, 1275, 375);

    const QString yellow = QStringLiteral(
        "QPushButton { background: #FFFF00; color: black; border: 2px outset #C8C800; }"
        "QPushButton:pressed { border-style: inset; }"
        "QPushButton:disabled { color: #808000; }"
        "QPushButton:focus { border: 2px solid #0000C0; }");
    // The two data keys share one sheet, on a holder of their own that draws nothing and
    // holds nothing else.
    auto *dataKeys = new QWidget(this);
    dataKeys->setObjectName(QStringLiteral("DataKeys"));
    place(dataKeys, 2070, 495, 1350, 750);
    dataKeys->setStyleSheet(yellow);
    Command2[0] = new WrapButton(QStringLiteral("データ戻し"), dataKeys);
    place(Command2[0], 0, 0, 645, 750);
    Command2[1] = new WrapButton(QStringLiteral("データ送り"), dataKeys);
    place(Command2[1], 660, 0, 690, 750);
    for (QPushButton *b : Command2)
        b->setEnabled(false);

    grpM_Tape = new QGroupBox(QStringLiteral("音合使用不可"), this);
    grpM_Tape->setStyleSheet(QStringLiteral("QGroupBox { background: #969696; color: yellow; "
                                            "border: 1px solid #606060; margin-top: 6px; }"
                                            "QGroupBox::title { subcontrol-origin: margin; left: "
                                            "3px; padding: 0 1px; color: yellow; }"));
    place(grpM_Tape, 2085, 1260, 1290, 1275);
    cmdTapeBack = new QPushButton(QStringLiteral("戻し"), grpM_Tape);
    place(cmdTapeBack, 90, 240, 540, 420);
    cmdTapeNext = new QPushButton(QStringLiteral("送り"), grpM_Tape);
    place(cmdTapeNext, 660, 240, 540, 420);
    cmdTapeStop = new QPushButton(QStringLiteral("■"), grpM_Tape);
    place(cmdTapeStop, 90, 750, 540, 420);
    cmdTapeSet = new QPushButton(QStringLiteral("調整"), grpM_Tape);
    place(cmdTapeSet, 660, 750, 540, 420);
    for (QPushButton *b : {cmdTapeBack, cmdTapeNext, cmdTapeStop, cmdTapeSet})
        b->setEnabled(false);
    grpM_Tape->setEnabled(false);

    Frame2 = new QGroupBox(QStringLiteral("バックライト"), this);
    Frame2->setStyleSheet(QStringLiteral(
        "QGroupBox { background: black; color: white; border: 1px solid gray; margin-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 4px; color: white; }"
        "QPushButton { background: #E0E0E0; border: 2px outset #F0F0F0; }"
        "QPushButton[look=\"off\"] { color: black; }"
        "QPushButton[look=\"on1\"] { color: red; }"
        "QPushButton[look=\"on2\"] { color: blue; }"
        "QPushButton:checked { background: #C0C0C0; border-style: inset; }"
        "QPushButton:focus { border: 2px solid #0000C0; }"));
    place(Frame2, 3465, 60, 1695, 720);
    constexpr std::array<int, 3> optionX{75, 615, 1140};
    const std::array<QString, 3> optionText{QStringLiteral("OFF"), QStringLiteral("ON1"),
                                            QStringLiteral("ON2")};
    constexpr std::array<const char *, 3> optionLook{"off", "on1", "on2"};
    for (int i = 0; i < 3; ++i) {
        Option4[i] = new QPushButton(optionText[i], Frame2);
        Option4[i]->setCheckable(true);
        Option4[i]->setAutoExclusive(true);
        setLook(Option4[i], optionLook[i]);
        place(Option4[i], optionX[i], 330, 510, 330);
    }
    Option4[0]->setChecked(true);

    Frame6 = new QFrame(this);
    // The square of the check box stays white; a checked box shows a navy tick in it
    // (TickCheckBox).
    Frame6->setStyleSheet(QStringLiteral(
        "QFrame#Frame6 { background: black; border: 1px solid gray; }"
        "QLabel[look=\"whiteOnBlack\"] { color: white; background: black; }"
        "QLabel[look=\"boxed\"] { color: #FF8000; background: black; border: 1px solid gray; }"
        "QCheckBox { background: #000080; color: #FFFFC0; spacing: 4px; padding-left: 2px; "
        "border: 1px solid #000080; }"
        "QCheckBox:focus { border: 1px dotted #FFFFC0; }"
        "QCheckBox::indicator { width: 9px; height: 9px; background: white; border: 1px solid "
        "#808080; }"));
    Frame6->setObjectName(QStringLiteral("Frame6"));
    place(Frame6, 3450, 780, 1725, 1410);
    Label3[0] = label(Frame6, QStringLiteral("ｽｸﾛｰﾙ速度"), "whiteOnBlack");
    place(Label3[0], 60, 150, 975, 210);
    Label3[1] = label(Frame6, QStringLiteral("ｽｸﾛｰﾙ間隔"), "whiteOnBlack");
    place(Label3[1], 60, 645, 960, 210);
    // Designed with the larger value at the left end: the knob starts at the right.
    HScroll1[0] = new QScrollBar(Qt::Horizontal, Frame6);
    HScroll1[0]->setRange(1, 2000);
    HScroll1[0]->setValue(1);
    place(HScroll1[0], 120, 405, 1440, 180);
    HScroll1[1] = new QScrollBar(Qt::Horizontal, Frame6);
    HScroll1[1]->setRange(0, 3000);
    HScroll1[1]->setValue(0);
    place(HScroll1[1], 135, 900, 1410, 180);
    // Right-to-left puts the minimum at the right end, where the designer's reversed range
    // has it; the arrows and the groove then step the way they point.
    for (QScrollBar *s : HScroll1) {
        s->setLayoutDirection(Qt::RightToLeft);
        s->setPageStep(s->maximum() / 10);
    }
    Label1[0] = label(Frame6, QStringLiteral("1"), "boxed");
    place(Label1[0], 1050, 135, 570, 240);
    Label1[1] = label(Frame6, QStringLiteral("0"), "boxed");
    place(Label1[1], 1050, 615, 570, 240);
    for (QLabel *l : Label1)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Check2 = new TickCheckBox(QStringLiteral("深夜料金"), Frame6);
    place(Check2, 105, 1125, 1515, 270);

    Command4 = new QPushButton(QStringLiteral("設定..."), this);
    place(Command4, 3450, 2250, 840, 300);
    Command8 = new QPushButton(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), this);
    place(Command8, 4290, 2250, 870, 300);
    Check4 = new QPushButton(QStringLiteral(">>"), this);
    Check4->setCheckable(true);
    Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));
    place(Check4, 4935, 45, 330, 300);

    // The panel itself carries no style sheet, and the preview's caption needs only two
    // colours: a palette.
    Label4 = new QLabel(QStringLiteral("整理券プレビュー"), this);
    QPalette whiteOnBlack = Label4->palette();
    whiteOnBlack.setColor(QPalette::WindowText, Qt::white);
    whiteOnBlack.setColor(QPalette::Window, Qt::black);
    Label4->setPalette(whiteOnBlack);
    Label4->setAutoFillBackground(true);
    place(Label4, 5370, 135, 1350, 225);
    picSeirikenPrev = new SeirikenPreview(this);
    place(picSeirikenPrev, SeirikenPreviewArea::Left, SeirikenPreviewArea::Top, 3300, 1395);
    picSeirikenPrev->setPictureSize(picSeirikenPrev->size());
    Combo1 = new QComboBox(this);
    place(Combo1, SeirikenPreviewArea::CompanyListLeft, SeirikenPreviewArea::CompanyListTop, 3000,
          300);

    MnuHide = new QMenu(this);
    MnuHideCopy = MnuHide->addAction(QStringLiteral("コピー(&C)"));

    // Before any saved state the keypad is in front, as it is after restoring the default
    // state (list frame sent behind).
    Frame1[0]->lower();
}

void frmCtl::Form_Load()
{
    if (m_display)
        m_display->setWindowTitle(QStringLiteral("ミラセルケーション - 型番:") +
                                  ApiLib::ProgramBaseName());
    MakeKeyShapes();
    mdlM_Tape::setSettingsFileSource(&mdlIniIoEx::SettingsFilePath);
    mdlM_Tape::TapeInit();
    // The ride waits for the voice to begin before it counts an announcement as sounding.
    if (SpeechEngine *engine = mdlM_Tape::engine())
        connect(engine, &SpeechEngine::speakingStarted, this, [this] {
            m_speechPending = false;
            ++m_speechStarts;
        });
}
