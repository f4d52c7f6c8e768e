#pragma once

// Greyed text that stays legible: the disabled read-outs keep the toolkit's
// greyed look, in a grey dark enough (or, on a dark theme, light enough) to
// read, by the contrast ratio of the Web Content Accessibility Guidelines.

#include <QColor>

namespace trovik::ui {

// The colour on the way from `base` to `text` nearest to `base` whose WCAG
// contrast ratio with `base` (1 : 1 for none, 21 : 1 for black on white) is at
// least `minimum`; `text` itself when no colour on the way reaches it.
QColor LegibleGrey(const QColor& text, const QColor& base, double minimum);

} // namespace trovik::ui
