// The yardstick of the start-up benchmark: the least a Qt program with a Japanese
// interface can do. One frameless window of the display's size and, unless --plain is
// given, one label of Japanese text in IPAGothic (the font start-up every Japanese
// interface pays).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool plain = QCoreApplication::arguments().contains(QStringLiteral("--plain"));
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(532, 189);
    if (!plain) {
        auto *label = new QLabel(QStringLiteral("次は　市立病院前"), &window);
        label->setFont(QFont(QStringLiteral("IPAGothic"), 14));
        label->setGeometry(70, 19, 432, 56);
    }
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
