// The control panel from the keyboard: shortcuts that press the panel's own buttons (so
// the very handlers of a click run), on the panel and on the board alike; hints in the
// tooltips, a Tab order that follows the panel's layout, accessible names, and digit lists
// that a wheel steps through.
#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "panel/EntryFrame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

namespace {

// A wheel over a digit list moves its selection one digit per notch, as its arrow keys
// do, so that the digit in view is the one the reset reads. High-resolution wheels add up
// to whole notches.
class WheelSelectsDigit : public QObject
{
public:
    explicit WheelSelectsDigit(QListWidget *list)
        : QObject(list)
        , m_list(list)
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || watched != m_list->viewport())
            return false;
        if (!m_list->isEnabled())
            return true;
        m_delta += static_cast<QWheelEvent *>(event)->angleDelta().y();
        while (m_delta >= Notch || m_delta <= -Notch) {
            const int step = m_delta > 0 ? -1 : 1;
            m_delta += step * Notch;
            const QListWidgetItem *current = m_list->currentItem();
            int row = current && current->isSelected() ? m_list->currentRow() : -1;
            if (row < 0) {
                // Nothing chosen yet: move on from the digit in view.
                const QModelIndex top = m_list->indexAt(QPoint(1, 1));
                row = top.isValid() ? top.row() : 0;
            }
            const int next = std::clamp(row + step, 0, m_list->count() - 1);
            if (next != m_list->currentRow() || !current || !current->isSelected())
                m_list->setCurrentRow(next);
        }
        return true;
    }

private:
    static constexpr int Notch = 120;
    QListWidget *m_list;
    int m_delta = 0;
};

// A focused scroll slider keeps the keys that move it: the arrows, the page keys, Home
// and End, which elsewhere on the panel step the route.
class SliderKeepsItsKeys : public QObject
{
public:
    explicit SliderKeepsItsKeys(QScrollBar *bar)
        : QObject(bar)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            return true;
        default:
            return false;
        }
    }
};

// A key as the tooltips name it: what its cap shows, the arrows as arrows, and a number
// pad key as "テンキーの 7".
QString keyName(const QKeyCombination &k)
{
    QString name;
    switch (k.key()) {
    case Qt::Key_Left:
        name = QStringLiteral("←");
        break;
    case Qt::Key_Right:
        name = QStringLiteral("→");
        break;
    case Qt::Key_PageUp:
        name = QStringLiteral("PageUp");
        break;
    case Qt::Key_PageDown:
        name = QStringLiteral("PageDown");
        break;
    case Qt::Key_Enter:
        // Key_Enter is the number pad's; the main keys' one is Key_Return.
        return QStringLiteral("テンキーの Enter");
    default:
        name = QKeySequence(k.key()).toString(QKeySequence::PortableText);
        break;
    }
    return k.keyboardModifiers() & Qt::KeypadModifier ? QStringLiteral("テンキーの ") + name : name;
}

// "キー: K、/、テンキーの /": the keys of a button on a line of their own in its tooltip.
QString hint(const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &k : keys) {
        const QString name = keyName(k[0]);
        if (!names.contains(name))
            names << name;
    }
    return QStringLiteral("キー: ") + names.join(u'、');
}

} // namespace

