#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

// Text that came from outside the app (a server's feed or reply, names inside
// a downloaded archive, release notes, tool output) shown as the characters it
// holds. Qt reads a label's or a tooltip's text as markup when it looks like
// markup, and markup from outside can make the app draw an image of any size
// or nest tables until it crashes: every widget that shows such text goes
// through here.
namespace OutsideText {

// The text with its invisible controls (C0/C1, bidirectional overrides and
// isolates, line separators) written as \xNN or \uNNNN, so it cannot reorder
// or hide what surrounds it. Line feeds and tabs stay.
QString visible(const QString& text);

// A tooltip that shows `text` literally, cut to a size a tooltip can show;
// empty stays empty (no tooltip). Long runs get break opportunities (zero
// width spaces), only ever between whole characters (grapheme clusters).
QString toolTip(const QString& text);
void setToolTip(QWidget* widget, const QString& text);

// A label that never reads its text as markup.
void setText(QLabel* label, const QString& text);

// A message box whose labels (the informative one too, which QMessageBox
// otherwise reads as markup with links that open) show their text literally.
void setInformativeText(QMessageBox* box, const QString& text);

// The longest tooltip shown, in UTF-16 units; the rest is cut with an
// ellipsis, between two whole characters (inside the first one when that
// alone is longer).
constexpr qsizetype kMaxToolTipCharacters = 600;

} // namespace OutsideText
