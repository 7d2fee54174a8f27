#pragma once

#include <QRadioButton>

#include <initializer_list>

class QAbstractButton;

// A round option button whose selection the program controls: every button can be set
// selected or not on its own (a stored pair may have neither selected), while a user's
// click always selects it and deselects the others of its group (linkOptions). Long
// captions may wrap onto several lines.
class OptionButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit OptionButton(const QString &text, QWidget *parent = nullptr);

    void setWordWrap(bool on);
    bool wordWrap() const { return m_wordWrap; }

protected:
    // The whole rectangle of the button takes the click, not only the circle and caption.
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_wordWrap = false;
};

// Makes the buttons one group: a button that becomes selected deselects the others, and
// does so before anyone else hears that it was selected. Deselecting a button selects
// no other.
void linkOptions(std::initializer_list<QAbstractButton *> buttons);
