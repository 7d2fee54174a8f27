/*
 * Creates and places the small controls the option pages are made of, and holds the rules those
 * pages share for list selection and enabling. The one involved piece is sentenceBox, which
 * measures a caption as it grows, leaves gaps made by gapFor and then moves the lists over them.
 * The other functions stand alone and keep no state.
 */
#include "settings/frmOptionParts.h"

#include "settings/VbCheckBox.h"

#include <QStyleOptionButton>

namespace frmOptionParts {

namespace {

const QChar kIdeographicSpace(0x3000);

// Where the caption text of a check box starts, from the box's left edge.
int captionStart(const QCheckBox *box)
{
    // The style is asked where the contents begin, as the room taken by the tick mark differs
    // between styles.
    QStyleOptionButton opt;
    opt.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
}

} // namespace

QLabel *label(QWidget *parent, const QString &text, int x, int y, int width, int height)
{
    auto *l = put(new QLabel(text, parent), x, y, width, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label higher than 18 pixels is meant for several lines; the default of 16 stays on one.
    if (height > 18)
        l->setWordWrap(true);
    return l;
}

QGroupBox *group(QWidget *parent, const QString &title, int x, int y, int width, int height)
{
    return put(new QGroupBox(title, parent), x, y, width, height);
}

QPushButton *dots(QWidget *parent, int x, int y, int height)
{
    return put(new QPushButton(QStringLiteral("..."), parent), x, y, 26, height);
}

QComboBox *list(QWidget *parent, int x, int y, int width)
{
    return put(new QComboBox(parent), x, y, width, 22);
}

QString gapFor(const QWidget *w, int width)
{
    // At least 1, since the next line divides by it and a font may report no width.
    const int space = qMax(1, w->fontMetrics().horizontalAdvance(kIdeographicSpace));
    // Rounds up to a gap at least four pixels wider than the list. With a space of 12 and a list
    // of 44, (44 + 12 + 3) / 12 gives 4 spaces, or 48 pixels.
    return QString((width + space + 3) / space, kIdeographicSpace);
}

// The lists must already have their final width and share the box's parent, because they are moved
// in the parent's coordinates.
VbCheckBox *sentenceBox(QWidget *parent, int x, int y, int width,
                        const QList<std::variant<QString, QComboBox *>> &pieces)
{
    auto *box = put(new VbCheckBox(QString(), parent), x, y, width, 24);
    QString caption;
    QList<std::pair<QComboBox *, int>> placed;
    for (const auto &piece : pieces) {
        if (const auto *text = std::get_if<QString>(&piece)) {
            caption += *text;
            continue;
        }
        QComboBox *combo = std::get<QComboBox *>(piece);
        // Measured before the gap is added, so the offset is the gap's left edge.
        placed.append({combo, box->fontMetrics().horizontalAdvance(caption)});
        caption += gapFor(box, combo->width());
    }
    box->setText(caption);
    const int start = captionStart(box);
    for (const auto &[combo, offset] : placed) {
        combo->move(x + start + offset, y + 1);
        // The box was created after the lists and would otherwise cover them.
        combo->raise();
    }
    return box;
}

QString decimal(int n)
{
    return QString::number(n);
}

// Number n stands at position n - 1. With last below 1 the list stays empty.
void fillNumbers(QComboBox *combo, int last)
{
    for (int n = 1; n <= last; ++n)
        combo->addItem(decimal(n));
    combo->setCurrentIndex(0);
}

void fillDesigned(QComboBox *combo, std::initializer_list<const char16_t *> items)
{
    for (const char16_t *item : items)
        combo->addItem(QString::fromUtf16(item));
    // Nothing is chosen until the user or the settings file chooses.
    combo->setCurrentIndex(-1);
}

void flipEnabled(QWidget *w)
{
    // This attribute is set only by disabling the widget itself. isEnabled() is also false under a
    // disabled parent, and a flip based on it would then go the wrong way.
    w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
}

QString nulJoined(std::initializer_list<const char16_t *> pieces)
{
    QString filter;
    for (const char16_t *piece : pieces) {
        filter += QString::fromUtf16(piece);
        filter += QChar(0);
    }
    // Each piece already ends in a NUL; this extra one marks the end of the whole list.
    filter += QChar(0);
    return filter;
}

} // namespace frmOptionParts
