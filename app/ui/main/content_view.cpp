/*
 * Builds the window's two layers and keeps them in step with the shared model and the window's
 * flags. Notifiers drive it: a change of modelArray runs showPage, which swaps the list and the
 * help page and then places the layers, and isWebAlertPresented runs presentAddServer, which sizes
 * the sheet before showing it. The title bar, tab bar, pages and sheet get bindables to the same
 * properties, so they affect one another through this state and not by direct calls.
 */
#include "main/content_view.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include "dialogs/server_types.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "kit/localized.h"
#include "kit/sheet.h"
#include "main/color_from_hex.h"
#include "main/drop_target.h"
#include "main/empty_back_view.h"
#include "main/list_view.h"
#include "main/page_view.h"
#include "main/title_view.h"
#include "main/toast_view.h"
#include "main_window_frame.h"
#include "pre_view_model.h"
#include "storage_manager.h"

using namespace pontabo::ui;

namespace {

void fill(QWidget& widget, const char* color) {
  widget.setAutoFillBackground(true);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colorFromHex(QString::fromLatin1(color)));
  widget.setPalette(palette);
}

// The stored server type [title, prefix]; empty when none is stored.
QStringList storedWebType() {
  return StorageManager().userDefaults.value(StorageKey::kWebType).toStringList();
}

// Removes a page that may still be in one of its own actions (a row's delete, a
// drop's completion): hidden now, deleted once that action is over.
template <typename View>
void retire(QPointer<View>& page) {
  // The pointer is cleared by hand because deleteLater leaves the object alive for now, and
  // showPage and layOutLayers take a non-null pointer to mean that the page is shown.
  if (!page) return;
  page->hide();
  page->deleteLater();
  page = nullptr;
}

}  // namespace

ContentView::ContentView(QWidget* parent)
    : QWidget(parent), viewModel(PreViewModel::shared(), this) {
  setObjectName(QStringLiteral("ContentView"));

  back_ = new QWidget(this);
  back_->setObjectName(QStringLiteral("MainPage"));
  auto* backColumn = new QVBoxLayout(back_);
  backColumn->setContentsMargins(0, 0, 0, 0);
  backColumn->setSpacing(0);
  block_ = new QWidget(back_);
  block_->setFixedSize(100, 100);
  fill(*block_, "2a303b");
  backColumn->addWidget(block_, 0, Qt::AlignHCenter);
  toast_ = toast(back_, &showingSubAlert,
                 localized("File or folder with the same name already exists"), 1.0);

  front_ = new QWidget(this);
  front_->setObjectName(QStringLiteral("FrontLayer"));
  auto* frontColumn = new QVBoxLayout(front_);
  frontColumn->setContentsMargins(0, 0, 0, 0);
  frontColumn->setSpacing(0);
  title_ = new TitleView(&viewModel.modelArray, &viewModel.currentPageIndex, &isWebAlertPresented,
                         &URLStr, &showingSubAlert, front_);
  frontColumn->addWidget(title_);
  page_ = new PageView(&viewModel.modelArray, &viewModel.currentPageIndex, &ImageNamge,
                       &isButton1Clicked, &bpsize, textStr.value(), &isWebAlertPresented, front_);
  page_->setObjectName(QStringLiteral("PageView"));
  page_->setFixedHeight(kTabBarHeight);
  fill(*page_, "1D232F");
  frontColumn->addWidget(page_);
  frontColumn->addStretch(1);

  // The size given here is only a start; presentAddServer sets the real one before each opening.
  // The builder reads the stored type anew and returns no content when there is none.
  sheet_ = new SheetPresenter(this, &sheetShown_, addServerSheetSize({}), [this]() -> QWidget* {
    const QStringList stored = storedWebType();
    if (stored.isEmpty()) return nullptr;
    return new WebSMBAlertViewContent(QStringLiteral("UTF-8"), &viewModel.modelArray, stored.last(),
                                      stored.first(), &isWebAlertPresented, false, {}, false, false,
                                      false);
  });
  // These two notifiers tie the flags together in both directions. When the sheet lowers
  // sheetShown_, isWebAlertPresented falls too, so the next rise is a change again and can reopen
  // the sheet. The echo ends by itself, since setting a QProperty to the value it already has
  // notifies nobody.
  presentWatch_ = isWebAlertPresented.addNotifier([this] { presentAddServer(); });
  sheetWatch_ = sheetShown_.addNotifier([this] { isWebAlertPresented = sheetShown_.value(); });
  listWatch_ = viewModel.modelArray.addNotifier([this] { showPage(); });
  // The notifier reports only later changes, so the first page is chosen here.
  showPage();
}

ContentView::~ContentView() = default;

// The size comes first because raising sheetShown_ is what opens the sheet. A falling flag skips
// the sizing and is just passed on.
void ContentView::presentAddServer() {
  if (isWebAlertPresented.value()) {
    const QStringList stored = storedWebType();
    sheet_->setSize(addServerSheetSize(stored.isEmpty() ? QString() : stored.first()));
  }
  sheetShown_ = isWebAlertPresented.value();
}

// Runs at any change of the list but builds a page only when the list turns empty or stops being
// empty. Going from 3 records to 4 keeps the ListView, while going from 1 to 0 retires it and
// builds the help page.
void ContentView::showPage() {
  const bool empty = viewModel.modelArray.value().isEmpty();
  if (empty && !empty_) {
    retire(list_);
    empty_ = new EmptyBackView(true, &viewModel.currentPageIndex, front_);
    empty_->setObjectName(QStringLiteral("EmptyBackView"));
    empty_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new LocalDropTarget(empty_, LocalDropTarget::Kind::HelpPage, &viewModel.currentPageIndex,
                        &viewModel.modelArray);
    auto* frontColumn = static_cast<QVBoxLayout*>(front_->layout());
    // Index 2 is the place right after the title bar and the tab bar, ahead of the constructor's
    // stretch; a change to the order of the front column must be matched here.
    frontColumn->insertWidget(2, empty_, 1);
  } else if (!empty && !list_) {
    retire(empty_);
    list_ = new ListView(viewModel, &viewModel.modelArray, &viewModel.currentPageIndex, back_);
    list_->setObjectName(QStringLiteral("ListView"));
    new LocalDropTarget(list_, LocalDropTarget::Kind::List, &viewModel.currentPageIndex,
                        &viewModel.modelArray, &showingSubAlert, &dragOver);
    static_cast<QVBoxLayout*>(back_->layout())->addWidget(list_, 1);
    list_->show();
  }
  block_->setVisible(!empty);
  layOutLayers();
}

// The layers overlap, so they are placed by hand and not by a layout. The main page keeps at least
// 520 points of height and runs past the lower edge of a smaller window.
void ContentView::layOutLayers() {
  const int top = MainWindowFrame::kSafeAreaTopInset;
  back_->setGeometry(0, top, width(), std::max(kMainPageMinimumHeight, height() - top));
  // The front layer covers the bars, and the help page while it is shown.
  const int bars = title_->height() + kTabBarHeight;
  front_->setGeometry(0, 0, width(), empty_ ? height() : bars);
  // Qt stacks a new child above its older siblings, so the order is restored after a page has been
  // added.
  front_->raise();
  toast_->raise();
}

void ContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOutLayers();
}
