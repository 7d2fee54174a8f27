/*
 * Checks which background picture the main window shows, and in which colour it draws its numbers,
 * as the three Option4 buttons of the control window are clicked. The picture files are made once
 * in a temporary folder, while each test gets a freshly started Form1. A test typically sets a
 * file and a colour in the options window, clicks a state, then compares the window's picture and
 * counts coloured pixels in a label. Message boxes go to a hook that records them, so a test can
 * demand one or demand none. The message texts and the picture loader are also tested directly.
 */
#include "Controls.h"
#include "app/Form1.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/Backlight.h"
#include "panel/frmCtl.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/frmOption.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestBacklight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void messageTexts_data();
    void messageTexts();
    void pictureLoading_data();
    void pictureLoading();

    void automaticShowsTheBuiltInPanelInEveryState();
    void userPanelAndBackToBuiltIn();
    void vanishedUserFileKeepsThePictureSilently();
    void userFileThatIsNoPicture_data();
    void userFileThatIsNoPicture();
    void okReappliesTheCurrentState();

private:
    // Pixels of exactly this colour inside ticket-number label 1 on the display window.
    int labelPixels(quint32 colour) const;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    void chooseUserPanel(int k, const QString &path);

    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    // Filled by the hook set in initTestCase and emptied in init, so it holds the boxes of the
    // current test only.
    QList<ApiLib::MsgBoxCall> m_shown;
    // The content of red.bmp. Tests convert it to the format of the window's picture first,
    // because QImage counts images of different formats as unequal.
    QImage m_red;
};

