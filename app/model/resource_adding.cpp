/*
 * Makes resource records from paths, URLs and server settings, fetching engine ids for paths and
 * URLs on the way. Picked items are percent-decoded, checked for existence and registered, and
 * then merged by name into the stored list. The start-up reload takes stored addresses without
 * decoding them and replaces the stored lists with newly registered records. Lists are read from
 * StorageManager and written back to it; nothing is kept here between calls.
 */
#include "resource_adding.h"

#include <QFileInfo>
#include <QStringDecoder>

#include "CppWrapper.h"
#include "add_type.h"
#include "console_output.h"
#include "decimal_text.h"
#include "hex_digit.h"
#include "storage_manager.h"

namespace {

enum class PathKind { File, Folder };

// The last path component; for a path ending in "/" the one before it.
QString displayNameOf(const QString& path) {
  // "/a/b/" splits into "", "a", "b" and "", so the part before the last is the name. An empty
  // path still gives one empty part, which keeps last() valid.
  const QStringList components = path.split(u'/');
  if (components.last().isEmpty() && components.size() > 1) {
    return components.at(components.size() - 2);
  }
  return components.last();
}

// The engine id of a registration, widened with its sign.
qint64 registerPath(const QString& path) {
  return CppWrapper().addFileFolderResourceWithstrURL(path);
}

// For each existing path, as it stands: registers it and makes its record.
VideoList addPathsAsTheyAre(const QStringList& paths, PathKind kind) {
  VideoList added;
  for (const QString& decoded : paths) {
    if (!QFileInfo::exists(decoded)) {
      printLine(kind == PathKind::Folder ? QStringLiteral("文件夹不存在")
                                         : QStringLiteral("文件不存在"));
      continue;
    }
    const qint64 id = registerPath(decoded);
    const bool folder = kind == PathKind::Folder;
    added.append(
        makeVideoListModel(displayNameOf(decoded), {},
                           folder ? QStringLiteral("defaultFolder") : fileImageName(decoded),
                           decoded, folder ? AddType::kFolder : AddType::kFile, {}, {}, {}, id));
  }
  return added;
}

VideoList addPaths(const QStringList& paths, PathKind kind) {
  // Decoding happens here and nowhere further down, so a path is decoded exactly once. A second
  // pass would turn a name that really contains "%20" into one with a space.
  QStringList decoded;
  for (const QString& path : paths) decoded.append(percentDecodedPath(path));
  return addPathsAsTheyAre(decoded, kind);
}

}  // namespace

