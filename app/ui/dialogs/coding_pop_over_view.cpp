/*
 * Paints the closed picker as a rounded button and leaves the open list to a SheetPresenter, with
 * isListExpanded linking the two: a click flips it and picking a row clears it. The chosen name
 * lives in the owner's property behind tabButtonIndex, so a write by a row or by the owner comes
 * back through a notifier as the button's text. That property has to outlive the picker.
 */
#include "dialogs/coding_pop_over_view.h"

#include <QPainter>
#include <QPainterPath>

#include "dialogs/coding_list_view.h"
#include "kit/fonts.h"
#include "kit/named_image.h"
#include "kit/sheet.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

namespace {

constexpr int kPadding = 10;
constexpr int kLabelSpacing = 8;
const QSize kArrowSize{12, 6};

}  // namespace

// Built on the first call, then shared. A name's position is its row index and its currentButInd
// value. The count also fixes kMaxOffset: a 43rd name would make the column 989 high and need (989
// - 600) / 2 = 194.5 instead of 183.
const QStringList& codingNames() {
  static const QStringList names{
      QStringLiteral("UTF-8"),        QStringLiteral("UTF-16"),       QStringLiteral("UTF-16BE"),
      QStringLiteral("UTF-16LB"),     QStringLiteral("GB18030"),      QStringLiteral("GBK"),
      QStringLiteral("ISO-8859-15"),  QStringLiteral("Windows-1252"), QStringLiteral("IBM850"),
      QStringLiteral("ISO-8859-2"),   QStringLiteral("Windows-1250"), QStringLiteral("ISO-8859-3"),
      QStringLiteral("ISO-8859-10"),  QStringLiteral("Windows-1251"), QStringLiteral("KOI8-R"),
      QStringLiteral("KOI8-U"),       QStringLiteral("ISO-8859-6"),   QStringLiteral("Windows-1256"),
      QStringLiteral("ISO-8859-7"),   QStringLiteral("Windows-1253"), QStringLiteral("ISO-8859-8"),
      QStringLiteral("Windows-1255"), QStringLiteral("ISO-8859-9"),   QStringLiteral("Windows-1254"),
      QStringLiteral("ISO-8859-11"),  QStringLiteral("Windows-874"),  QStringLiteral("ISO-8859-13"),
      QStringLiteral("Windows-1257"), QStringLiteral("ISO-8859-14"),  QStringLiteral("ISO-8859-16"),
      QStringLiteral("ISO-2022-CN-EXT"), QStringLiteral("EUC-CN"),    QStringLiteral("ISO-2022-JP-2"),
      QStringLiteral("EUC-JP"),       QStringLiteral("Shift_JIS"),    QStringLiteral("CP949"),
      QStringLiteral("ISO-2022-KR"),  QStringLiteral("Big5"),         QStringLiteral("ISO-2002-TW"),
      QStringLiteral("Big5-HKSCS"),   QStringLiteral("VISCII"),       QStringLiteral("Windows-1258"),
  };
  return names;
}

CodingPopOverView::CodingPopOverView(QBindable<QString> chosen, QBindable<bool> listFlag,
                                     QWidget* parent)
    : QAbstractButton(parent), items(codingNames()), tabButtonIndex(chosen),
      showingList(listFlag) {
  setObjectName(QStringLiteral("CodingPopOverView"));
  setFixedSize(sizeHint());
  setFont(systemFont(13));
  // The notifier below reports only later changes, so the starting name is set directly.
  setText(tabButtonIndex.value());
  textWatch_ = tabButtonIndex.addNotifier([this] { setText(tabButtonIndex.value()); });
  // The function makes a new list view whenever it is called, and that view works on this picker's
  // properties rather than on copies.
  list_ = new SheetPresenter(this, &isListExpanded, {kListWidth, kListHeight},
                             [this] { return new CodingListView(*this); });
  connect(this, &QAbstractButton::clicked, this, [this] { isListExpanded = !isListExpanded; });
}

CodingPopOverView::~CodingPopOverView() = default;

QDialog* CodingPopOverView::listSheet() const { return list_->sheet(); }

// An invalid outline colour leaves the outline out, while clipRadius still shapes the fill.
void CodingPopOverView::setRoundedOutline(qreal clipRadius, const QColor& outline,
                                          qreal outlineRadius) {
  clipRadius_ = clipRadius;
  outline_ = outline;
  outlineRadius_ = outlineRadius;
  update();
}

void CodingPopOverView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), clipRadius_, clipRadius_);
  painter.fillPath(clip, colorFromHex(QStringLiteral("2F3C51")));

  // The label: the name, then the arrow, centred inside the padding.
  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  // At 220 wide the inner width is 200, which leaves 180 for the name after the gap and the arrow;
  // a longer name ends in an ellipsis.
  const int available = inner.width() - kLabelSpacing - kArrowSize.width();
  const QString name = fontMetrics().elidedText(text(), Qt::ElideRight, available);
  const int nameWidth = fontMetrics().horizontalAdvance(name);
  const int labelWidth = nameWidth + kLabelSpacing + kArrowSize.width();
  // A name 40 wide makes a label of 60, which starts at 10 + (200 - 60) / 2 = 80.
  const int left = inner.left() + (inner.width() - labelWidth) / 2;
  painter.setPen(colorFromHex(QStringLiteral("DDDDDD")));
  painter.drawText(QRect(left, inner.top(), nameWidth, inner.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
  const QRectF arrow(left + nameWidth + kLabelSpacing,
                     inner.top() + (inner.height() - kArrowSize.height()) / 2.0,
                     kArrowSize.width(), kArrowSize.height());
  drawNamedImage(painter, QStringLiteral("downArrow_white"), arrow);

  if (outline_.isValid()) {
    QPainterPath outline;
    // A pen 1 wide straddles its path, so the inset of 0.5 keeps the whole stroke inside the
    // widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), outlineRadius_,
                           outlineRadius_);
    painter.setPen(QPen(outline_, 1));
    painter.drawPath(outline);
  }
}

}  // namespace pontabo::ui
