// Every operation converts its texts, calls one engine function and converts the result.

#include "CppWrapper.h"

#include <atomic>
#include <utility>

#include "bridge_text.h"
#include "device_registry.h"
#include "display_sleep_inhibit.h"
#include "engine.h"
#include "engine_events.h"
#include "engine_threads.h"

using pontabo::bridge::fromEngineText;
using pontabo::bridge::toEngineText;

namespace {

// The screen-saver cookie of the display-sleep inhibit; 0 when none is held.
std::atomic<uint32_t> displaySleepCookie{0};

// Engine ids are u32; the application sees them as int, so 0xFFFFFFFF arrives as -1.
int toApplicationId(uint32_t id) { return static_cast<int32_t>(id); }
// Undoes toApplicationId modulo 2^32: -1 becomes 0xFFFFFFFF and INT_MIN becomes 0x80000000, so an
// id survives the trip to the application and back unchanged.
uint32_t toEngineId(int id) { return static_cast<uint32_t>(id); }

// The comparison is exact and case-sensitive: "WebDAVS" gives 5, while "webdavs", or "WebDAVS "
// with a trailing space, falls through to 1. Only the add operation maps names; the modify
// operations take the number itself.
int32_t protocolCode(const QString& protocolName) {
  if (protocolName == u"FTP") return 2;
  if (protocolName == u"SFTP") return 3;
  if (protocolName == u"WebDAV") return 4;
  if (protocolName == u"WebDAVS") return 5;
  return 1;  // SMB, and any name not in the list
}

}  // namespace

// The handler is stored before the engine learns of the forwarding function, so the first event
// forwarded already finds it. A later call replaces the handler, and the engine is given the same
// function again.
void CppWrapper::setSwCB(EventHandler handler) {
  pontabo::bridge::setEventHandler(std::move(handler));
  pontabo::setEngineCallback(pontabo::bridge::forwardEngineEvent);
}

// The SIGINT handler is installed before the threads exist, so from then on an interrupt no longer
// ends the process. The result is startEngine's alone; a thread that could not be created does not
// show in it.
bool CppWrapper::InitPontabo() {
  pontabo::bridge::installInterruptHandler();
  pontabo::bridge::startEngineThreads();
  return pontabo::startEngine(20330, 20331, 16008);
}

// A path that is empty after conversion, which includes one that starts with NUL, registers
// nothing and gives -1.
int CppWrapper::addFileFolderResourceWithstrURL(const QString& path) {
  return toApplicationId(pontabo::addFolderResource(toEngineText(path)));
}

// Links and folders draw their ids from one sequence: after a folder with id 0, the first link
// gets 1.
int CppWrapper::AddHttpResource(const QString& url) {
  return toApplicationId(pontabo::addUrlResource(toEngineText(url)));
}

// The user and password arguments are not used: the engine gets empty ones.
void CppWrapper::modMediaServerWithiID(int id, int protocolType, const QString& name,
                                       const QString& url, int port, const QString& domain,
                                       const QString& /*user*/, const QString& /*password*/) {
  // Forwarding keeps the two modify operations identical in effect; protocolType is passed on as
  // the engine's number.
  modMediaSerWithID(id, protocolType, name, url, port, domain);
}

void CppWrapper::modMediaSerWithID(int id, int protocolT, const QString& name, const QString& url,
                                   int port, const QString& domain) {
  // protocolT reaches the engine as given, with no mapping or range check here. The two empty
  // texts at the end stand in the places of user and password.
  pontabo::modifyMediaServer(toEngineId(id), protocolT, toEngineText(name), toEngineText(url), port,
                             toEngineText(domain), "", "");
}

int CppWrapper::AddMediaServerWithiProtocolType(const QString& protocolName, const QString& name,
                                                const QString& url, int port,
                                                const QString& domain) {
  // The name is turned into the engine's number first, so an unknown protocol name still adds a
  // server, as SMB. An empty url gives -1.
  return toApplicationId(pontabo::addMediaServer(protocolCode(protocolName), toEngineText(name),
                                                 toEngineText(url), port, toEngineText(domain), "",
                                                 ""));
}

