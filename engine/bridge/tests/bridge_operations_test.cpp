// Every bridge operation reaches its engine function with its texts and ids converted: the
// engine's state is looked at directly. Each row runs in a fresh child process, so that ids
// start at 0 in every row.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "CppWrapper.h"
#include "engine.h"
#include "support/isolation.h"

namespace pontabo {
namespace {

// "Müde Kühe" and friends: non-ASCII texts with their UTF-8 bytes.
const QString kUmlauts = QString::fromUtf8("/Filme/M\u00fcde K\u00fche");
const std::string kUmlautsUtf8 = "/Filme/M\u00fcde K\u00fche";
// The explicit length carries the text past its NUL: 6 bytes of "/films", the NUL and 7 of
// "/hidden" make 14.
const QString kWithNul = QString::fromUtf8("/films\0/hidden", 14);
const QString kReplacement = QString(QChar(0xFFFD));

// Returns a copy made under the lock, so the checks run without holding it. The copy does not
// follow later changes; rows call this again after each operation.
std::vector<FileFolderResource> folders() {
  MutexLock lock(resourcesMutex);
  return *folderResources;
}

std::vector<HttpResource> urls() {
  MutexLock lock(resourcesMutex);
  return *urlResources;
}

std::vector<MediaServerResource> servers() {
  MutexLock lock(resourcesMutex);
  return *mediaServers;
}

bool catalogueStale() {
  MutexLock lock(resourcesMutex);
  return !catalogueUpToDate;
}

// Called before an operation so that a stale catalogue afterwards can only come from that
// operation, not from the adds that prepared the row.
void markCatalogueFresh() {
  MutexLock lock(resourcesMutex);
  catalogueUpToDate = true;
}

// Moves the counter directly, as reaching the ends of the 32-bit range through real adds would
// take billions of calls.
void setNextResourceId(uint32_t id) {
  MutexLock lock(resourcesMutex);
  nextResourceId = id;
}

// A headset as its hello left it in the registry.
void addDevice(const std::string& guid, const std::string& name, const std::string& ip,
               int socket) {
  // The registry keeps the raw pointer and nothing here deletes it; the device lives until the
  // row's child process ends.
  auto* device = new Device();
  MutexLock lock(devicesMutex);
  device->guid = guid;
  device->name = name;
  device->ip = ip;
  device->socket = socket;
  devices->push_back(device);
}

// The index follows the order of the addDevice calls and is not checked, so the device must exist.
int32_t bannedFlag(size_t index) {
  MutexLock lock(devicesMutex);
  return (*devices)[index]->banned;
}

// User and password are not parameters: they must be empty whatever the row passed to the bridge,
// so each use also checks that neither got through.
void expectServer(const MediaServerResource& s, uint32_t id, int32_t protocol, const char* name,
                  const char* url, int32_t port, const char* domain) {
  EXPECT_EQ(s.id, id);
  EXPECT_EQ(s.protocol, protocol);
  EXPECT_EQ(s.name, name);
  EXPECT_EQ(s.url, url);
  EXPECT_EQ(s.port, port);
  EXPECT_EQ(s.domain, domain);
  EXPECT_EQ(s.user, "");
  EXPECT_EQ(s.password, "");
}

// The name appears in the trace of a failed check; the body is the code that the child process
// runs.
struct Row {
  const char* name;
  std::function<void()> body;
};

const Row kRows[] = {
    {"folder: non-ASCII path as UTF-8",
     [] {
       // The first id in a fresh process is 0, which is a valid id; only -1 means that nothing was
       // registered.
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(kUmlauts), 0);
       ASSERT_EQ(folders().size(), 1u);
       EXPECT_EQ(folders()[0].path, kUmlautsUtf8);
       EXPECT_TRUE(catalogueStale());
     }},
    {"folder: path cut at its first NUL",
     [] {
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(kWithNul), 0);
       ASSERT_EQ(folders().size(), 1u);
       EXPECT_EQ(folders()[0].path, "/films");
     }},
    {"folder: empty path and a path that starts with NUL give -1",
     [] {
       // A null text, an empty one and one that starts with NUL all become zero bytes in the
       // conversion, so the engine sees the same empty path three times.
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QString()), -1);
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QStringLiteral("")), -1);
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QString::fromUtf8("\0/x", 3)), -1);
       EXPECT_TRUE(folders().empty());
     }},
    {"folder: refresh empties the cached block of that id only",
     [] {
       const int a = CppWrapper().addFileFolderResourceWithstrURL(QStringLiteral("/a"));
       const int b = CppWrapper().addFileFolderResourceWithstrURL(QStringLiteral("/b"));
       // The generation is remembered first, so the check below asks for a rise of exactly one.
       // The first folder's must stay 0, which shows that the refresh went by id.
       const uint64_t before = folders()[1].blockGeneration;
       markCatalogueFresh();
       CppWrapper().refreshFile(b);
       EXPECT_EQ(folders()[0].blockGeneration, 0u) << a;
       EXPECT_EQ(folders()[1].blockGeneration, before + 1);
       EXPECT_TRUE(catalogueStale());
     }},
    {"url: add, modify with non-ASCII, modify with NUL",
     [] {
       // The folder takes id 0, so the link below must get 1: both kinds share one counter.
       EXPECT_EQ(CppWrapper().addFileFolderResourceWithstrURL(QStringLiteral("/a")), 0);
       const int id = CppWrapper().AddHttpResource(QStringLiteral("http://192.0.2.9/a.mp4"));
       EXPECT_EQ(id, 1);
       CppWrapper().modHttpResource(id, QString::fromUtf8("http://h/\xC3\xA9t\xC3\xA9.mkv"));
       ASSERT_EQ(urls().size(), 1u);
       EXPECT_EQ(urls()[0].url, "http://h/\xC3\xA9t\xC3\xA9.mkv");
       CppWrapper().modHttpResource(id, QString::fromUtf8("http://h/b\0c", 12));
       EXPECT_EQ(urls()[0].url, "http://h/b");
       EXPECT_EQ(CppWrapper().AddHttpResource(QString()), -1);
     }},
    {"servers: protocol names map exactly",
     [] {
       // Besides the exact names, the table holds near misses: other case, a trailing space, an
       // unknown protocol and an empty name. All of them must give 1, and none may be refused.
       const struct {
         const char* name;
         int32_t code;
       } names[] = {{"FTP", 2},      {"SFTP", 3},   {"WebDAV", 4}, {"WebDAVS", 5},
                    {"SMB", 1},      {"smb", 1},    {"ftp", 1},    {"webdavs", 1},
                    {"WebDAVS ", 1}, {"Gopher", 1}, {"", 1}};
       // Each add takes the next id, so this counts along with the rows of the table, and the
       // number of servers is one more than the id.
       uint32_t id = 0;
       for (const auto& n : names) {
         SCOPED_TRACE(n.name);
         EXPECT_EQ(CppWrapper().AddMediaServerWithiProtocolType(
                       QString::fromUtf8(n.name), QStringLiteral("NAS"),
                       QStringLiteral("192.0.2.7"), 445, QStringLiteral("WORKGROUP")),
                   static_cast<int>(id));
         // Asserted rather than expected, because back() on an empty list is undefined.
         ASSERT_EQ(servers().size(), id + 1);
         expectServer(servers().back(), id, n.code, "NAS", "192.0.2.7", 445, "WORKGROUP");
         ++id;
       }
     }},
    {"servers: texts converted, an empty url registers nothing",
     [] {
       // The name is 7 bytes long: 5 for "Büro", whose ü takes two, then the NUL and the "x". The
       // engine must keep the first 5.
       EXPECT_EQ(CppWrapper().AddMediaServerWithiProtocolType(
                     QStringLiteral("FTP"), QString::fromUtf8("B\u00fcro\0x", 7),
                     QStringLiteral("ftp.example"), 21, QStringLiteral("Windows-1252")),
                 0);
       expectServer(servers()[0], 0, 2, "B\xC3\xBCro", "ftp.example", 21, "Windows-1252");
       // The name is present and only the url is empty, so the -1 comes from the url; the count
       // below shows that no half-made entry was left.
       EXPECT_EQ(CppWrapper().AddMediaServerWithiProtocolType(
                     QStringLiteral("SMB"), QStringLiteral("x"), QString(), 445, QString()),
                 -1);
       EXPECT_EQ(servers().size(), 1u);
     }},
    {"servers: both modify operations keep the id and pass no user or password",
     [] {
       const int id = CppWrapper().AddMediaServerWithiProtocolType(
           QStringLiteral("SMB"), QStringLiteral("NAS"), QStringLiteral("192.0.2.7"), 445,
           QStringLiteral("WG"));
       // A user and a password are given here on purpose: expectServer then requires both to be
       // empty in the engine. The null domain must also replace the earlier "WG" with an empty
       // text.
       CppWrapper().modMediaServerWithiID(id, 4, QStringLiteral("Dav"),
                                          QStringLiteral("dav.example"), 80, QString(),
                                          QStringLiteral("alice"), QStringLiteral("secret"));
       expectServer(servers()[0], 0, 4, "Dav", "dav.example", 80, "");
       // The second modify takes no user or password at all, and the server is still found under
       // id 0.
       CppWrapper().modMediaSerWithID(id, 5, QString::fromUtf8("S\u00e9cure"),
                                      QStringLiteral("dav.example"), 443, QStringLiteral("d"));
       expectServer(servers()[0], 0, 5, "S\u00e9cure", "dav.example", 443, "d");
       CppWrapper().removeResource(id);
       EXPECT_TRUE(servers().empty());
     }},
    {"ids: handed over as signed 32-bit both ways",
     [] {
       // 0x7FFFFFFF is the last id that stays positive; the next one, 0x80000000, must arrive as
       // INT_MIN.
       setNextResourceId(0x7FFFFFFF);
       EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://a")), INT_MAX);
       EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://b")), INT_MIN);
       // The last two ids of the range, 0xFFFFFFFE and 0xFFFFFFFF, arrive as -2 and -1.
       setNextResourceId(0xFFFFFFFE);
       EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://c")), -2);
       EXPECT_EQ(CppWrapper().AddHttpResource(QStringLiteral("http://d")), -1);
       CppWrapper().removeResource(INT_MIN);
       CppWrapper().removeResource(-1);
       CppWrapper().modHttpResource(-2, QStringLiteral("http://e"));
       const std::vector<HttpResource> left = urls();
       // Four links were added; the first and the third are left, and none with the id 0xFFFFFFFF.
       ASSERT_EQ(left.size(), 2u);
       EXPECT_EQ(left[0].id, 0x7FFFFFFFu);
       EXPECT_EQ(left[0].url, "http://a");
       EXPECT_EQ(left[1].id, 0xFFFFFFFEu);
       EXPECT_EQ(left[1].url, "http://e");
     }},
    {"remove: an id that nothing has changes nothing",
     [] {
       CppWrapper().AddHttpResource(QStringLiteral("http://a"));
       // The add has made the catalogue stale, so it is marked fresh again; otherwise the last
       // check could not tell whether a removal without a match touched it.
       markCatalogueFresh();
       CppWrapper().removeResource(7);
       CppWrapper().removeResource(-1);
       EXPECT_EQ(urls().size(), 1u);
       EXPECT_FALSE(catalogueStale());
     }},
    {"settings: deletable as 1 or 0",
     [] {
       CppWrapper().SetDeletable(true);
       // The engine's own flag is read as well as the bridge's getter, so a setter and getter that
       // were wrong in the same way would still be noticed.
       EXPECT_EQ(deletable.load(), 1);
       EXPECT_TRUE(CppWrapper().IsDeletable());
       CppWrapper().SetDeletable(false);
       EXPECT_EQ(deletable.load(), 0);
       EXPECT_FALSE(CppWrapper().IsDeletable());
     }},
    {"settings: name in and out, cut at NUL, empty ignored",
     [] {
       CppWrapper().SetSelfName(QString::fromUtf8("Wohnzimmer-Rechner \xE2\x80\x94 M\xC3\xBC"));
       // This is the engine's function, not the bridge's: it shows the stored bytes before any
       // conversion back, and the next check covers the way back.
       EXPECT_EQ(getSelfName(), "Wohnzimmer-Rechner \xE2\x80\x94 M\xC3\xBC");
       EXPECT_EQ(CppWrapper().GetSelfName(),
                 QString::fromUtf8("Wohnzimmer-Rechner \xE2\x80\x94 M\xC3\xBC"));
       // 9 is "Den", the NUL and "Attic"; only the 3 bytes before the NUL may be stored.
       CppWrapper().SetSelfName(QString::fromUtf8("Den\0Attic", 9));
       EXPECT_EQ(getSelfName(), "Den");
       // A null text becomes an empty name, which the engine ignores, so "Den" stays.
       CppWrapper().SetSelfName(QString());
       EXPECT_EQ(getSelfName(), "Den");
     }},
    {"settings: both password setters; an empty password comes back empty, not null",
     [] {
       // Checked before a password has been set, since a null QString could otherwise appear on
       // the very first read.
       EXPECT_FALSE(CppWrapper().GetPassword().isNull());
       CppWrapper().SetPassword(QString::fromUtf8("p\xC3\xA4ss"));
       EXPECT_EQ(getPassword(), "p\xC3\xA4ss");
       EXPECT_EQ(CppWrapper().GetPassword(), QString::fromUtf8("p\xC3\xA4ss"));
       // Goes through the other setter, with 7 bytes of which the first 3 count.
       CppWrapper().setPassWord(QString::fromUtf8("new\0old", 7));
       EXPECT_EQ(getPassword(), "new");
       // Unlike the name, an empty password is stored and clears the old one.
       CppWrapper().setPassWord(QString());
       EXPECT_EQ(getPassword(), "");
       // Qt tells an empty text from a null one, so both properties are checked.
       const QString empty = CppWrapper().GetPassword();
       EXPECT_TRUE(empty.isEmpty());
       EXPECT_FALSE(empty.isNull());
     }},
    {"settings: invalid UTF-8 comes back replaced",
     [] {
       // Set through the engine directly, because a QString converted by the bridge cannot produce
       // these bytes. 0xFF and 0xFE never occur in UTF-8, so each gives one replacement character
       // of its own.
       setSelfName("Mac\xFF\xFE!");
       EXPECT_EQ(CppWrapper().GetSelfName(),
                 QStringLiteral("Mac") + kReplacement + kReplacement + QStringLiteral("!"));
     }},
    {"devices: guids in registry order, invalid UTF-8 replaced, none missing",
     [] {
       EXPECT_TRUE(CppWrapper().GetAllDeviceGuid().isEmpty());
       addDevice("guid-1", "Quest", "192.0.2.2", -1);
       // A guid that is a single invalid byte must still appear, as one U+FFFD, and the empty guid
       // after it must keep its place, so that the list has as many entries as the registry.
       addDevice("\xFF", "Visor", "192.0.2.3", -1);
       addDevice("", "Blank", "192.0.2.4", -1);
       const QStringList guids = CppWrapper().GetAllDeviceGuid();
       ASSERT_EQ(guids.size(), 3);
       EXPECT_EQ(guids[0], QStringLiteral("guid-1"));
       EXPECT_EQ(guids[1], kReplacement);
       EXPECT_TRUE(guids[2].isEmpty());
       for (const QString& guid : guids) EXPECT_FALSE(guid.isNull());
     }},
    {"devices: name and address, unknown guid",
     [] {
       // Guid and name both hold non-ASCII bytes: the guid has to match after conversion to UTF-8,
       // and the invalid byte at the end of the name has to come back replaced. The row opens no
       // socket; the number 9 is enough for the device to count as connected.
       addDevice("g\xC3\xA9", "Quest \xC3\xA9\xFF", "192.0.2.2", 9);
       EXPECT_EQ(
           CppWrapper().GetDeviceName(QString::fromUtf8("g\xC3\xA9")),
           QString::fromUtf8("Quest \xC3\xA9") + kReplacement + QStringLiteral(" IP:192.0.2.2"));
       // An unknown guid gives an empty text without the " IP:" part, and it must not be null.
       const QString unknown = CppWrapper().GetDeviceName(QStringLiteral("nobody"));
       EXPECT_TRUE(unknown.isEmpty());
       EXPECT_FALSE(unknown.isNull());
       EXPECT_FALSE(CppWrapper().IsDisconnected(QString::fromUtf8("g\xC3\xA9")));
       EXPECT_TRUE(CppWrapper().IsDisconnected(QStringLiteral("nobody")));
       // The guid is cut at its NUL like every other text.
       EXPECT_FALSE(CppWrapper().IsDisconnected(QString::fromUtf8("g\xC3\xA9\0tail", 7)));
     }},
    {"devices: ban and admit reach the device with 1 and 0",
     [] {
       addDevice("a", "A", "192.0.2.2", -1);
       addDevice("b", "B", "192.0.2.3", -1);
       // The second device is banned, not the first, so a ban that ignored the guid and took the
       // first entry would fail the checks below.
       CppWrapper().BanDevice(QStringLiteral("b"), true);
       EXPECT_EQ(bannedFlag(0), 0);
       EXPECT_EQ(bannedFlag(1), 1);
       EXPECT_TRUE(CppWrapper().IsBanned(QStringLiteral("b")));
       EXPECT_FALSE(CppWrapper().IsBanned(QStringLiteral("a")));
       EXPECT_TRUE(CppWrapper().IsDisconnected(QStringLiteral("b")));
       CppWrapper().BanDevice(QStringLiteral("b"), false);
       EXPECT_EQ(bannedFlag(1), 0);
       EXPECT_FALSE(CppWrapper().IsBanned(QStringLiteral("b")));
       // Banning an unknown guid must neither fail nor leave a trace that IsBanned would find.
       CppWrapper().BanDevice(QStringLiteral("nobody"), true);
       EXPECT_FALSE(CppWrapper().IsBanned(QStringLiteral("nobody")));
     }},
};

TEST(BridgeOperationsTest, EachOperationReachesItsEngineFunction) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // A failed row does not stop the loop, so one run reports all failing rows, each under its
    // name. The child inherits this process's state, so no row may be run in the parent itself:
    // its ids and devices would reach the rows after it.
    EXPECT_EQ(test::inChildProcess(row.body), 0);
  }
}

}  // namespace
}  // namespace pontabo
