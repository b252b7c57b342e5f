// The two-way link between a view's QProperty and a model's Q_PROPERTY, and the texts.

#include <QObject>
#include <QTest>

#include "kit/binding.h"
#include "kit/localized.h"
#include "widget_test_main.h"

namespace {

// A model-like object: a Q_PROPERTY with a change signal that is emitted on every write, equal
// or not, as the shared model does.
class Published : public QObject {
  Q_OBJECT
 public:
  int value() const { return value_; }
  void setValue(int v) {
    ++writes;
    value_ = v;
    emit valueChanged();
  }
  int writes = 0;

 signals:
  void valueChanged();

 private:
  int value_ = 7;
};

}  // namespace

class BindingTest : public QObject {
  Q_OBJECT
 private slots:
  void mirrorsBothWays() {
    Published model;
    QObject owner;
    QProperty<int> state;
    QPropertyNotifier link = pontabo::ui::mirrorProperty(
        state, &model, &Published::value, &Published::setValue, &Published::valueChanged, &owner);
    QCOMPARE(state.value(), 7);
    QCOMPARE(model.writes, 0);

    model.setValue(3);  // the model's change reaches the state, and is not written back
    QCOMPARE(state.value(), 3);
    QCOMPARE(model.writes, 1);

    state = 11;  // the view's change reaches the model once
    QCOMPARE(model.value(), 11);
    QCOMPARE(model.writes, 2);

    // A view bound to the state sees both kinds of change.
    QBindable<int> binding(&state);
    int seen = 0;
    QPropertyNotifier watch = binding.addNotifier([&] { seen = binding.value(); });
    model.setValue(5);
    QCOMPARE(seen, 5);
    binding.setValue(6);
    QCOMPARE(model.value(), 6);
  }

  void missingTableShowsEnglishKeys() {
    QVERIFY(!pontabo::ui::installTranslations(*QCoreApplication::instance(), QLocale(QLocale::Esperanto)));
    QCOMPARE(pontabo::ui::localized("File or folder with the same name already exists"),
             QStringLiteral("File or folder with the same name already exists"));
  }
};

PONTABO_WIDGET_TEST_MAIN(BindingTest)
#include "binding_test.moc"
