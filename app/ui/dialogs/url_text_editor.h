#pragma once

// URLTextEditor: the multi-line plain-text editor of the URL dialogs. Inside the standard padding: an
// outline (radius 7, 2 wide, "4F5A6E") behind the editor, which draws its text in the
// default family at 16 points, "DDDDDD", with 10 points between lines, on "3B475D" clipped to
// radius 10; no automatic correction, no scroll bars. While the text is empty the
// placeholder "Paste the video URL here." (16 points, "707E97") lies over it near its top
// edge. `text` is the dialog's value, kept equal to the editor both ways.

#include <QProperty>
#include <QString>
#include <QWidget>

class QLabel;
class QTextEdit;

namespace pontabo::ui {

class URLTextEditor final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFontPoints = 16;
  static constexpr int kLineSpacing = 10;

  URLTextEditor(QBindable<QString> text, QWidget* parent = nullptr);

  QBindable<QString> text;

  QTextEdit* editor() const { return edit_; }
  QLabel* placeholder() const { return placeholder_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect editorRect() const;
  void placePlaceholder();
  void spaceLines();

  QTextEdit* edit_;
  QLabel* placeholder_;
  bool spacing_ = false;
  QPropertyNotifier textWatch_;
};

}  // namespace pontabo::ui
