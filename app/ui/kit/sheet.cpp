#include "kit/sheet.h"

#include <QVBoxLayout>

namespace pontabo::ui {

SheetPresenter::SheetPresenter(QWidget* anchor, QBindable<bool> isPresented, const QSize& size,
                               Builder build)
    : QObject(anchor), anchor_(anchor), isPresented_(isPresented), size_(size),
      build_(std::move(build)) {
  watch_ = isPresented_.addNotifier([this] { isPresented_.value() ? open() : close(); });
  if (isPresented_.value()) open();
}

SheetPresenter::~SheetPresenter() { delete dialog_.data(); }

void SheetPresenter::open() {
  if (dialog_) return;
  QWidget* window = anchor_->window();
  auto* dialog = new QDialog(window, Qt::Dialog | Qt::FramelessWindowHint);
  dialog->setObjectName(QStringLiteral("Sheet"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setFixedSize(size_);
  // Marked open before its content is built: a flag lowered while the content is built
  // closes this sheet, and a flag raised again opens another.
  dialog_ = dialog;
  QWidget* content = build_ ? build_() : nullptr;
  if (dialog_ != dialog || !isPresented_.value()) {
    delete content;
    if (dialog_ == dialog) dialog_ = nullptr;
    dialog->deleteLater();
    return;
  }
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content) layout->addWidget(content);
  QRect frame(QPoint(0, 0), size_);
  frame.moveCenter(window->geometry().center());
  dialog->move(frame.topLeft());
  // Escape (reject) or any other way the dialog finishes lowers the flag and closes it.
  connect(dialog, &QDialog::finished, this, [this] {
    isPresented_.setValue(false);
    close();
  });
  dialog->show();
}

void SheetPresenter::close() {
  if (!dialog_) return;
  QDialog* dialog = dialog_;
  dialog_ = nullptr;
  dialog->disconnect(this);
  dialog->hide();
  dialog->deleteLater();
}

}  // namespace pontabo::ui
