/*
 * Combines a line edit and an eye button around the isSecured property. A click on the eye flips
 * the property, whose notifier calls showSecured to bring the echo mode, icon and accessible name
 * into line. The abled flag controls only the field's input and the frame, so the eye keeps
 * working while the field is locked.
 */
#include "dialogs/secure_input_view.h"

#include <QLineEdit>
#include <QPainter>

#include "dialogs/setting_style.h"
#include "kit/hover_button.h"
#include "kit/localized.h"

namespace pontabo::ui {

namespace {

constexpr int kFieldWidth = 122;
constexpr int kFieldInset = 3;
constexpr int kEyeSide = 16;
constexpr int kEyePadding = 4;

}  // namespace

SecureInputView::SecureInputView(QBindable<QString> boundText, bool secured,
                                 QBindable<bool> boundAbled, const QString& placeholder,
                                 QWidget* parent)
    : QWidget(parent), text(boundText), isSecured(secured), abled(boundAbled),
      title(placeholder), field_(new QLineEdit(this)),
      eye_(new HoverImageButton(QStringLiteral("eyeslash"), QStringLiteral("eyeslash"),
                                QSize(kEyeSide, kEyeSide), QString(), {}, this)) {
  setObjectName(QStringLiteral("SecureInputView"));
  field_->setObjectName(QStringLiteral("SecureInputField"));
  styleSettingField(*field_, title);
  textWatch_ = bindFieldText(*field_, text);
  eye_->setObjectName(QStringLiteral("EyeButton"));
  eye_->setKeepAspect(true);

  // Flips the property and nothing else; the display follows through securedWatch_, so code that
  // sets isSecured directly gets the same result.
  connect(eye_, &QAbstractButton::clicked, this, [this] { isSecured = !isSecured.value(); });
  securedWatch_ = isSecured.addNotifier([this] { showSecured(); });
  abledWatch_ = abled.addNotifier([this] {
    field_->setEnabled(abled.value());
    update();
  });
  // Notifiers run only on changes, so both starting states are applied by hand.
  field_->setEnabled(abled.value());
  showSecured();
}

void SecureInputView::showSecured() {
  const bool secured = isSecured.value();
  field_->setEchoMode(secured ? QLineEdit::Password : QLineEdit::Normal);
  const QString image = secured ? QStringLiteral("eyeslash") : QStringLiteral("eyeopen");
  eye_->setImages(image, image);
  // The icon shows the present state, whereas the accessible name says what a click will do.
  eye_->setAccessibleName(secured ? localized("Show password") : localized("Hide password"));
}

void SecureInputView::resizeEvent(QResizeEvent*) {
  // The field keeps to the leading side; all the room after it (at least 26) holds the eye.
  field_->setGeometry(kFieldInset, kFieldInset, kFieldWidth, height() - 2 * kFieldInset);
  // At 160 by 24 the eye lands at x 160 - 4 - 16 = 140 and y 4, which is 15 past the field's end
  // at 125.
  eye_->move(width() - kEyePadding - kEyeSide, (height() - kEyeSide) / 2);
}

void SecureInputView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFieldFrame(painter, rect(), abled.value());
}

}  // namespace pontabo::ui
