// What a picture of a window shows, counted.
#pragma once

#include <QImage>
#include <QRect>

namespace tamsel::test {

// The pixels of the area (cut to the picture) darker than the grey level:
// text and lines on the light faces of the windows.
int DarkPixels(const QImage& image, const QRect& area, int greyBelow = 100);

} // namespace tamsel::test
