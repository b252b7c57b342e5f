/*
 * Lays out a label, a field and a button area, and switches the buttons between viewing and
 * editing. The only state is the owner's isEditing property: Edit raises it, and the notifier then
 * calls showMode, so the row follows the property whoever changes it. Tick and cross only run the
 * owner's functions, and the row stays in editing mode until one of them lowers the property.
 */
#include "dialogs/setting_edit_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "dialogs/setting_style.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/spacer.h"
#include "main/color_from_hex.h"

namespace pontabo::ui {

namespace {

// Label 64, gap 8, field 160, spacer 6, buttons 56: 294 of the sheet's 360, the rest on the
// two outer sides.
constexpr int kOuterMargin = 33;
// This width is part of the sum above. A field of 170 would leave 360 - 304 = 56, so kOuterMargin
// would have to become 28.
constexpr QSize kFieldSize(160, 24);

}  // namespace

SettingEditRow::SettingEditRow(const QString& label, QWidget* field, QBindable<bool> isEditing,
                               HoverFlags hover, std::function<void()> commit,
                               std::function<void()> revert, QWidget* parent)
    : QWidget(parent), isEditing_(isEditing),
      edit_(new HoverFillButton(localized("Edit"), colorFromHex(QStringLiteral("58647D")),
                                QSize(56, 24), 8, hover.edit)),
      tick_(new HoverImageButton(QStringLiteral("EditTick"), QStringLiteral("EditTick_hightlight"),
                                 QSize(24, 24), localized("Confirm"), hover.tick)),
      cross_(new HoverImageButton(QStringLiteral("EditCross"),
                                  QStringLiteral("EditCross_highlight"), QSize(24, 24),
                                  localized("Cancel"), hover.cross)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  addSpacer(*row, kOuterMargin);
  QLabel* text = settingText(label, colorFromHex(QStringLiteral("ECF2FE"), 0.8), 13);
  text->setAlignment(Qt::AlignCenter);
  text->setFixedSize(64, 24);
  row->addWidget(text);
  row->addSpacing(8);
  // Replaces any fixed size the field gave itself.
  field->setFixedSize(kFieldSize);
  row->addWidget(field);
  addSpacer(*row, 6);

  auto* buttons = new QWidget;
  // Both modes fill the same width: Edit is 56, and tick, gap and cross are 24 + 8 + 24 = 56. The
  // fixed box keeps the field from moving when the mode changes.
  buttons->setFixedSize(56, 24);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  edit_->setObjectName(QStringLiteral("Edit"));
  edit_->setFont(systemFont(13));
  edit_->setTextColor(colorFromHex(QStringLiteral("FFFFFF"), 0.7));
  tick_->setObjectName(QStringLiteral("Tick"));
  tick_->setKeepAspect(true);
  cross_->setObjectName(QStringLiteral("Cross"));
  cross_->setKeepAspect(true);
  buttonRow->addWidget(edit_);
  buttonRow->addWidget(tick_);
  buttonRow->addWidget(cross_);
  row->addWidget(buttons);
  addSpacer(*row, kOuterMargin);

  connect(edit_, &QAbstractButton::clicked, this, [this] { isEditing_.setValue(true); });
  // The row is the context of these connections, so they end with it. commit and revert are moved
  // from here on and must not be used again in this constructor.
  connect(tick_, &QAbstractButton::clicked, this, std::move(commit));
  connect(cross_, &QAbstractButton::clicked, this, std::move(revert));
  // The returned notifier has to be kept: destroying it ends the callback, and the buttons would
  // no longer follow the property.
  editingWatch_ = isEditing_.addNotifier([this] { showMode(); });
  // addNotifier does not call back for the present value, so the first mode is set by hand;
  // without this all three buttons would show at once.
  showMode();
}

void SettingEditRow::showMode() {
  const bool editing = isEditing_.value();
  // Hidden widgets take no room in the layout, so whichever set is visible gets the whole box.
  edit_->setVisible(!editing);
  tick_->setVisible(editing);
  cross_->setVisible(editing);
}

}  // namespace pontabo::ui
