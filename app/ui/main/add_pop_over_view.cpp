/*
 * Turns a press of the ADD button into new records or a stored server type. press() flips one of
 * three flags according to the selected tab, and the presenter bound to that flag shows a sheet or
 * the rows made by buildRows. A FILE or FOLDER row goes through showPanel to a completion, which
 * compares names with the Local records before it adds anything. A server row stores its type and
 * then raises isWebAlertPresented. The bindables belong to the owner, so writing to them here
 * changes the window's own state.
 */
#include "main/add_pop_over_view.h"

#include <QBoxLayout>
#include <QFileDialog>

#include "add_type.h"
#include "console_output.h"
#include "dialogs/server_types.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/url_form.h"
#include "kit/fonts.h"
#include "kit/hover_button.h"
#include "kit/localized.h"
#include "kit/pop_over.h"
#include "kit/sheet.h"
#include "main/color_from_hex.h"
#include "main/diagnostic_text.h"
#include "main/local_adding.h"
#include "main/open_panels.h"
#include "resource_adding.h"
#include "storage_manager.h"

namespace pontabo::ui {

namespace {

constexpr QSize kRowSize{90, 50};
constexpr QSize kLineSize{70, 1};
constexpr int kRowSpacing = 1;

// Built on the first call and kept, so the returned reference stays valid. The order matters:
// buildRows connects row 0 to the file panel and any other row to the folder panel.
const QList<PopOverRow>& fileRows() {
  static const QList<PopOverRow> rows{{"FILE", {}}, {"FOLDER", {}}};
  return rows;
}

// Keeps a HoverFillButton's text colour on its hover flag.
QPropertyNotifier followHover(HoverFillButton* button, const QColor& hovered,
                              const QColor& normal) {
  // The colours are captured by value because the notifier runs this long after followHover has
  // returned.
  const auto paint = [button, hovered, normal] {
    button->setTextColor(button->isHovering() ? hovered : normal);
  };
  // A notifier runs only on later changes, so the first colour has to be set by hand.
  paint();
  // The caller must keep the returned notifier: the colour stops following the hover flag as soon
  // as it is destroyed.
  return button->hovering().addNotifier(paint);
}

}  // namespace

// The outer loop gives the order and the inner one finds the prefix. A title that serverTypes()
// doesn't contain gets no row, so the pop-over's size is taken from this list's length and not
// from a fixed five.
const QList<PopOverRow>& serverTypeRows() {
  // The dialogs' server types (title and prefix), in the pop-over's order.
  static const QList<PopOverRow> rows = [] {
    QList<PopOverRow> ordered;
    for (const char* title : {"SMB", "WebDAV", "WebDAVS", "FTP", "SFTP"}) {
      for (const ServerType& type : serverTypes()) {
        if (type.title == QLatin1String(title)) ordered.append(PopOverRow{title, type.prefix});
      }
    }
    return ordered;
  }();
  return rows;
}

// The size must agree with what buildRows lays out, since the presenters get it separately from
// the content. With no rows the line count is held at 0 instead of -1, and the height is 0.
QSize rowPopOverSize(qsizetype n) {
  const int rows = static_cast<int>(n);
  const int lines = rows > 0 ? rows - 1 : 0;
  // Five rows give 5 * 50 + 4 * 1 + 2 * 4 * 1 = 262 points of height, two rows give 100 + 1 + 2 =
  // 103.
  return {kRowSize.width(),
          rows * kRowSize.height() + lines * kLineSize.height() + 2 * lines * kRowSpacing};
}

ADDPopOverView::ADDPopOverView(const QList<QUrl>& given_pathUrls,
                               QBindable<VideoList> given_modelArray,
                               QBindable<int> given_tabButtonIndex,
                               QBindable<bool> given_isWebAlertPresented,
                               QBindable<QString> given_URLStr, QBindable<bool> given_sameName,
                               QWidget* parent)
    : QWidget(parent),
      pathUrls(given_pathUrls),
      modelArray(given_modelArray),
      tabButtonIndex(given_tabButtonIndex),
      isWebAlertPresented(given_isWebAlertPresented),
      URLStr(given_URLStr),
      sameName(given_sameName) {
  setObjectName(QStringLiteral("ADDPopOverView"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new HoverFillButton(localized("ADD"), colorFromHex(QStringLiteral("2273FB")),
                                kButtonSize, kCornerRadius, &isHovering, this);
  button_->setObjectName(QStringLiteral("ADDButton"));
  button_->setOpacities(1.0, 0.8);
  button_->setFont(title3Font());
  // Held in a member so that the button's text colour follows the hover flag as long as this view
  // lives.
  hoverWatch_ = followHover(button_, Qt::white, colorFromHex(QStringLiteral("AAAAAA")));
  layout->addWidget(button_, 0, Qt::AlignVCenter);
  connect(button_, &QAbstractButton::clicked, this, &ADDPopOverView::press);

  urlSheet_ = new SheetPresenter(button_, &showingAlert, kURLSheetSize, [this] {
    return new URLAlertViewContent(this->modelArray, &showingAlert, false, false, false, false);
  });
  serverPopOver_ =
      new PopOverPresenter(button_, &showingPopupC, rowPopOverSize(serverTypeRows().size()),
                           [this] { return buildRows(serverTypeRows(), true); });
  filePopOver_ = new PopOverPresenter(button_, &showingPopupA, rowPopOverSize(fileRows().size()),
                                      [this] { return buildRows(fileRows(), false); });
}

// The panel is opened on the window, not on this view, and its completion captures `this`, so it
// must not outlive the view. If the panel is already gone the QPointer is null and the delete does
// nothing.
ADDPopOverView::~ADDPopOverView() { delete panel_.data(); }

// Maps a row index to its hover flag. The index must be 0 to 4, so a sixth row needs a sixth
// property here. Both pop-overs use the same flags from the first one on: FILE and SMB share
// hoverOndetailButton1.
QProperty<bool>& ADDPopOverView::hoverField(int row) {
  QProperty<bool>* fields[] = {&hoverOndetailButton1, &hoverOndetailButton2, &hoverOndetailButton3,
                               &hoverOndetailButton4, &hoverOndetailButton5};
  return *fields[row];
}

// Makes the content of either pop-over: rows with a thin line before each one but the first. The
// widget is returned without a parent, so the caller has to take it over.
QWidget* ADDPopOverView::buildRows(const QList<PopOverRow>& rows, bool servers) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kRowSpacing);
  // Together with the stretch after the loop this keeps the rows centred vertically.
  column->addStretch(1);
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      auto* line = new QWidget(content);
      line->setFixedSize(kLineSize);
      // A plain QWidget paints its palette's window colour only with this switched on; the line
      // would be invisible without it.
      line->setAutoFillBackground(true);
      QPalette palette = line->palette();
      palette.setColor(QPalette::Window, colorFromHex(QStringLiteral("90909e")));
      line->setPalette(palette);
      column->addWidget(line, 0, Qt::AlignHCenter);
    }
    const PopOverRow row = rows.at(i);
    auto* button = new HoverFillButton(localized(row.title), colorFromHex(QStringLiteral("e6e6e6")),
                                       kRowSize, 0, &hoverField(i), content);
    // The untranslated title is the name, so finding a row doesn't depend on the language.
    // chooseServerType gets the same untranslated text to store.
    button->setObjectName(QString::fromLatin1(row.title));
    button->setOpacities(1.0, 0.0);
    button->setFont(systemFont(16));
    // The notifier lives as long as the row.
    auto* watch = new QPropertyNotifier(followHover(button, colorFromHex(QStringLiteral("232331")),
                                                    colorFromHex(QStringLiteral("636381"))));
    // The notifier is on the heap because a local one would stop watching at the end of this loop
    // pass.
    connect(button, &QObject::destroyed, [watch] { delete watch; });
    column->addWidget(button, 0, Qt::AlignHCenter);
    if (servers) {
      connect(button, &QAbstractButton::clicked, this,
              [this, row] { chooseServerType(QString::fromLatin1(row.title), row.prefix); });
    } else {
      connect(button, &QAbstractButton::clicked, this,
              i == 0 ? &ADDPopOverView::openFilePanel : &ADDPopOverView::openFolderPanel);
    }
  }
  column->addStretch(1);
  return content;
}

