#pragma once

// The look shared by the settings sheet's views: coloured texts, the plain fields and the
// rounded field frame.

#include <QColor>
#include <QProperty>
#include <QString>

class QLabel;
class QPainter;
class QRect;
class QLineEdit;
class QWidget;

namespace pontabo::ui {

QLabel* settingText(const QString& text, const QColor& color, int points,
                    QWidget* parent = nullptr);

// A plain one-line field of the sheet: no frame, clear background, text "DDDDDD" (also while
// it takes no input), 13 points; its placeholder is also its accessible name.
void styleSettingField(QLineEdit& field, const QString& placeholder);

// The sheet's background, "3B475D", behind the whole view.
void paintSheetBackground(QWidget& view);

// The faint separator line: 280 by 1, white at opacity 0.1.
QWidget* settingSeparator();

// Keeps `field` and `text` equal both ways, starting from `text`; the returned notifier must
// live as long as the field.
[[nodiscard]] QPropertyNotifier bindFieldText(QLineEdit& field, QBindable<QString> text);

// The frame behind a field: a rounded rectangle of radius 8 on "707E97" while the field is
// being edited, else on "3B475D", outlined in "4F5A6E" with a line of 1.
void paintFieldFrame(QPainter& painter, const QRect& rect, bool editing);

}  // namespace pontabo::ui
