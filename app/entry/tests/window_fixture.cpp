/*
 * Takes pictures of the window under test and does the colour arithmetic for checks on its pixels.
 * One picture is the window with its open pop-overs and sheets painted over it, and saving a
 * screenshot writes out that same picture. The colour functions need no window: the commonest
 * colour of an image can serve as the background from which the farthest pixel is then measured.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace pontabo::test {

QImage WindowFixture::composed() const {
  // Lets pending layout and show events take effect before the grab.
  QCoreApplication::processEvents();
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window.get() || !top->isVisible()) continue;
    if (top->objectName() != QLatin1String("PopOver") &&
        top->objectName() != QLatin1String("Sheet"))
      continue;
    // Both positions are on the screen, so their difference is the place inside the window: a
    // sheet at (300, 200) over a window at (100, 50) is drawn at (200, 150).
    painter.drawImage(top->geometry().topLeft() - window->geometry().topLeft(),
                      top->grab().toImage());
  }
  return image;
}

bool WindowFixture::saveScreenshot(const QString& name) const {
#ifdef PONTABO_SCREENSHOT_DIR
  QDir().mkpath(QStringLiteral(PONTABO_SCREENSHOT_DIR));
  return composed().save(QStringLiteral(PONTABO_SCREENSHOT_DIR "/%1.png").arg(name));
#else
  Q_UNUSED(name);
  return false;
#endif
}

QColor commonestColor(const QImage& image) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    // Forcing the alpha to opaque counts pixels that differ only in alpha as one colour.
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  }
  QRgb best = 0;
  // Starts below any count, so the first entry is taken; an empty image gives black.
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  }
  return QColor::fromRgb(best);
}

// The distance is the sum of the three channel differences. The first pixel wins a tie, and an
// empty image returns the background itself.
QColor farthestFrom(const QImage& image, const QColor& background) {
  QColor farthest = background;
  int distance = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int d = std::abs(c.red() - background.red()) +
                    std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue());
      if (d > distance) {
        distance = d;
        farthest = c;
      }
    }
  }
  return farthest;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor blended(const QColor& top, double opacity, const QColor& bottom) {
  // At opacity 0.25, 200 over 100 gives 0.25 * 200 + 0.75 * 100 = 125.
  const auto mix = [opacity](int t, int b) {
    return static_cast<int>(std::lround(opacity * t + (1 - opacity) * b));
  };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                mix(top.blue(), bottom.blue()));
}

}  // namespace pontabo::test