// Flips the flag, so a press while it is still true lowers it again. An index other than 0, 1 or 2
// does nothing.
void ADDPopOverView::press() {
  switch (tabButtonIndex.value()) {
    case 0:
      showingPopupA = !showingPopupA.value();
      break;
    case 1:
      showingAlert = !showingAlert.value();
      break;
    case 2:
      showingPopupC = !showingPopupC.value();
      break;
    default:
      break;
  }
}

// The full qualification is needed: inside the class the plain name means this member, not the
// free function that opens the panel.
void ADDPopOverView::openFilePanel() {
  showPanel(&::pontabo::ui::openFilePanel, &ADDPopOverView::fileChosen);
}

void ADDPopOverView::openFolderPanel() {
  showPanel(&::pontabo::ui::openFolderPanel, &ADDPopOverView::foldersChosen);
}

void ADDPopOverView::showPanel(QFileDialog* (*open)(QWidget*, PanelCompletion),
                               void (ADDPopOverView::*completion)(const QList<QUrl>&)) {
  printLine(QStringLiteral("进入addfolder"));
  // Deleting the previous panel first leaves at most one open, and its completion can no longer
  // arrive.
  delete panel_.data();
  panel_ = open(window(),
                [this, completion](const QList<QUrl>& chosen) { (this->*completion)(chosen); });
  showingPopupA = false;
}

