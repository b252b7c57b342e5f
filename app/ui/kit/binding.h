#pragma once

// State and bindings of the window's views: one mechanism for every view.
//
// - A view's own state is a QProperty<T> member, named as the view's field.
// - A binding is a QBindable<T> handed down by the owner of the value: reading it gives the
//   owner's current value, setValue() writes the owner's property, so both sides see every
//   change.
// - A view reacts to a change (repaint, relayout, show or hide a child) through a notifier it
//   keeps as a member: `QPropertyNotifier n = bindable.addNotifier([this] { update(); });`.
//   The notifier is removed when the member goes, so it never outlives the view.
// - QProperty::setValue() with an equal value notifies nobody: raising a raised flag again
//   changes nothing.
// - The shared model publishes Q_PROPERTYs with change signals instead; ModelState
//   (model_state.h) mirrors them into QProperty members, two-way, so views bind to the model
//   the same way.
//
//   class Owner : public QWidget {
//     QProperty<bool> showingSubAlert{false};       // state of the owner
//     TWToastView* bubble = new TWToastView(&showingSubAlert, info, 1.0, this);  // binding
//   };
//   class TWToastView : public QWidget {
//     QBindable<bool> isShow;                       // binding to the owner's flag
//     QPropertyNotifier isShowWatch = isShow.addNotifier([this] { ... });
//   };
//
// mirrorProperty() is the two-way link between a QProperty and a Q_PROPERTY of a QObject.

#include <QObject>
#include <QProperty>
#include <utility>

namespace pontabo::ui {

// Keeps `state` equal to obj's property (read by getter, written by setter, announced by
// signal): the current value is copied now, every signal copies it again, and every change of
// `state` that differs from the object's value is written to the object. The returned
// notifier must live as long as the link; `context` (usually the owner of `state`) ends the
// signal connection.
template <typename T, typename Obj, typename Getter, typename Setter, typename Signal>
[[nodiscard]] QPropertyNotifier mirrorProperty(QProperty<T>& state, Obj* obj, Getter getter,
                                               Setter setter, Signal signal,
                                               const QObject* context) {
  state.setValue((obj->*getter)());
  QObject::connect(obj, signal, context, [&state, obj, getter] { state.setValue((obj->*getter)()); });
  return state.addNotifier([&state, obj, getter, setter] {
    if (!((obj->*getter)() == state.value())) (obj->*setter)(state.value());
  });
}

}  // namespace pontabo::ui
