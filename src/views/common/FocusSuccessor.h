#pragma once

#include <QList>

#include <functional>

class QWidget;

// Where the keyboard goes when the control that holds it goes away (hidden,
// greyed out or destroyed): the controls that take its place, best first. A
// rule set on a widget covers every control inside it; the rules of a
// control and of its parents are tried from the nearest outwards.
namespace FocusSuccessor {

using Candidates = std::function<QList<QWidget*>()>;

// Replaces the rule of `from`. The rule lives as long as `from` and may use
// whatever lives as long.
void set(QWidget* from, Candidates candidates);

// The candidates of every rule from `widget` outwards, nearest first; empty
// when none applies. Asked at once, so `widget` may be on its way out.
Candidates of(const QWidget* widget);

} // namespace FocusSuccessor
