/*
 * Walks from base toward text in 255 equal blends and returns the first whose WCAG contrast ratio
 * with base reaches the minimum.
 */
#include "ui/legible_grey.h"

#include <algorithm>
#include <cmath>

namespace trovik::ui {

namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& c) {
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, int step, int steps) {
    // Integer division truncates: with base 255, text 0 and step 128, the channel is 255 -
    // 255*128/255 = 127.
    const auto channel = [&](int a, int b) { return a + (b - a) * step / steps; };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

} // namespace

QColor LegibleGrey(const QColor& text, const QColor& base, double minimum) {
    constexpr int kSteps = 255;
    const double baseLuminance = RelativeLuminance(base);
    for (int step = 0; step <= kSteps; ++step) {
        const QColor grey = Mix(base, text, step, kSteps);
        const double greyLuminance = RelativeLuminance(grey);
        const double ratio = (std::max(greyLuminance, baseLuminance) + 0.05) /
                             (std::min(greyLuminance, baseLuminance) + 0.05);
        if (ratio >= minimum) return grey;
    }
    // At step 255 the blend is text's own red, green and blue, so this is reached only when even
    // text falls short.
    return text;
}

} // namespace trovik::ui
