#pragma once

// CppWrapper: the one object through which the application drives the engine.
//
// It holds no state of its own: every engine value is process-wide, so the application makes
// a new CppWrapper for each call and drops it afterwards. Each operation converts the
// application's texts to UTF-8 bytes (up to the first NUL character), calls one engine
// function and converts the result back (bytes that are not valid UTF-8 are replaced, never
// dropped). Resource ids come back as signed 32-bit integers: -1 means nothing registered.
//
// Thread safety: every operation may be called from any thread; the engine takes its own
// locks. The event handler given to setSwCB runs on the engine's receiver thread while the
// engine holds its locks: it must hand its work to another thread and return at once, and
// must not call back into the registry operations.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CppWrapper final {
 public:
  using EventHandler = std::function<void(int32_t event, int32_t value)>;

  CppWrapper() = default;

  void setSwCB(EventHandler handler);
  bool InitPontabo();
  int addFileFolderResourceWithstrURL(const QString& path);
  int AddHttpResource(const QString& url);
  void modMediaServerWithiID(int id, int protocolType, const QString& name, const QString& url,
                             int port, const QString& domain, const QString& user,
                             const QString& password);
  void modMediaSerWithID(int id, int protocolT, const QString& name, const QString& url, int port,
                         const QString& domain);
  int AddMediaServerWithiProtocolType(const QString& protocolName, const QString& name,
                                      const QString& url, int port, const QString& domain);
  void removeResource(int id);
  void SetDeletable(bool deletable);
  void SetSelfName(const QString& name);
  void SetPassword(const QString& password);
  bool IsDeletable();
  QString GetSelfName();
  QString GetPassword();
  void setPassWord(const QString& password);
  QStringList GetAllDeviceGuid();
  void BanDevice(const QString& guid, bool ban);
  QString GetDeviceName(const QString& guid);
  bool IsDisconnected(const QString& guid);
  bool IsBanned(const QString& guid);
  void refreshFile(int id);
  void modHttpResource(int id, const QString& url);
  void deInitThreads();
  void preventSystemSleep();
  bool recoverSleep();
};
