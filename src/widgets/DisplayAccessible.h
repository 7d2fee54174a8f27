#pragma once

class QWidget;

// Accessibility for the board's own widgets: a fare cell gives the number it shows as its
// value, the stop-name strip the name it shows. Installed by the widgets themselves.
namespace DisplayAccessible {

void install();
// Tells assistive technology that what the widget shows has changed; nothing when none
// is listening.
void valueChanged(QWidget *widget);

} // namespace DisplayAccessible
