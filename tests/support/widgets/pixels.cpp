/*
 * Counts the pixels whose grey level is below a threshold inside an area. The area is clipped
 * first, so pixel() never reads outside the image.
 */
#include "support/widgets/pixels.h"

namespace tamsel::test {

int DarkPixels(const QImage& image, const QRect& area, int greyBelow) {
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < greyBelow;
    return n;
}

} // namespace tamsel::test
