// The yardsticks of the start-up benchmark. By default the least a Qt program with a
// Japanese interface can do: one frameless window of the display's size and, unless
// --plain is given, one label of Japanese text in IPAGothic (the font start-up every
// Japanese interface pays).
//
// With --floor, the floor for the program's own windows in Qt Widgets: a bare program that
// builds the same widget classes in the same counts as the board (17), the control panel
// (99, with the lists' own parts) and the options dialog (163, built hidden, as the program
// built it at start before it became a view built at its first opening), in one font and
// without style sheets, and shows the first two.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Children of one window, laid out in a grid so that each is drawn.
class Filler
{
public:
    explicit Filler(QWidget *window)
        : m_window(window)
    {}

    template <typename W> void add(int count, const std::function<W *(QWidget *)> &make)
    {
        for (int k = 0; k < count; ++k) {
            W *w = make(m_window);
            const int columns = std::max(1, m_window->width() / 44);
            w->setGeometry((m_n % columns) * 44, (m_n / columns) * 20, 42, 18);
            ++m_n;
        }
    }

private:
    QWidget *m_window;
    int m_n = 0;
};

const QString text = QStringLiteral("運賃");

template <typename W> std::function<W *(QWidget *)> withText()
{
    return [](QWidget *p) { return new W(text, p); };
}
template <typename W> std::function<W *(QWidget *)> plain()
{
    return [](QWidget *p) { return new W(p); };
}

void fillBoard(QWidget &w)
{
    Filler f(&w);
    f.add<QLabel>(7, withText<QLabel>());
    f.add<QWidget>(10, plain<QWidget>());
}

void fillPanel(QDialog &w)
{
    Filler f(&w);
    f.add<QCheckBox>(1, withText<QCheckBox>());
    f.add<QComboBox>(1, plain<QComboBox>());
    f.add<QFrame>(4, plain<QFrame>());
    f.add<QGroupBox>(2, withText<QGroupBox>());
    f.add<QLabel>(12, withText<QLabel>());
    f.add<QListWidget>(8, [](QWidget *p) {
        auto *list = new QListWidget(p);
        for (int n = 0; n < 10; ++n)
            list->addItem(QString::number(n));
        return list;
    });
    f.add<QMenu>(1, plain<QMenu>());
    f.add<QPushButton>(27, withText<QPushButton>());
    f.add<QScrollBar>(2, [](QWidget *p) { return new QScrollBar(Qt::Horizontal, p); });
    f.add<QWidget>(1, plain<QWidget>());
}

void fillOptions(QDialog &w)
{
    Filler f(&w);
    f.add<QCheckBox>(10, withText<QCheckBox>());
    f.add<QComboBox>(10, plain<QComboBox>());
    f.add<QGroupBox>(21, withText<QGroupBox>());
    f.add<QLabel>(36, withText<QLabel>());
    f.add<QLineEdit>(16, plain<QLineEdit>());
    f.add<QListWidget>(1, plain<QListWidget>());
    f.add<QPlainTextEdit>(1, plain<QPlainTextEdit>());
    f.add<QPushButton>(38, withText<QPushButton>());
    f.add<QRadioButton>(19, withText<QRadioButton>());
    f.add<QWidget>(1, plain<QWidget>());
}

int floorProgram()
{
    QApplication::setFont(QFont(QStringLiteral("IPAPGothic"), 9));
    QDialog options;
    options.setFixedSize(638, 374);
    fillOptions(options);

    QWidget board(nullptr, Qt::Window | Qt::FramelessWindowHint);
    board.setFixedSize(532, 189);
    fillBoard(board);
    QDialog panel(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
    panel.setFixedSize(353, 173);
    fillPanel(panel);

    board.move(0, 0);
    board.show();
    panel.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--floor")))
        return floorProgram();
    const bool bare = args.contains(QStringLiteral("--plain"));
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(532, 189);
    if (!bare) {
        auto *label = new QLabel(QStringLiteral("次は　市立病院前"), &window);
        label->setFont(QFont(QStringLiteral("IPAGothic"), 14));
        label->setGeometry(70, 19, 432, 56);
    }
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
