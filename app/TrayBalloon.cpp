/*
 * Tries the ways to show a message in order, tray first and then the session bus, and reports
 * which one took it. Both paths share the converted strings, but only the bus path escapes the
 * body, as notification servers may read it as markup.
 */
#include "app/TrayBalloon.h"

#include "foundation/DayLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace vm {

TTrayBalloon::TShownBy TTrayBalloon::ShowTrayBalloon(const std::string &Title,
                                                     const std::string &Text, int TimeOutMs) {
  const QString title = QString::fromStdString(Title);
  const QString text = QString::fromStdString(Text);
  if (ShowInTray(title, text, TimeOutMs))
    return TShownBy::Tray;
  if (ShowNotification(title, text, TimeOutMs))
    return TShownBy::Notification;
  // The flag belongs to this object and is not reset, so later failures stay silent even if a
  // message was shown in between.
  if (!IsNothingLogged) {
    IsNothingLogged = true;
    MyDayLog::WriteErrorLine(NoNoticeLine);
  }
  return TShownBy::Nothing;
}

// Works character by character, so the ampersand of an entity just written is not escaped again:
// "a<b & c" becomes "a&lt;b &amp; c".
QString TTrayBalloon::EscapeBody(const QString &Text) {
  QString body;
  body.reserve(Text.size());
  for (QChar c : Text) {
    if (c == u'&')
      body += QStringLiteral("&amp;");
    else if (c == u'<')
      body += QStringLiteral("&lt;");
    else if (c == u'>')
      body += QStringLiteral("&gt;");
    else
      body += c;
  }
  return body;
}

bool TTrayBalloon::ShowInTray(const QString &Title, const QString &Text, int TimeOutMs) {
  QSystemTrayIcon *tray = FindTray ? FindTray() : nullptr;
  if (!tray || !tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
    return false;
  tray->showMessage(Title, Text, QSystemTrayIcon::Information, TimeOutMs);
  return true;
}

// The service is asked only when it runs or can be started; the call is
// sent without waiting for its answer.
bool TTrayBalloon::ShowNotification(const QString &Title, const QString &Text, int TimeOutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return false;
  const QString service = NotifyService;
  if (!bus.interface()->isServiceRegistered(service).value() &&
      !bus.interface()->activatableServiceNames().value().contains(service))
    return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, NotifyPath, service, QStringLiteral("Notify"));
  // QtDBus builds the call's signature from the C++ types, so order and types must match Notify:
  // the replaced id is unsigned, hence 0u, and the timeout a signed int.
  call << QString(AppName) << 0u << QString() << Title << EscapeBody(Text) << QStringList()
       << QVariantMap() << TimeOutMs;
  return bus.send(call);
}

} // namespace vm