// Asked when a panel is confirmed, not when it is opened, because the user can change tabs in
// between.
bool ADDPopOverView::localShown() const { return tabButtonIndex.value() == 0; }

VideoList ADDPopOverView::localRecords() const {
  return localShown() ? modelArray.value() : loadResourceModels(AddType::kFile);
}

// Only the first URL counts, and an empty choice changes nothing. The name alone is compared, so a
// file from another directory with a listed name is refused too.
void ADDPopOverView::fileChosen(const QList<QUrl>& chosen) {
  if (chosen.isEmpty()) return;
  const QUrl url = chosen.first();
  printLine(url.path());
  if (nameIsListed(localRecords(), lastPathComponent(url))) {
    sameName.setValue(true);
    return;
  }
  // On another tab modelArray holds that tab's records, so the file is only registered and the
  // visible list is left alone.
  if (localShown()) {
    appendFiles(modelArray, {url});
  } else {
    addResources({url}, AddType::kFile);  // listed when Local is selected again
  }
}

// All or nothing: a single listed name raises sameName and none of the chosen folders is added.
// pathUrls takes the choice before that check, so it holds the refused folders too.
void ADDPopOverView::foldersChosen(const QList<QUrl>& chosen) {
  pathUrls = chosen;
  const VideoList local = localRecords();
  for (const QUrl& url : chosen) {
    if (nameIsListed(local, lastPathComponent(url))) {
      sameName.setValue(true);
      return;
    }
  }
  QStringList texts;
  for (const QUrl& url : chosen) texts.append(url.toString());
  printLine(QStringLiteral("addfolder:") + listText(texts, false));
  printLine(QStringLiteral("QList<QUrl>"));
  if (localShown()) {
    addFoldersToFront(modelArray, chosen);
  } else {
    addResources(chosen, AddType::kFolder);
  }
}

// The type must be stored before the flag rises: ContentView reacts to the flag at once by reading
// the stored type for the sheet's size and content.
void ADDPopOverView::chooseServerType(const QString& title, const QString& prefix) {
  StorageManager().saveWebType(title, prefix);
  showingPopupC = false;
  isWebAlertPresented.setValue(true);
}

}  // namespace pontabo::ui
