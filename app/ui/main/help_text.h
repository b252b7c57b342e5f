#pragma once

// HelpText: a text of a few lines, each centred, with extra space between the lines; the
// lines are the text's line breaks (no wrapping). Shown as drawn, never selectable.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace pontabo::ui {

class HelpText final : public QWidget {
  Q_OBJECT
 public:
  HelpText(const QFont& font, const QColor& color, QWidget* parent = nullptr);

  void setText(const QString& text, int lineSpacing);
  QString text() const { return text_; }
  int lineSpacing() const { return lineSpacing_; }
  QStringList lines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  QString text_;
  int lineSpacing_ = 0;
};

}  // namespace pontabo::ui