void CppWrapper::removeResource(int id) { pontabo::removeResource(toEngineId(id)); }

void CppWrapper::SetDeletable(bool deletable) { pontabo::setDeletable(deletable ? 1 : 0); }

// The engine ignores an empty name and keeps the one it has, unlike an empty password, which
// replaces the old one.
void CppWrapper::SetSelfName(const QString& name) { pontabo::setSelfName(toEngineText(name)); }

void CppWrapper::SetPassword(const QString& password) {
  pontabo::setPassword(toEngineText(password));
}

bool CppWrapper::IsDeletable() { return pontabo::isDeletable(); }

QString CppWrapper::GetSelfName() { return fromEngineText(pontabo::getSelfName()); }

QString CppWrapper::GetPassword() { return fromEngineText(pontabo::getPassword()); }

// A second name for SetPassword, so both cut the text at its first NUL and both accept an empty
// password.
void CppWrapper::setPassWord(const QString& password) { SetPassword(password); }

// Works on the list the engine returned, after that call has ended, so no conversion runs inside
// the engine. The order stays the registry's, and a device with an empty guid still gets its
// entry.
QStringList CppWrapper::GetAllDeviceGuid() {
  const std::vector<std::string> guids = pontabo::getAllDeviceGuids();
  QStringList list;
  list.reserve(static_cast<qsizetype>(guids.size()));
  for (const std::string& guid : guids) list.append(fromEngineText(guid));
  return list;
}

// A guid that no device has changes nothing; the ban is not remembered for a device that might
// appear later under it.
void CppWrapper::BanDevice(const QString& guid, bool ban) {
  pontabo::banDevice(toEngineText(guid), ban ? 1 : 0);
}

// The text is the device's name followed by " IP:" and its address. An unknown guid gives an empty
// text that is not null.
QString CppWrapper::GetDeviceName(const QString& guid) {
  return fromEngineText(pontabo::getDeviceName(toEngineText(guid)));
}

// An unknown guid counts as disconnected, whereas IsBanned answers false for it.
bool CppWrapper::IsDisconnected(const QString& guid) {
  return pontabo::isDeviceDisconnected(toEngineText(guid));
}

bool CppWrapper::IsBanned(const QString& guid) {
  return pontabo::isDeviceBanned(toEngineText(guid));
}

void CppWrapper::refreshFile(int id) { pontabo::refreshFolderResource(toEngineId(id)); }

void CppWrapper::modHttpResource(int id, const QString& url) {
  pontabo::modifyUrlResource(toEngineId(id), toEngineText(url));
}

void CppWrapper::deInitThreads() {
  // Blocks until all five threads have ended, so shutdownEngine runs with none of them at work.
  // Keep this call first, and expect it to take 20 seconds or more when a thread is still running.
  pontabo::bridge::stopEngineThreads();
  recoverSleep();
  pontabo::shutdownEngine();
}

// The call's result is not looked at; a failed call keeps no cookie.
void CppWrapper::preventSystemSleep() {
  // The call blocks the calling thread until the service answers or the five-second limit passes.
  const uint32_t cookie = pontabo::bridge::inhibitDisplaySleep(
      QStringLiteral("NoSleep"), QStringLiteral("Sharing videos with headsets"));
  // Storing the 0 of a failed call would wipe out a cookie still held from an earlier successful
  // one.
  if (cookie != 0) displaySleepCookie.store(cookie);
}

// The stored cookie is released and forgotten whether or not the release succeeds.
bool CppWrapper::recoverSleep() {
  // Taking the cookie and setting 0 is one atomic step, so of two threads calling at once just one
  // gets the cookie. With none held, the request still goes out with 0, and the service's answer
  // decides the result.
  return pontabo::bridge::releaseDisplaySleep(displaySleepCookie.exchange(0));
}
