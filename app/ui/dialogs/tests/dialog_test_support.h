#pragma once

// What the dialog tests share: a window that opens a dialog as its sheet the way the
// dialogs' openers do, typing into the real fields, the toast's text, and a headset that
// reads the engine's catalogue.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_decoder.h"
#include "dialogs/coding_list_view.h"
#include "add_type.h"
#include "dialogs/coding_pop_over_view.h"
#include "dialogs/server_types.h"
#include "dialogs/url_alert_view_content.h"
#include "dialogs/url_edit_view.h"
#include "dialogs/url_form.h"
#include "dialogs/web_smb_alert_view_content.h"
#include "dialogs/web_smb_edit_view.h"
#include "kit/sheet.h"
#include "main/custom_text_field.h"
#include "main/toast_view.h"
#include "records.h"
#include "support/test_headset.h"
#include "wheel_events.h"

namespace pontabo::test {

// A main window of 900 by 620 whose flag opens `build`'s dialog as a sheet of `size`.
class SheetHost {
 public:
  SheetHost(const QSize& size, std::function<QWidget*()> build)
      : presenter_(&window, &presented, size, std::move(build)) {
    window.resize(900, 620);
    window.show();
  }

  QWidget window;
  QProperty<bool> presented{false};

  // Raises the flag and returns the sheet's content, a T found by its object name.
  template <typename T>
  T* open(const QString& objectName) {
    presented = true;
    QDialog* sheet = presenter_.sheet();
    if (!sheet || !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    return sheet->findChild<T*>(objectName);
  }
  QDialog* sheet() const { return presenter_.sheet(); }

 private:
  ui::SheetPresenter presenter_;
};

// A window whose sheet is a fresh Add Server form for `title` over `list`, built as the main
// window builds it, at its sheet size.
class AddServerHost : public SheetHost {
 public:
  AddServerHost(const QString& title, QProperty<VideoList>& list)
      : SheetHost(ui::addServerSheetSize(title), [this, title, &list] {
          return new ui::WebSMBAlertViewContent(
              QStringLiteral("UTF-8"), &list,
              ui::serverTypeOfRecord(::AddType::kServer + title).prefix, title, &presented, false, {},
              false, false, false);
        }) {}
};

// A window whose sheet is a fresh Modify Server form for `record` over `list`, built as a
// server row builds it, at its sheet size.
class ModifyServerHost : public SheetHost {
 public:
  ModifyServerHost(const VideoListModelPtr& record, QProperty<VideoList>& list)
      : SheetHost(ui::serverTypeOfRecord(record->type).modifySheetSize, [this, record, &list] {
          const ui::ServerType& type = ui::serverTypeOfRecord(record->type);
          return new ui::WebSMBEditView(type.protocolCode, record, &list, type.prefix, type.title,
                                        &presented, false, {}, QStringLiteral("UTF-8"), false,
                                        false, false);
        }) {}
};

// A window whose sheet is a fresh ADD URL form over `list`, built as the ADD button builds it.
class AddURLHost : public SheetHost {
 public:
  explicit AddURLHost(QProperty<VideoList>& list)
      : SheetHost(ui::kURLSheetSize, [this, &list] {
          return new ui::URLAlertViewContent(&list, &presented, false, false, false, false);
        }) {}
};

// A window whose sheet is a fresh Edit URL form for `record`, built as a URL row builds it.
class EditURLHost : public SheetHost {
 public:
  explicit EditURLHost(const VideoListModelPtr& record)
      : SheetHost(ui::kURLSheetSize, [this, record] {
          return new ui::URLEditView(record, &presented, false, record->address, false, false,
                                     false);
        }) {}
};

// Replaces the field's text by typing `text` (selecting what is there first); "\n" in it is
// pasted, as a line break reaches a single-line field only by the clipboard.
inline void typeInto(QWidget* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else if (text.contains(u'\n') || text.contains(u'\r')) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  } else {
    QTest::keyClicks(edit, text);
  }
}
inline void typeInto(ui::CustomTextField* field, const QString& text) {
  typeInto(field->lineEdit(), text);
}

// The toast's message while one is shown over `dialog`, else nothing.
inline std::optional<QString> toastText(QWidget* dialog) {
  auto* overlay = dialog->findChild<ui::ToastOverlay*>();
  if (!overlay || !overlay->bubble()) return std::nullopt;
  return overlay->bubble()->info.value();
}

// The rows of the picker's open list, in list order.
inline QList<ui::CodingRow*> codingRows(ui::CodingPopOverView* picker) {
  QDialog* sheet = picker->listSheet();
  return sheet ? sheet->findChildren<ui::CodingRow*>() : QList<ui::CodingRow*>{};
}

// Opens the picker's list with a click, rolls the wheel until the row of `name` is fully in
// view and clicks it. False when that could not be done.
inline bool pickCoding(ui::CodingPopOverView* picker, const QString& name) {
  QTest::mouseClick(picker, Qt::LeftButton);
  QDialog* sheet = picker->listSheet();
  if (!sheet || !QTest::qWaitForWindowExposed(sheet)) return false;
  for (ui::CodingRow* row : codingRows(picker)) {
    if (row->text() != name) continue;
    for (int i = 0; i < 20; ++i) {
      const QRect inList(row->mapTo(sheet, QPoint(0, 0)), row->size());
      if (sheet->rect().contains(inList)) {
        QTest::mouseClick(row, Qt::LeftButton);
        return true;
      }
      swipePixels(sheet, inList.top() < 0 ? -10 : 10);
    }
  }
  return false;
}

// A headset on the engine's port whose catalogues the test reads.
class CatalogueReader {
 public:
  CatalogueReader() : headset_(std::make_unique<TestHeadset>(uint16_t{20330})) {
    headset_->hello("dialog-test-headset");
  }

  // The first catalogue within about 20 s for which `wanted` holds; the last one read when
  // none did.
  DecodedCatalogue waitFor(const std::function<bool(const DecodedCatalogue&)>& wanted) {
    for (int i = 0; i < 40; ++i) {
      if (wanted(last_)) return last_;
      const std::optional<Frame> frame = headset_->readFrame(500);
      if (frame && frame->type == kMessageCatalogue) last_ = decodeCatalogue(wholeFrame(*frame));
    }
    return last_;
  }

 private:
  std::unique_ptr<TestHeadset> headset_;
  DecodedCatalogue last_;
};

inline const DecodedServer* serverNamed(const DecodedCatalogue& catalogue, const std::string& name) {
  for (const DecodedServer& server : catalogue.servers) {
    if (server.name == name) return &server;
  }
  return nullptr;
}

}  // namespace pontabo::test
