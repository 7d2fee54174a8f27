#pragma once

#include <QtGlobal>

class Form1;

// Small procedures of the display window: clearing the fares, the start-up defaults of
// the panel, and the ticket-number labels.
namespace mdlPanel {

// Every fare cell shows 0.
void ClearFare(Form1 &form);

// Start-up defaults: the built-in panel picture on the window and in all three backlight
// slots.
void InitPanel(Form1 &form);

// Applies the display settings of the model to the display window (labels, digits, strip,
// backlight picture).
void SetProp(Form1 &form);

// The panel picture and ticket-number colour of the control panel's backlight state; the
// sounds' MIDI renders made ready.
void showBacklightPicture(Form1 &form);

// Writes the ticket-number labels for a numbering style (the options dialog's list
// position) with or without zero padding.
void SeirikenNumSet(Form1 &form, qint16 nStyle, qint16 nZeroPad);

} // namespace mdlPanel
