// The artwork and the Simplified Chinese table, read back from the compiled-in resources.

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include "app_test_main.h"
#include "named_images.h"

using pontabo::resources::test::kHoverPairs;
using pontabo::resources::test::kNamedImages;

namespace {

QString imagePath(const QString& name) { return QStringLiteral(":/images/%1.svg").arg(name); }

QStringList svgFilesUnder(const QString& root) {
  QStringList files;
  QDirIterator it(root, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The iterator promises no order; sorting makes a failing run name the same file first each
  // time.
  files.sort();
  return files;
}

// How far the image, drawn on the window's background, stands out from it: the mean
// difference in luminance over all pixels (0 = invisible).
double contrastOnWindow(const QString& path) {
  QSvgRenderer renderer(path);
  // Drawn at four times its size, so that thin strokes fill whole pixels instead of fading into
  // the background. The result is a mean, so images of different sizes remain comparable.
  QImage image(renderer.defaultSize() * 4, QImage::Format_RGB32);
  const QColor window(0x2a, 0x30, 0x3b);
  image.fill(window);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  double sum = 0;
  // qGray weighs red, green and blue 11:16:5, which gives 47 for the window colour. A white pixel
  // therefore adds 255 - 47 = 208, and an image covered to a tenth in white scores about 20.8.
  const double base = qGray(window.rgb());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qAbs(qGray(image.pixel(x, y)) - base);
  // A file that cannot be loaded gives a null image and 0.0 / 0, which is NaN. The comparisons of
  // the highlight test are then false, so it fails instead of passing unnoticed.
  return sum / (image.width() * image.height());
}

}  // namespace

// The tests read the compiled-in resources; the last one also reads the translation source from
// disk to compare the two.
class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void everySvgParsesWithASize() {
    const QStringList files = svgFilesUnder(QStringLiteral(":/images")) + svgFilesUnder(QStringLiteral(":/icons"));
    // Without this, resources that were not linked in would give an empty list and the loop would
    // pass without checking anything.
    QVERIFY(!files.isEmpty());
    for (const QString& file : files) {
      QSvgRenderer renderer(file);
      QVERIFY2(renderer.isValid(), qPrintable(file));
      QVERIFY2(!renderer.defaultSize().isEmpty(), qPrintable(file));
      QVERIFY2(!renderer.viewBoxF().isEmpty(), qPrintable(file));
    }
  }