void TestBacklight::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(file(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    // Answers OK at once, so no test stops at a box waiting for a click.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_shown.append(call);
        return int(ApiLib::vbOK);
    });
    m_red = QImage(532, 189, QImage::Format_RGB32);
    m_red.fill(Qt::red);
    QVERIFY(m_red.save(file(QStringLiteral("red.bmp"))));
    // Its size differs from the red picture and the GIF, so the size alone tells which file was
    // loaded.
    QImage blue(100, 50, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // A blue GIF of 2 x 2 pixels, byte by byte (nothing here writes GIF).
    writeFile(QStringLiteral("blue.gif"),
              QByteArray::fromHex("47494638396102000200f000000000ff00000021f90400000000002c0000"
                                  "0000020002000002028451003b"));
    QVERIFY(blue.save(file(QStringLiteral("blue.jpg")), "JPEG"));
    QVERIFY(blue.save(file(QStringLiteral("real.png"))));
    writeFile(QStringLiteral("text.bmp"), "this is not a picture\r\n");
    writeFile(QStringLiteral("empty.bmp"), QByteArray());
    // Needs real.png to be saved already. The copy has PNG bytes under a .bmp name, to show that
    // the content decides and not the extension.
    writeFile(QStringLiteral("png-named.bmp"), [this] {
        QFile f(file(QStringLiteral("real.png")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
}

// Runs before each test and each data row. The list is emptied before the window starts, so a box
// shown during start-up is caught by the last check.
void TestBacklight::init()
{
    m_shown.clear();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    QVERIFY(m_shown.isEmpty());
}

void TestBacklight::cleanup()
{
    m_form.reset();
}

void TestBacklight::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Renders the window to an image and counts exact matches. Blended pixels at the edges of the
// digits don't count, so callers ask for more than 10 pixels and not for a fixed number.
int TestBacklight::labelPixels(quint32 colour) const
{
    const QImage shot = m_form->grab().toImage();
    const QRect r = control<QLabel>(*m_form, "lblSeiriNum", 1)->geometry();
    // Callers pass the same kind of number as they give setBackColor; OleColor turns it into a Qt
    // colour.
    const QRgb want = ApiLib::OleColor(colour).rgb();
    int n = 0;
    // bottom() and right() are the last row and column inside the label, hence <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += (shot.pixel(x, y) | 0xFF000000) == (want | 0xFF000000);
    }
    return n;
}

// Fills in the options only; the picture changes with the next click on Option4 or a call of
// SetProp. k is the state, 0 to 2, the same index as in Option4.
void TestBacklight::chooseUserPanel(int k, const QString &path)
{
    frmOption &o = *m_form->options();
    // The Option3 button that selects a user file for each state: k = 2 checks button 5 and fills
    // txtSelectPanel 2.
    static constexpr int user[3] = {6, 2, 5};
    control<OptionButton>(o, "Option3", 1)->setChecked(true);
    control<OptionButton>(o, "Option3", user[k])->setChecked(true);
    control<QLineEdit>(o, "txtSelectPanel", k)->setText(path);
}

void TestBacklight::messageTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");
    const QString internal = QStringLiteral(
        "　内部的なエラーです。クルリカへ報告してください。エラー場所：frmCtl.Option4_Click()");
    const QString file =
        QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
    const QString device = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
    for (int n : {7, 28, 51})
        QTest::addRow("%d", n) << n << internal;
    for (int n : {53, 75, 76})
        QTest::addRow("%d", n) << n << file;
    for (int n : {57, 68})
        QTest::addRow("%d", n) << n << device;
    QTest::addRow("481") << 481
                         << QStringLiteral(
                                "　指定した画像の内容が不正です。この部分では扱えません。");
    // A number without a reason of its own: the message ends right after the code.
    QTest::addRow("other") << 380 << QString();
}

void TestBacklight::messageTexts()
{
    QFETCH(int, number);
    QFETCH(QString, reason);
    // The reason carries its own leading wide space, so it follows the number directly.
    QCOMPARE(Backlight::ErrorMessage(number), QStringLiteral("エラーです。\r\n\r\nエラーコード：") +
                                                  QString::number(number) + reason);
}

void TestBacklight::pictureLoading_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bmp") << "red.bmp" << 0 << QSize(532, 189);
    QTest::newRow("gif") << "blue.gif" << 0 << QSize(2, 2);
    QTest::newRow("jpeg") << "blue.jpg" << 0 << QSize(100, 50);
    // An invalid size marks the rows where loading must fail and leave the picture as it was.
    QTest::newRow("missing") << "gone.bmp" << 53 << QSize();
    // The name "." leads to the temporary folder itself.
    QTest::newRow("a folder") << "." << 75 << QSize();
    QTest::newRow("text named .bmp") << "text.bmp" << 481 << QSize();
    QTest::newRow("empty file") << "empty.bmp" << 481 << QSize();
    QTest::newRow("png is not a panel picture") << "real.png" << 481 << QSize();
    QTest::newRow("png named .bmp") << "png-named.bmp" << 481 << QSize();
}

void TestBacklight::pictureLoading()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QSize, size);
    // A 1 x 1 picture that matches no test file. If it is still 1 x 1 after a failed load, the
    // loader has not touched it.
    QImage picture(1, 1, QImage::Format_RGB32);
    const ErrInfo e = Backlight::LoadPanelPicture(file(name), picture);
    QCOMPARE(e.Number, error);
    QCOMPARE(picture.size(), size.isValid() ? size : QSize(1, 1));
}

void TestBacklight::automaticShowsTheBuiltInPanelInEveryState()
{
    frmCtl &ctl = *m_form->controlPanel();
    const QImage builtIn = m_form->builtInPicture(0);
    // State 0 applies before anything is clicked, with its white digits.
    QVERIFY(labelPixels(0xFFFFFF) > 10);
    // Goes between the two green states, back to white and to green again, so a colour left over
    // from the state before would show.
    for (int k : {1, 2, 0, 2}) {
        QTest::mouseClick(ctl.Option4[k], Qt::LeftButton);
        QVERIFY(ctl.Option4[k]->isChecked());
        QCOMPARE(m_form->picture(), builtIn);
        const quint32 colour = k == 0 ? 0xFFFFFF : 0xC0FFC0;
        QVERIFY(labelPixels(colour) > 10);
        // The other colour must be gone completely: for k = 1 there are more than 10 pixels of
        // C0FFC0 and none of FFFFFF.
        QCOMPARE(labelPixels(k == 0 ? 0xC0FFC0 : 0xFFFFFF), 0);
    }
    QVERIFY(m_shown.isEmpty());
}

