#include "widgets/picturearea.h"

#include <QFile>
#include <QPainter>
#include <QTest>

using namespace pemora;

namespace {

const QString step1 = QStringLiteral(":/assets/images/STEP1.png");
const QSize step1Size(420, 200);

// Whether this process has loaded an image format plugin (the SVG one brings Qt SVG with it).
bool imageFormatPluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

// The pictures drawn at build time: the copy for the screen's density, and nothing more loaded to
// read it.
class TestPictureArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first, before anything else in the process reads an image.
    void readingAPictureLoadsNoImageFormatPlugin() {
        QVERIFY(!imageFormatPluginLoaded());
        const PictureArea area(step1, 200, QStringLiteral("picture"));
        QVERIFY(
            !pictureAt(QStringLiteral(":/assets/icons/pemora_icon-128.png"), QSize(128, 128), 1.0)
                 .isNull());
        QVERIFY(!imageFormatPluginLoaded());
    }

    void picturesComeForEveryDensity_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("density");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("own size") << QSize() << 1.0 << step1Size;
        QTest::newRow("own size, twice as dense") << QSize() << 2.0 << step1Size * 2;
        QTest::newRow("between copies") << QSize() << 1.5 << step1Size * 1.5;
        QTest::newRow("beyond the densest copy") << QSize() << 4.0 << step1Size * 4;
        QTest::newRow("scaled down") << QSize(210, 100) << 1.0 << QSize(210, 100);
        QTest::newRow("scaled down, three times as dense")
            << QSize(210, 100) << 3.0 << QSize(630, 300);
    }

    void picturesComeForEveryDensity() {
        QFETCH(QSize, size);
        QFETCH(qreal, density);
        QFETCH(QSize, pixels);
        const QPixmap picture = pictureAt(step1, size, density);
        QCOMPARE(picture.size(), pixels);
        QCOMPARE(picture.devicePixelRatio(), density);
        QCOMPARE(picture.deviceIndependentSize().toSize(), size.isValid() ? size : step1Size);
    }

    // Each density's copy is the same picture: the dense ones are not enlargements of the first,
    // and all agree on what is where.
    void theCopiesShowTheSamePicture() {
        const QImage plain = pictureAt(step1, {}, 1.0).toImage();
        const QImage dense = pictureAt(step1, {}, 3.0).toImage();
        const QImage denseShrunk =
            dense.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int far = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                far += qAbs(qGray(plain.pixel(x, y)) - qGray(denseShrunk.pixel(x, y))) > 64;
        QVERIFY2(far < plain.width() * plain.height() / 100, qPrintable(QString::number(far)));
    }

    void aMissingPictureIsNull() {
        QVERIFY(pictureAt(QStringLiteral(":/assets/images/none.png"), {}, 1.0).isNull());
        const PictureArea area(QStringLiteral(":/assets/images/none.png"), 100,
                               QStringLiteral("nothing"));
        QCOMPARE(area.pictureRect(), QRect());
    }

    // Drawn once for a size and a density, then painted from what was drawn.
    void thePaintedPictureFollowsTheArea() {
        PictureArea area(step1, 200, QStringLiteral("picture"));
        area.resize(300, 200);
        QCOMPARE(area.pictureRect().size(), QSize(300, 142));
        QImage painted(area.size(), QImage::Format_RGB32);
        area.render(&painted);
        const QImage expected = pictureAt(step1, QSize(300, 142), 1.0).toImage();
        const QRect rect = area.pictureRect();
        QCOMPARE(painted.copy(rect).convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestPictureArea)
#include "tst_picturearea.moc"