// Both sides are decomposed first: "é" as one character and as "e" plus a combining accent become
// the same sequence. Upper and lower case still differ.
bool canonicallyEqual(const QString& a, const QString& b) {
  return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool nameIsListed(const VideoList& list, const QString& name) {
  for (const auto& record : list) {
    if (canonicallyEqual(record->name, name)) return true;
  }
  return false;
}

QString lastPathComponent(const QUrl& url) {
  return displayNameOf(url.path(QUrl::FullyDecoded));
}

const QStringList& acceptedVideoExtensions() {
  static const QStringList extensions{
      QStringLiteral("mp4"),  QStringLiteral("flv"),   QStringLiteral("f4v"),
      QStringLiteral("webm"), QStringLiteral("m4v"),   QStringLiteral("mov"),
      QStringLiteral("3gp"),  QStringLiteral("3g2"),   QStringLiteral("rm"),
      QStringLiteral("rmvb"), QStringLiteral("wmv"),   QStringLiteral("avi"),
      QStringLiteral("asf"),  QStringLiteral("mpg"),   QStringLiteral("mpeg"),
      QStringLiteral("mpe"),  QStringLiteral("ts"),    QStringLiteral("div"),
      QStringLiteral("dv"),   QStringLiteral("divx"),  QStringLiteral("vob"),
      QStringLiteral("dat"),  QStringLiteral("mkv"),   QStringLiteral("lavf"),
      QStringLiteral("cpk"),  QStringLiteral("dirac"), QStringLiteral("ram"),
      QStringLiteral("qt"),   QStringLiteral("fli"),   QStringLiteral("flc"),
      QStringLiteral("mod"),  QStringLiteral("iso"),   QStringLiteral("srt"),
      QStringLiteral("ass"),  QStringLiteral("ssa"),   QStringLiteral("sup")};
  return extensions;
}

bool isDirectory(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  return QFileInfo(url.toLocalFile()).isDir();
}

bool isSupportedVideoFile(const QUrl& url) {
  // suffix() is the part after the last dot, so "a.b.MP4" gives "mp4". A name without a dot gives
  // an empty suffix, which is not in the list.
  return acceptedVideoExtensions().contains(QFileInfo(url.path()).suffix().toLower());
}

QString percentDecodedPath(const QString& path) {
  // Works on bytes, not characters, because one character may be spread over several escapes, as
  // in "%C3%A9" for "é". The UTF-8 reading has to wait until all the bytes are together.
  const QByteArray encoded = path.toUtf8();
  QByteArray bytes;
  bytes.reserve(encoded.size());
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      bytes.append(encoded[i]);
      continue;
    }
    // Both digits must lie inside the text; a "%" with fewer than two characters after it gets -1
    // and so counts as malformed.
    const int high = i + 2 < encoded.size() ? hexDigitValue(encoded[i + 1]) : -1;
    const int low = i + 2 < encoded.size() ? hexDigitValue(encoded[i + 2]) : -1;
    // One bad escape returns the whole path as it came, not a half-decoded mix: "100%/a%20b" keeps
    // its "%20".
    if (high < 0 || low < 0) return path;
    // For "%2F" this is 2 * 16 + 15 = 47, the byte of "/". The step of 2 below, with the loop's
    // own increment, passes both digits.
    bytes.append(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // Stateless makes a sequence cut off at the end an error instead of a state held for a next
  // call, so "%C3" alone comes back undecoded.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return path;
  return decoded;
}

QString fileImageName(const QString& decodedPath) {
  // Without a dot lastIndexOf gives -1, so mid(0) takes the whole path, which normally matches no
  // extension and ends at the default icon.
  const QString extension = decodedPath.mid(decodedPath.lastIndexOf(u'.') + 1).toLower();
  if (extension == QLatin1String("iso")) return QStringLiteral("bluray");
  for (const char* subtitle : {"srt", "ass", "ssa", "sup"}) {
    if (extension == QLatin1String(subtitle)) return QStringLiteral("subtitle");
  }
  return QStringLiteral("defaultVideo");
}

QString serverImageName(const QString& type) {
  if (type == AddType::kServerWebDAV) return QStringLiteral("defaultWebDAV");
  if (type == AddType::kServerWebDAVS) return QStringLiteral("defaultWebDAVS");
  if (type == AddType::kServerFTP) return QStringLiteral("defaultFTP");
  if (type == AddType::kServerSFTP) return QStringLiteral("defaultSFTP");
  return QStringLiteral("defaultSMB");  // SMB and any other type
}

VideoList addFolderResources(const QStringList& paths) { return addPaths(paths, PathKind::Folder); }

VideoList addFileResources(const QStringList& paths) { return addPaths(paths, PathKind::File); }

VideoList addResources(const QList<QUrl>& urls, const QString& type) {
  StorageManager storage;
  VideoList merged = storage.loadResources(type);
  QStringList paths;
  for (const QUrl& url : urls) {
    // The fully encoded form writes a literal "%" as "%25", so decoding later restores the real
    // name: "50%.mp4" travels as "50%25.mp4". Only the scheme is removed; the path keeps its
    // leading "/".
    paths.append(url.toString(QUrl::FullyEncoded).remove(QStringLiteral("file://")));
  }
  const VideoList candidates =
      type == AddType::kFolder ? addFolderResources(paths) : addFileResources(paths);
  // Each accepted record joins `merged` at once, so later candidates are compared with it too.
  // Picking "/a/x.mp4" and "/b/x.mp4" together keeps only the first.
  VideoList added;
  for (const auto& record : candidates) {
    const bool taken = std::any_of(merged.begin(), merged.end(), [&](const auto& kept) {
      return canonicallyEqual(kept->name, record->name);
    });
    if (taken) continue;
    merged.append(record);
    added.append(record);
  }
  storage.saveResources(merged, type);
  return added;
}

VideoList loadResourceModels(const QString& tabType) {
  StorageManager storage;
  if (tabType == AddType::kFile) {
    return storage.loadResources(AddType::kFolder) + storage.loadResources(AddType::kFile);
  }
  return storage.loadResources(tabType);
}

VideoListModelPtr makeURLModel(const QString& url) {
  // Every call registers with the engine, so a caller that wants no duplicates has to check before
  // calling.
  const qint64 id = CppWrapper().AddHttpResource(url);
  return makeVideoListModel(url, {}, QStringLiteral("defaultUrlVideo"), url, AddType::kURL, {}, {},
                            {}, id);
}

VideoListModelPtr makeServerModel(const QString& name, const QString& address, const QString& type,
                                  const QString& domain, const QString& port, const QString& coding,
                                  qint64 lID) {
  return makeVideoListModel(name, {}, serverImageName(type), address, type, domain, port, coding,
                            lID);
}

VideoList reloadStoredResources() {
  StorageManager storage;

  VideoList urls;
  for (const auto& stored : storage.loadResources(AddType::kURL)) {
    // The new record is built from the address alone, so its name becomes the URL text whatever
    // name was stored.
    urls.append(makeURLModel(stored->address));
  }
  storage.saveResources(urls, AddType::kURL);

  // A stored address was decoded once when it was added; it is the real path as it stands (a
  // name may itself hold "%20").
  const auto reloadPaths = [&storage](const QString& type, PathKind kind) {
    QStringList paths;
    for (const auto& stored : storage.loadResources(type)) paths.append(stored->address);
    VideoList reloaded = addPathsAsTheyAre(paths, kind);
    storage.saveResources(reloaded, type);
    return reloaded;
  };
  // Two separate statements fix the order of registration. With both calls inside the sum at the
  // end, C++ would leave open which one runs first.
  const VideoList folders = reloadPaths(AddType::kFolder, PathKind::Folder);
  const VideoList files = reloadPaths(AddType::kFile, PathKind::File);

  VideoList servers = storage.loadResources(AddType::kServer);
  for (const auto& server : servers) {
    QString title = server->type;
    // The engine gets the type without its leading server tag; a type that lacks the tag is passed
    // whole.
    if (title.startsWith(AddType::kServer)) title.remove(0, AddType::kServer.size());
    const qint64 port = parseDecimalInteger(server->port).value_or(0);
    // A port text that is no number has already become 0. A value outside the int range also
    // becomes 0; a plain cast would turn 4294967297 into 1.
    const bool portFits = port >= INT32_MIN && port <= INT32_MAX;
    // The list holds pointers, so the new id is written into the very records that are saved after
    // the loop.
    server->lID = CppWrapper().AddMediaServerWithiProtocolType(
        title, server->name, server->address, portFits ? static_cast<int>(port) : 0,
        server->domain);
  }
  storage.saveResources(servers, AddType::kServer);

  return folders + files;
}