  void namedImageExistsAtItsSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const auto& image : kNamedImages) QTest::newRow(image.name) << QString::fromLatin1(image.name) << image.size;
  }

  void namedImageExistsAtItsSize() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QVERIFY2(QFile::exists(imagePath(name)), qPrintable(imagePath(name)));
    QSvgRenderer renderer(imagePath(name));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), size);
    // A view box at the origin with the same size makes one SVG unit one point: downArrow, 12 by
    // 6, needs "0 0 12 6". Another box would scale or shift the artwork even though the size above
    // is right.
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(size)));
  }

  // A file whose name no view asks for is a misspelt name (the names are case-sensitive).
  void everyImageFileIsANamedImage() {
    // Holds whole resource paths, not bare names. A file in a subdirectory is found by
    // svgFilesUnder but is never built by imagePath, so it fails here too.
    QSet<QString> named;
    for (const auto& image : kNamedImages) named.insert(imagePath(QString::fromLatin1(image.name)));
    for (const QString& file : svgFilesUnder(QStringLiteral(":/images"))) QVERIFY2(named.contains(file), qPrintable(file));
  }

  void highlightStandsOutMoreThanItsNormalForm_data() {
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("highlighted");
    for (const auto& pair : kHoverPairs)
      QTest::newRow(pair.highlighted) << QString::fromLatin1(pair.normal) << QString::fromLatin1(pair.highlighted);
  }

  void highlightStandsOutMoreThanItsNormalForm() {
    QFETCH(QString, normal);
    QFETCH(QString, highlighted);
    const double plain = contrastOnWindow(imagePath(normal));
    const double lit = contrastOnWindow(imagePath(highlighted));
    // This comes before the ratio, which says little near zero: against a plain value of 0.1, a
    // barely visible 0.12 would pass as a highlight.
    QVERIFY2(plain > 1.0, qPrintable(QStringLiteral("%1 is invisible on the window").arg(normal)));
    // The highlight must score over 15 percent more: a normal form at 10 needs more than 11.5.
    QVERIFY2(lit > plain * 1.15, qPrintable(QStringLiteral("%1: %2, %3: %4").arg(normal).arg(plain).arg(highlighted).arg(lit)));
  }

  void applicationIconIsInTheResources() {
    QSvgRenderer renderer(QStringLiteral(":/icons/pontabo.svg"));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 256, 256));
  }

  // Blanks and line breaks are part of a key and must be written exactly as in the table. Where
  // the expected text equals the key, the row checks that the lookup finds nothing, since
  // translate then returns its source text.
  void chineseTableTranslatesTheWindowTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tab") << "Media Server" << QString::fromUtf8("媒体服务器");
    QTest::newRow("toast") << "File or folder with the same name already exists"
                           << QString::fromUtf8("已存在同名的文件或文件夹");
    QTest::newRow("line break") << "IPv4 or server name\n cannot be empty."
                                << QString::fromUtf8("IPv4 或服务器名称\n不能为空。");
    QTest::newRow("three lines")
        << "You have not set a password;\nA password is recommended when allowing\nVR headsets to delete PC video files."
        << QString::fromUtf8("您尚未设置密码；\n允许 VR 头显删除电脑上的视频文件时，\n建议设置密码。");
    QTest::newRow("trailing blank") << "Name this mac. " << QString::fromUtf8("为这台电脑命名 ");
    // The marker must survive translation, or a later arg() would have nowhere to put the version.
    QTest::newRow("placeholder") << "Version:%1" << QString::fromUtf8("版本：%1");
    QTest::newRow("accessible name") << "Reveal in file manager" << QString::fromUtf8("在文件管理器中显示");
    QTest::newRow("non-ASCII key")
        << QString::fromUtf8(
               "In Dalumo video player on your VR headset, select \"Network\",\nclick the \"⨁\" button,then click the "
               "\"Copy from Pontabo\" button.")
        << QString::fromUtf8("在 VR 头显上的 Dalumo 视频播放器中选择“网络”，\n点击“⨁”按钮，然后点击“从 Pontabo 复制”按钮。");
    QTest::newRow("URL help page")
        << "To add videos by URL, copy the video link,\n click the \"ADD\" button, and paste the link here. For "
           "example: \nhttps:/ /example.com/video.mkv     http:/ /example.com/live.m3u8"
        << QString::fromUtf8("要通过网址添加视频，请复制视频链接，\n点击“添加”按钮，然后将链接粘贴到这里。例如：\n"
                             "https:/ /example.com/video.mkv     http:/ /example.com/live.m3u8");
    QTest::newRow("unknown key") << "No such text in the window" << "No such text in the window";
    QTest::newRow("same text, other spelling") << "Cancel " << "Cancel ";
  }

  void chineseTableTranslatesTheWindowTexts() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/pontabo_zh_CN.qm")));
    QCOMPARE(translator.language(), QStringLiteral("zh_CN"));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Named so that the bytes outlive both translate calls, which take a plain pointer to UTF-8.
    const QByteArray source = key.toUtf8();
    QCOMPARE(QCoreApplication::translate("Localizable", source.constData()), expected);
    // With the table removed the key must come back unchanged, which proves that the Chinese text
    // came from this table. If a check above fails and returns early, the translator's destructor
    // removes it, so the next row still starts without it.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(QCoreApplication::translate("Localizable", source.constData()), key);
  }

  // Every entry of the hand-written table survives lrelease: one context, each source text
  // (line breaks and blanks as written) translating to its translation.
  void everyEntryOfTheTableIsCompiledIn() {
    QFile file(QStringLiteral(PONTABO_ZH_CN_TS));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/pontabo_zh_CN.qm")));
    QXmlStreamReader xml(&file);
    QStringList contexts;
    int entries = 0;
    // Kept from one element to the next: a translation is looked up under the source text read
    // last, so the source must come first in each message.
    QString source;
    while (!xml.atEnd()) {
      // readElementText below moves on to the closing tag, so the loop resumes after the text it
      // has consumed.
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QLatin1String("name")) {
        contexts << xml.readElementText();
      } else if (xml.name() == QLatin1String("source")) {
        source = xml.readElementText();
      } else if (xml.name() == QLatin1String("translation")) {
        const QString translation = xml.readElementText();
        // A missing entry is looked up as a null string, which compares equal to an empty one.
        // Without this check an empty translation would pass although nothing was compiled in.
        QVERIFY2(!translation.isEmpty(), qPrintable(source));
        // Asks the translator itself, not the application: QCoreApplication::translate would fall
        // back to the source text and hide a missing entry whose translation equals its source.
        QCOMPARE(translator.translate("Localizable", source.toUtf8().constData()), translation);
        ++entries;
      }
    }
    // The loop also ends at a parse error, so a damaged file would otherwise pass on the entries
    // before the damage.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Each context adds its name, so a second one fails here, even one with the same name.
    QCOMPARE(contexts, QStringList{QStringLiteral("Localizable")});
    QVERIFY(entries > 0);
  }
};

int main(int argc, char** argv) {
  pontabo::test::isolateUserDirectories();
  // SVG text is drawn with Qt's fonts, which need a QGuiApplication; a plain QCoreApplication
  // would not do.
  QGuiApplication app(argc, argv);
  ResourcesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "resources_test.moc"
