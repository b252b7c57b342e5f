/*
 * Wraps a plain-text QTextEdit so that a string property and the editor follow each other, and
 * paints the frame behind it. Typing goes through textChanged into the property, whose notifier
 * updates the placeholder; an outside write goes through the same notifier into the editor. A flag
 * and an equality test stop these two paths from feeding each other endlessly. The child widgets
 * have no layout and are placed by hand on each resize.
 */
#include "dialogs/url_text_editor.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "dialogs/dialog_parts.h"
#include "kit/fonts.h"
#include "kit/localized.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

namespace {

// The placeholder's top padding of -102 lifts it from the middle of the editor towards its
// top edge; 7 on either side.
constexpr int kPlaceholderLift = 102;
constexpr int kPlaceholderSides = 7;

}  // namespace

URLTextEditor::URLTextEditor(QBindable<QString> boundText, QWidget* parent)
    : QWidget(parent), text(boundText), edit_(new QTextEdit(this)),
      placeholder_(new QLabel(localized("Paste the video URL here."), this)) {
  setObjectName(QStringLiteral("URLTextEditor"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  edit_->setObjectName(QStringLiteral("URLEditor"));
  edit_->setAccessibleName(placeholder_->text());
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setFont(systemFont(kFontPoints));
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                             Qt::ImhNoTextHandles);
  edit_->setTabChangesFocus(true);
  edit_->setAcceptRichText(false);
  edit_->viewport()->setAutoFillBackground(false);
  QPalette palette = edit_->palette();
  // The base is transparent, or the edit would paint over the rounded background drawn by
  // paintEvent().
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, colorFromHex(QStringLiteral("DDDDDD")));
  edit_->setPalette(palette);
  // Filled before the signals are connected, so the starting text is not written back to the
  // property.
  edit_->setPlainText(text.value());
  spaceLines();

  placeholder_->setObjectName(QStringLiteral("URLPlaceholder"));
  // Lets a click on the placeholder reach the editor beneath it.
  placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  placeholder_->setTextFormat(Qt::PlainText);
  placeholder_->setWordWrap(true);
  placeholder_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  placeholder_->setFont(systemFont(kFontPoints));
  QPalette faint = placeholder_->palette();
  faint.setColor(QPalette::WindowText, colorFromHex(QStringLiteral("707E97")));
  placeholder_->setPalette(faint);
  placeholder_->setVisible(text.value().isEmpty());

  connect(edit_, &QTextEdit::textChanged, this, [this] {
    // Changing block formats also emits textChanged; without this guard spaceLines() would set
    // itself off again without end.
    if (spacing_) return;
    spaceLines();
    text.setValue(edit_->toPlainText());
  });
  textWatch_ = text.addNotifier([this] {
    // Typing arrives here with equal text and is skipped, since setPlainText() would throw away
    // the cursor position and undo history.
    if (edit_->toPlainText() != text.value()) edit_->setPlainText(text.value());
    placeholder_->setVisible(text.value().isEmpty());
  });
}

void URLTextEditor::spaceLines() {
  // Every block, also those typed later, keeps the line spacing.
  spacing_ = true;
  QTextBlockFormat format;
  format.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
  QTextCursor all(edit_->document());
  all.select(QTextCursor::Document);
  // Merging sets the line height alone and keeps the other block properties.
  all.mergeBlockFormat(format);
  spacing_ = false;
}

QRect URLTextEditor::editorRect() const {
  return rect().adjusted(kStandardPadding, kStandardPadding, -kStandardPadding, -kStandardPadding);
}

void URLTextEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  edit_->setGeometry(editorRect());
  placePlaceholder();
}

void URLTextEditor::placePlaceholder() {
  const QRect area = editorRect();
  const int natural = placeholder_->fontMetrics().horizontalAdvance(placeholder_->text()) + 1;
  const int width = std::min(natural, area.width() - 2 * kPlaceholderSides);
  const int height = placeholder_->heightForWidth(width);
  // Centred over the editor, its frame shortened by the lift at the top, the text above it.
  const int frameHeight = std::max(0, height - kPlaceholderLift);
  // With a label 20 high the frame height is 0, so the top is the centre minus 102: a centre at y
  // 150 gives 48, while one at y 100 would give -2 and is held at the area's top instead.
  const int top = std::max(area.top(), area.center().y() - frameHeight / 2 - kPlaceholderLift);
  placeholder_->setGeometry(area.left() + (area.width() - width) / 2, top, width, height);
}

void URLTextEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(editorRect());
  QPainterPath outline;
  outline.addRoundedRect(area, 7, 7);
  QPen pen(colorFromHex(QStringLiteral("4F5A6E")), 2);
  pen.setMiterLimit(10);
  painter.strokePath(outline, pen);
  QPainterPath editor;
  editor.addRoundedRect(area, 10, 10);
  // Painted after the stroke, the fill hides the inner half of the 2-wide line on the straight
  // sides, leaving 1 visible outside the area.
  painter.fillPath(editor, colorFromHex(QStringLiteral("3B475D")));
}

}  // namespace pontabo::ui
