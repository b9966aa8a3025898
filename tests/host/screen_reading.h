#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>

namespace dalvane::testing {

// What a person sees on the main screen, read from a screenshot of the window's area.

// The enabled raised buttons, top to bottom: regions of the buttons' blue that hold
// horizontal runs far wider than any icon.
QList<QRect> raisedButtons(const QImage& screenshot, const QRect& window);

// A strip down the left padding of the window's cards, where nothing but the card is drawn (the
// list's margin and the card's offset put it 16 pixels in): counted there, a card's text lines
// cannot split it into several bands.
QRect cardEdge(const QRect& window);

// How many separate horizontal bands at least `minimumHeight` lines tall are mostly `colour`
// across the window: one for each file row drawn on a card of that colour.
int bandsOfColour(const QImage& screenshot, const QRect& window, QRgb colour,
                  int minimumHeight = 16);

} // namespace dalvane::testing
