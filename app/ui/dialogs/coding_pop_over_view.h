#pragma once

// CodingPopOverView: the text-encoding picker of an FTP server. A button showing the chosen
// encoding name; a click opens a sheet with the 42 names, 23 points a row in a window of 600
// points, scrolled by the wheel (while the list is shown) and by a thumb. Picking a name
// closes the list and writes the name into the owner's text. Scroll position and highlighted
// row live as long as the picker, so they survive closing and reopening the list.
//
//   QProperty<QString> coding{QStringLiteral("UTF-8")};
//   QProperty<bool> showList{false};
//   auto* picker = new CodingPopOverView(&coding, &showList, this);

#include <QAbstractButton>
#include <QColor>
#include <QProperty>
#include <QStringList>
#include <memory>

class QDialog;

namespace pontabo::ui {

class SheetPresenter;

// The encoding names offered, from "UTF-8" to "Windows-1258". Stored and sent exactly as
// written: the headset receives these names.
const QStringList& codingNames();

class CodingPopOverView final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 23;
  static constexpr int kRowWidth = 150;
  static constexpr int kListWidth = 160;
  static constexpr int kListHeight = 600;
  // 42 rows of 23: the column of rows is 966 high, centred on the 600 of the list, so it
  // reaches 183 beyond each end; scrollOffset 183 shows the first row at the top.
  static constexpr double kMaxOffset = 183;

  CodingPopOverView(QBindable<QString> tabButtonIndex, QBindable<bool> showingList,
                    QWidget* parent = nullptr);
  ~CodingPopOverView() override;

  const QStringList items;
  QBindable<QString> tabButtonIndex;  // the chosen encoding: shown, written by a pick
  QBindable<bool> showingList;        // held for the owner; the picker leaves it alone
  QProperty<bool> isListExpanded{false};
  QProperty<int> currentButInd{-1};
  QProperty<double> scrollOffset{kMaxOffset};
  QProperty<double> scrollheight{234};
  QProperty<double> lastPosi{kMaxOffset};
  QProperty<double> ratio{1};

  // The open list's sheet (objectName "Sheet"), or nullptr.
  QDialog* listSheet() const;
  // The owner's clip (corner radius) and the outline drawn along a rounded rectangle.
  void setRoundedOutline(qreal clipRadius, const QColor& outline, qreal outlineRadius);
  QSize sizeHint() const override { return {220, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal clipRadius_ = 0;
  QColor outline_;
  qreal outlineRadius_ = 0;
  QPropertyNotifier textWatch_;
  SheetPresenter* list_;
};

}  // namespace pontabo::ui
