#pragma once

// Named images: the artwork ":/images/<name>.svg", drawn from its vector form at whatever
// size and device pixel ratio it is shown, so it stays crisp at every scale.

#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace pontabo::ui {

// The resource path of a named image.
QString namedImagePath(const QString& name);

// The image's natural size in logical pixels (its SVG view box); empty when there is no
// image of that name.
QSize namedImageSize(const QString& name);

// Draws the image stretched into `target` (logical coordinates of the painter). With
// keepAspect the image is scaled to fit inside `target`, centred. A missing image draws
// nothing.
void drawNamedImage(QPainter& painter, const QString& name, const QRectF& target,
                    bool keepAspect = false);

// The image rendered at `logicalSize` for a screen of `devicePixelRatio` (the pixmap carries
// that ratio). A missing image gives a transparent pixmap of that size.
QPixmap namedPixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio);

}  // namespace pontabo::ui
