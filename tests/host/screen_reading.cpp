#include "tests/host/screen_reading.h"

#include <QPair>
#include <cstdlib>

namespace dalvane::testing {

namespace {

// Material Blue 800, the colour of the window's raised buttons in both themes (white on it reads
// at 5.7:1).
constexpr QRgb buttonBlue = qRgb(0x15, 0x65, 0xC0);
// Tight enough to tell a white card (#FFFFFF) from the page behind it (#FAFAFA).
constexpr int colourTolerance = 2;
// Icons are at most 24 pixels wide; buttons are several times that. A button's label covers up to
// two thirds of the lines it crosses.
constexpr int buttonWidthMinimum = 60;
constexpr int buttonBlueShareDivisor = 4;
// A band line has the colour across more than this share of the window's width.
constexpr double bandShare = 0.6;

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= colourTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= colourTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= colourTolerance;
}

// The blue pixels of line y within the area: how many, and the span from the first to the last.
QPair<int, QRect> bluePixels(const QImage& image, const QRect& area, int y) {
    int count = 0;
    QRect span;
    for (int x = area.left(); x <= area.right(); ++x) {
        if (near(image.pixel(x, y), buttonBlue)) {
            ++count;
            span = span.united(QRect(x, y, 1, 1));
        }
    }
    return {count, span};
}

} // namespace

QList<QRect> raisedButtons(const QImage& screenshot, const QRect& window) {
    const QRect area = window.intersected(screenshot.rect());
    QList<QRect> buttons;
    bool inButton = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto [count, span] = bluePixels(screenshot, area, y);
        const bool wide =
            span.width() >= buttonWidthMinimum && count * buttonBlueShareDivisor >= span.width();
        if (wide && !inButton) {
            buttons.append(span);
        } else if (wide) {
            buttons.last() = buttons.last().united(span);
        }
        inButton = wide;
    }
    return buttons;
}

int bandsOfColour(const QImage& screenshot, const QRect& window, QRgb colour, int minimumHeight) {
    const QRect area = window.intersected(screenshot.rect());
    int bands = 0;
    int height = 0;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        int matching = 0;
        if (y <= area.bottom()) {
            for (int x = area.left(); x <= area.right(); ++x) {
                matching += near(screenshot.pixel(x, y), colour) ? 1 : 0;
            }
        }
        if (matching > bandShare * area.width()) {
            ++height;
        } else {
            bands += height >= minimumHeight ? 1 : 0;
            height = 0;
        }
    }
    return bands;
}

QRect cardEdge(const QRect& window) {
    return {window.left() + 18, window.top(), 8, window.height()};
}

} // namespace dalvane::testing