void TestBacklight::userPanelAndBackToBuiltIn()
{
    frmCtl &ctl = *m_form->controlPanel();
    chooseUserPanel(2, file(QStringLiteral("red.bmp")));
    control<ColorButton>(*m_form->options(), "Command5", 2)->setBackColor(0x00FF00);
    QTest::mouseClick(ctl.Option4[2], Qt::LeftButton);
    QCOMPARE(m_form->picture(), m_red.convertToFormat(m_form->picture().format()));
    QVERIFY(labelPixels(0x00FF00) > 10);
    // Only state 2 was given a user file, so state 0 must bring the built-in picture back.
    QTest::mouseClick(ctl.Option4[0], Qt::LeftButton);
    QCOMPARE(m_form->picture(), m_form->builtInPicture(0));
    QVERIFY(m_shown.isEmpty());
}

void TestBacklight::vanishedUserFileKeepsThePictureSilently()
{
    frmCtl &ctl = *m_form->controlPanel();
    // This file is never created.
    chooseUserPanel(1, file(QStringLiteral("deleted.bmp")));
    // Moves to another state first, so that the later click on state 1 is a real change.
    QTest::mouseClick(ctl.Option4[2], Qt::LeftButton);
    control<ColorButton>(*m_form->options(), "Command5", 1)->setBackColor(0x0000FF);
    const QImage before = m_form->picture();
    QTest::mouseClick(ctl.Option4[1], Qt::LeftButton);
    // LoadPanelPicture gives error 53 for a missing file, but here no box may appear. The state's
    // colour is still applied, as the pixel count below shows.
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(m_form->picture(), before);
    QVERIFY(labelPixels(0x0000FF) > 10);
}

void TestBacklight::userFileThatIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text named .bmp") << "text.bmp";
    QTest::newRow("empty file") << "empty.bmp";
}

void TestBacklight::userFileThatIsNoPicture()
{
    QFETCH(QString, name);
    frmCtl &ctl = *m_form->controlPanel();
    chooseUserPanel(1, file(name));
    control<ColorButton>(*m_form->options(), "Command5", 1)->setBackColor(0xFF0000);
    const QImage before = m_form->picture();
    QTest::mouseClick(ctl.Option4[1], Qt::LeftButton);
    // Exactly one box, unlike the missing file, which is passed over in silence.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].title, QStringLiteral("エラー"));
    QCOMPARE(m_shown[0].style, int(ApiLib::vbCritical));
    QCOMPARE(m_shown[0].prompt,
             QStringLiteral("エラーです。\r\n\r\nエラーコード：481　指定した画像の内容が不正です。"
                            "この部分では扱えません。"));
    // The failed load leaves the old picture in place, yet the digits take the new state's colour.
    QCOMPARE(m_form->picture(), before);
    QVERIFY(labelPixels(0xFF0000) > 10);
}

void TestBacklight::okReappliesTheCurrentState()
{
    frmCtl &ctl = *m_form->controlPanel();
    QTest::mouseClick(ctl.Option4[1], Qt::LeftButton);
    chooseUserPanel(1, file(QStringLiteral("red.bmp")));
    // The new choice is entered but not applied, so the built-in picture is still there.
    QCOMPARE(m_form->picture(), m_form->builtInPicture(0));
    // Applies the options to the state already selected, without another click on Option4.
    mdlPanel::SetProp(*m_form);
    QCOMPARE(m_form->picture(), m_red.convertToFormat(m_form->picture().format()));
    // The fares are not touched.
    QCOMPARE(ctl.Option4[1]->isChecked(), true);
}

// The windows and controls are widgets, so this needs the full application object and a platform
// to draw on.
QTEST_MAIN(TestBacklight)
#include "tst_backlight.moc"
