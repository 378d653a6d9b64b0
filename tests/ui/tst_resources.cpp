#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    }
    return count;
}

} // namespace

// The pictures the windows look up by name, in the sizes and colour depths
// they were laid out with.
class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("paletteColours"); // 0: true colour

        QTest::newRow("CHECKBOX") << u"CHECKBOX"_s << QSize(30, 20) << 16;
        QTest::newRow("UNCHECKBOX") << u"UNCHECKBOX"_s << QSize(30, 20) << 16;
        QTest::newRow("CHECKBOXSMALL") << u"CHECKBOXSMALL"_s << QSize(18, 14) << 256;
        QTest::newRow("MAINICON") << u"MAINICON"_s << QSize(32, 32) << 0;
        QTest::newRow("BTNEXIT") << u"BTNEXIT"_s << QSize(36, 18) << 16;
        QTest::newRow("BTNENTER") << u"BTNENTER"_s << QSize(36, 18) << 16;
        QTest::newRow("MMNEW") << u"MMNEW"_s << QSize(18, 18) << 256;
        QTest::newRow("MMSAVEDATA") << u"MMSAVEDATA"_s << QSize(16, 16) << 0;
        QTest::newRow("MMOPEN") << u"MMOPEN"_s << QSize(16, 16) << 0;
        QTest::newRow("MMDATA") << u"MMDATA"_s << QSize(13, 15) << 0;
        QTest::newRow("MMCHART") << u"MMCHART"_s << QSize(17, 16) << 256;
        QTest::newRow("MMSUMMARY") << u"MMSUMMARY"_s << QSize(16, 16) << 0;
    }

    void picture()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, paletteColours);

        const QImage image(u":/"_s + name);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        if (paletteColours) {
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QVERIFY(image.colorCount() <= paletteColours);
        } else {
            QVERIFY(image.depth() >= 24);
        }
    }

    void glyphsHoldANormalAndADisabledImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("BTNEXIT") << u"BTNEXIT"_s;
        QTest::newRow("BTNENTER") << u"BTNENTER"_s;
    }

    void glyphsHoldANormalAndADisabledImage()
    {
        QFETCH(QString, name);
        const QImage image = QImage(u":/"_s + name).convertToFormat(QImage::Format_ARGB32);
        const QImage normal = image.copy(0, 0, 18, 18);
        const QImage disabled = image.copy(18, 0, 18, 18);
        QVERIFY(normal != disabled);
        // Both halves draw something on a see-through ground.
        for (const QImage &half : { normal, disabled }) {
            QCOMPARE(qAlpha(half.pixel(0, 0)), 0);
            QVERIFY(opaquePixels(half) > 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
