// contact_sheet <out.png>: draws every image of the resources on the window's background
// ("2a303b"), once at 1x and once at 2x, each with its name and a faint outline of its bounds.

#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

namespace {

// The size is the one the SVG itself declares, before scaling; layOut multiplies it.
struct Cell {
  QString name;
  QString path;
  QSize size;
};

std::vector<Cell> allImages() {
  std::vector<Cell> cells;
  for (const QString& root : {QStringLiteral(":/images"), QStringLiteral(":/icons")}) {
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.svg")}, QDir::Files);
    while (it.hasNext()) files << it.next();
    // Sorted within each root, so the images come before the icons and two sheets can be compared
    // side by side.
    files.sort(Qt::CaseInsensitive);
    for (const QString& file : files) cells.push_back({QFileInfo(file).completeBaseName(), file, QSvgRenderer(file).defaultSize()});
  }
  return cells;
}

constexpr int kWidth = 1600;
constexpr int kGap = 14;
constexpr int kLabel = 16;

// Lays the cells out in rows at the given scale; draws them when a painter is given.
// Returns the height used.
int layOut(const std::vector<Cell>& cells, int scale, int top, QPainter* painter) {
  // The same font as the labels are drawn in, so the measuring pass and the drawing pass break
  // rows at the same places.
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 8));
  int x = kGap, y = top + 24, rowHeight = 0;
  if (painter) {
    painter->setPen(QColor(0xEC, 0xF2, 0xFE));
    painter->setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
    painter->drawText(kGap, top + 18, QStringLiteral("%1x").arg(scale));
    painter->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
  }
  for (const Cell& cell : cells) {
    const QSize drawn = cell.size * scale;
    const int width = qMax(drawn.width(), metrics.horizontalAdvance(cell.name));
    // The right limit is 1600 - 14 = 1586: at x = 1258 a cell 822 wide would end at 2080 and moves
    // to the next row. A cell too wide for any row stays where it is if it is the first, which
    // avoids an empty row.
    if (x + width > kWidth - kGap && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    if (painter) {
      const QRect bounds(QPoint(x, y), drawn);
      painter->setPen(QColor(255, 255, 255, 28));
      // drawRect puts its right and bottom lines one past the width and height, so moving only the
      // top left corner out encloses the image.
      painter->drawRect(bounds.adjusted(-1, -1, 0, 0));
      QSvgRenderer(cell.path).render(painter, bounds);
      painter->setPen(QColor(0x89, 0x97, 0xB0));
      // The y is the text's baseline, 12 below the image; the other 4 of kLabel are left for
      // descenders.
      painter->drawText(x, y + drawn.height() + kLabel - 4, cell.name);
    }
    x += width + kGap;
    rowHeight = qMax(rowHeight, drawn.height() + kLabel);
  }
  return y + rowHeight + kGap - top;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: contact_sheet <out.png>\n");
    return 2;
  }
  const auto cells = allImages();
  // The first two calls only measure, as the sheet's height must be known before there is anything
  // to paint on. The drawing calls below must pass the same scales and tops, or the blocks would
  // overlap or be cut off.
  const int first = layOut(cells, 1, 0, nullptr);
  const int second = layOut(cells, 2, first, nullptr);
  QImage sheet(kWidth, first + second, QImage::Format_RGB32);
  sheet.fill(QColor(0x2a, 0x30, 0x3b));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  layOut(cells, 1, 0, &painter);
  layOut(cells, 2, first, &painter);
  painter.end();
  if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("contact_sheet: %zu images -> %s\n", cells.size(), argv[1]);
  return 0;
}
