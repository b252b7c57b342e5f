/*
 * Sends blocking method calls to the desktop's screen-saver service and reduces the replies to a
 * cookie or a success flag. Both public functions go through one helper, which returns an error
 * message when there is no bus, so a missing bus, a timeout and a refusal all look alike to them.
 * Nothing is remembered here: the caller has to keep the cookie between the two calls.
 */
#include "display_sleep_inhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QVariant>

namespace pontabo::bridge {

namespace {

// A screen saver that does not answer must not hold up the caller for long.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage callScreenSaver(const QString& method, const QList<QVariant>& arguments) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return QDBusMessage::createError(QDBusError::Disconnected, QString());
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), method);
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace

uint32_t inhibitDisplaySleep(const QString& application, const QString& reason) {
  const QDBusMessage reply = callScreenSaver(QStringLiteral("Inhibit"), {application, reason});
  // The empty check must come before constFirst, which needs a list with at least one element.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  return reply.arguments().constFirst().toUInt();
}

bool releaseDisplaySleep(uint32_t cookie) {
  // The cookie is wrapped as an unsigned 32-bit value, because the QVariant's type decides the
  // D-Bus type that is sent.
  const QDBusMessage reply = callScreenSaver(QStringLiteral("UnInhibit"),
                                             {QVariant::fromValue(static_cast<uint>(cookie))});
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace pontabo::bridge