void frmCtl::connectKeyboard()
{
    const auto press = [this](QAbstractButton *button, const QList<QKeySequence> &keys, bool repeat,
                              std::vector<QShortcut *> *group) {
        // X11 and Wayland match a number-pad key against shortcuts without its keypad
        // modifier (the event itself keeps it), so a number-pad key also gets its twin
        // without the modifier; no platform matches both, so the two never clash.
        QList<QKeySequence> all = keys;
        for (const QKeySequence &k : keys) {
            const QKeyCombination c = k[0];
            if (c.keyboardModifiers() & Qt::KeypadModifier) {
                const QKeySequence twin(
                    QKeyCombination(c.keyboardModifiers() & ~Qt::KeypadModifier, c.key()));
                if (!all.contains(twin))
                    all << twin;
            }
        }
        // The board takes the same keys, for the same buttons: a board shown full screen
        // (a streamer's, say) is the window with the focus.
        QList<QWidget *> windows{this};
        if (m_display)
            windows << m_display;
        for (QWidget *window : windows) {
            for (const QKeySequence &k : all) {
                auto *shortcut = new QShortcut(k, window);
                shortcut->setContext(Qt::WindowShortcut);
                shortcut->setAutoRepeat(repeat);
                // click() runs exactly what a mouse click runs, and nothing while the
                // button is disabled.
                connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
                if (group)
                    group->push_back(shortcut);
            }
        }
        const QString tip = hint(keys);
        button->setToolTip(button->toolTip().isEmpty() ? tip : button->toolTip() + u'\n' + tip);
    };
    const auto key = [](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return QKeySequence(QKeyCombination(modifiers, Qt::Key(k)));
    };

    // The keypad, from the digit row and the number pad, while the keypad is in front;
    // with the lists in front the focused list takes the digits itself.
    for (int d = 0; d <= 9; ++d)
        press(CommandButton1[d], {key(Qt::Key_0 + d), key(Qt::Key_0 + d, Qt::KeypadModifier)},
              false, &m_keypadShortcuts);
    // "/" and "*" from the number pad or the main keys alike: X servers differ in whether
    // the number pad's ones carry the keypad modifier.
    press(CommandButton1[10],
          {key(Qt::Key_K), key(Qt::Key_Slash), key(Qt::Key_Slash, Qt::KeypadModifier)}, false,
          &m_keypadShortcuts);
    press(CommandButton1[11],
          {key(Qt::Key_S), key(Qt::Key_Asterisk), key(Qt::Key_Asterisk, Qt::KeypadModifier)}, false,
          &m_keypadShortcuts);
    // The number pad's Enter (Key_Enter; the main keys' one is Key_Return, which stays a
    // focused button's own), with or without the keypad modifier as the X server sends it.
    const QList<QKeySequence> enter{key(Qt::Key_Enter), key(Qt::Key_Enter, Qt::KeypadModifier)};
    press(Command1[1], enter, false, &m_keypadShortcuts);
    press(Command1[0], enter, false, &m_listShortcuts);

    for (QScrollBar *bar : HScroll1)
        new SliderKeepsItsKeys(bar);
    press(Command2[0], {key(Qt::Key_Left), key(Qt::Key_PageUp)}, true, nullptr);
    press(Command2[1], {key(Qt::Key_Right), key(Qt::Key_PageDown)}, true, nullptr);
    press(Check2, {key(Qt::Key_N)}, false, nullptr);
    press(cmdTapeBack, {key(Qt::Key_F5)}, false, nullptr);
    press(cmdTapeNext, {key(Qt::Key_F6)}, false, nullptr);
    press(cmdTapeStop, {key(Qt::Key_F7)}, false, nullptr);
    press(cmdTapeSet, {key(Qt::Key_F8)}, false, nullptr);

    // Names a screen reader says where the caption alone does not tell.
    Label2[0]->setAccessibleName(QStringLiteral("系統"));
    Label2[2]->setAccessibleName(QStringLiteral("区間"));
    cmdTapeBack->setAccessibleName(QStringLiteral("テープ戻し"));
    cmdTapeNext->setAccessibleName(QStringLiteral("テープ送り"));
    cmdTapeStop->setAccessibleName(QStringLiteral("テープ停止"));
    cmdTapeSet->setAccessibleName(QStringLiteral("テープ調整"));
    for (int i = 0; i < 3; ++i)
        Option4[i]->setAccessibleName(QStringLiteral("バックライト ") + Option4[i]->text());
    Check4->setAccessibleName(QStringLiteral("整理券プレビュー"));
    HScroll1[0]->setAccessibleName(Label3[0]->text());
    HScroll1[1]->setAccessibleName(Label3[1]->text());

    // Tab follows the panel as it is read: the entry frame (lists left to right, which
    // digitListKeys puts before the list frame's reset, or the keypad row by row), then
    // the middle column top to bottom, then the right column.
    QList<QWidget *> order;
    order << Command1[0];
    for (int k : {7, 8, 9, 4, 5, 6, 1, 2, 3, 0, 10, 11})
        order << CommandButton1[k];
    order << Command1[1] << Check1 << Command2[0] << Command2[1] << cmdTapeBack << cmdTapeNext
          << cmdTapeStop << cmdTapeSet << Option4[0] << Option4[1] << Option4[2] << Check4 << Check2
          << Command4 << Command8 << Combo1;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    applyEntryFrameKeys();
}

void frmCtl::digitListKeys()
{
    std::vector<QListWidget *> lists(List2.m_lists.begin(), List2.m_lists.end());
    lists.insert(lists.end(), List3.m_lists.begin(), List3.m_lists.end());
    // Tab reaches them left to right, just before the list frame's reset button.
    QWidget *before = Command1[0]->previousInFocusChain();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        QListWidget *list = lists[i];
        list->setAccessibleName(i < 5 ? QStringLiteral("系統 %1桁目").arg(i + 1)
                                      : QStringLiteral("区間 %1桁目").arg(i - 4));
        new WheelSelectsDigit(list);
        setTabOrder(before, list);
        before = list;
        // The list frame's controls take focus only while it is in front.
        list->setFocusPolicy(nEntryPanel == 1 ? Qt::StrongFocus : Qt::NoFocus);
    }
    setTabOrder(before, Command1[0]);
}

void frmCtl::applyEntryFrameKeys()
{
    // nEntryPanel is the frame sent behind: the other one is in front. Only the front
    // frame's controls take focus and its keys.
    const int front = nEntryPanel == 1 ? 0 : 1;
    for (int i = 0; i < 2; ++i) {
        const bool inFront = i == front;
        const auto children = Frame1[i]->findChildren<QWidget *>();
        for (QWidget *w : children) {
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QListWidget *>(w))
                w->setFocusPolicy(inFront ? Qt::StrongFocus : Qt::NoFocus);
        }
        if (!inFront && Frame1[i]->isAncestorOf(focusWidget())) {
            QWidget *first = front == 1 ? static_cast<QWidget *>(CommandButton1[7]) : List2[0];
            first->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QShortcut *s : m_keypadShortcuts)
        s->setEnabled(front == 1);
    for (QShortcut *s : m_listShortcuts)
        s->setEnabled(front == 0);
}
