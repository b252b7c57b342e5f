#include "kit/named_image.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace pontabo::ui {

namespace {

// One parsed renderer per name, kept for the life of the process (main thread only, like
// every view). A name without an image keeps an invalid renderer, so it is looked up once.
QSvgRenderer& rendererFor(const QString& name) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  auto& slot = renderers[name];
  if (!slot) slot = std::make_shared<QSvgRenderer>(namedImagePath(name));
  return *slot;
}

}  // namespace

QString namedImagePath(const QString& name) {
  return QStringLiteral(":/images/%1.svg").arg(name);
}

QSize namedImageSize(const QString& name) {
  QSvgRenderer& renderer = rendererFor(name);
  if (!renderer.isValid()) return {};
  return renderer.viewBoxF().size().toSize();
}

void drawNamedImage(QPainter& painter, const QString& name, const QRectF& target,
                    bool keepAspect) {
  QSvgRenderer& renderer = rendererFor(name);
  if (!renderer.isValid() || target.isEmpty()) return;
  QRectF frame = target;
  const QSizeF natural = renderer.viewBoxF().size();
  if (keepAspect && !natural.isEmpty()) {
    frame.setSize(natural.scaled(target.size(), Qt::KeepAspectRatio));
    frame.moveCenter(target.center());
  }
  renderer.render(&painter, frame);
}

QPixmap namedPixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio) {
  QPixmap pixmap(logicalSize * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  drawNamedImage(painter, name, QRectF(QPointF(0, 0), QSizeF(logicalSize)));
  return pixmap;
}

}  // namespace pontabo::ui
