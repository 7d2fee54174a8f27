#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>

#include <initializer_list>
#include <variant>

class VbCheckBox;

// Layout helpers shared by the pages of the options dialog.
namespace frmOptionParts {

// Inner controls are placed in pixels of their page or group.
template <typename W> W *put(W *w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel *label(QWidget *parent, const QString &text, int x, int y, int width, int height = 16);
QGroupBox *group(QWidget *parent, const QString &title, int x, int y, int width, int height);
QPushButton *dots(QWidget *parent, int x, int y, int height = 20);
QComboBox *list(QWidget *parent, int x, int y, int width);

// A gap of ideographic spaces wide enough for a list of that width.
QString gapFor(const QWidget *w, int width);

// Lists that sit in the gaps of a check box caption, so that the row reads as a sentence:
// pieces alternate text, list, text, list, ...
VbCheckBox *sentenceBox(QWidget *parent, int x, int y, int width,
                        const QList<std::variant<QString, QComboBox *>> &pieces);

QString decimal(int n);
void fillNumbers(QComboBox *combo, int last);
void fillDesigned(QComboBox *combo, std::initializer_list<const char16_t *> items);

// Flips a control between enabled and disabled, by its own state (not its parents').
void flipEnabled(QWidget *w);

// A picker filter in the NUL-separated form of the resource library.
QString nulJoined(std::initializer_list<const char16_t *> pieces);

} // namespace frmOptionParts
