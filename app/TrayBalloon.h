#pragma once
// A short message from the program to the desktop: the tray icon's message
// where the program has a tray icon, else the desktop's notification
// service (org.freedesktop.Notifications on the session bus), else
// nothing, with one error line the first time. UI thread only.

#include <QString>

#include <functional>
#include <string>

class QSystemTrayIcon;

namespace vm {

class TTrayBalloon {
public:
  static constexpr const char *AppName = "Vaultmoor";
  static constexpr const char *NotifyService = "org.freedesktop.Notifications";
  static constexpr const char *NotifyPath = "/org/freedesktop/Notifications";
  static constexpr const char *NoNoticeLine =
      "tray balloon: neither a tray icon nor a notification service; messages are not shown";

  // Answers the tray icon, or null while there is none.
  using TFindTray = std::function<QSystemTrayIcon *()>;
  explicit TTrayBalloon(TFindTray FindTray = {}) : FindTray(std::move(FindTray)) {}

  enum class TShownBy { Tray, Notification, Nothing };
  TShownBy ShowTrayBalloon(const std::string &Title, const std::string &Text, int TimeOutMs);

  // The notification body's markup characters as entities.
  static QString EscapeBody(const QString &Text);

private:
  bool ShowInTray(const QString &Title, const QString &Text, int TimeOutMs);
  static bool ShowNotification(const QString &Title, const QString &Text, int TimeOutMs);

  TFindTray FindTray;
  bool IsNothingLogged = false;
};

} // namespace vm
