/*
 * Loads pictures from the compiled-in resources and checks what the windows count on: that the
 * name is found, the exact size, and whether the picture has a palette or true colour. A data
 * function feeds the test of the same name, one run per row, and the picture name in the row is
 * put behind ":/". The button pictures go through a second test that cuts them into two halves. No
 * window is opened, so the tests run without a GUI.
 */
#include <QImage>
#include <QTest>

namespace {

int opaquePixels(const QImage &image)
{
    // The comparison adds 1 or 0, so a half-transparent pixel does not count; an empty image gives
    // 0.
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

        QTest::newRow("CHECKBOX") << QStringLiteral("CHECKBOX") << QSize(30, 20) << 16;
        QTest::newRow("UNCHECKBOX") << QStringLiteral("UNCHECKBOX") << QSize(30, 20) << 16;
        QTest::newRow("CHECKBOXSMALL") << QStringLiteral("CHECKBOXSMALL") << QSize(18, 14) << 256;
        QTest::newRow("MAINICON") << QStringLiteral("MAINICON") << QSize(32, 32) << 0;
        QTest::newRow("BTNEXIT") << QStringLiteral("BTNEXIT") << QSize(36, 18) << 16;
        QTest::newRow("BTNENTER") << QStringLiteral("BTNENTER") << QSize(36, 18) << 16;
        QTest::newRow("MMNEW") << QStringLiteral("MMNEW") << QSize(18, 18) << 256;
        QTest::newRow("MMSAVEDATA") << QStringLiteral("MMSAVEDATA") << QSize(16, 16) << 0;
        QTest::newRow("MMOPEN") << QStringLiteral("MMOPEN") << QSize(16, 16) << 0;
        QTest::newRow("MMDATA") << QStringLiteral("MMDATA") << QSize(13, 15) << 0;
        QTest::newRow("MMCHART") << QStringLiteral("MMCHART") << QSize(17, 16) << 256;
        QTest::newRow("MMSUMMARY") << QStringLiteral("MMSUMMARY") << QSize(16, 16) << 0;
    }

    void picture()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, paletteColours);

        const QImage image(QStringLiteral(":/") + name);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);
        // Zero marks true colour. Any other number is an upper limit: a picture with 200 colours
        // passes under 256, provided it is stored as 8-bit indexed.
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
        QTest::newRow("BTNEXIT") << QStringLiteral("BTNEXIT");
        QTest::newRow("BTNENTER") << QStringLiteral("BTNENTER");
    }

    void glyphsHoldANormalAndADisabledImage()
    {
        QFETCH(QString, name);
        // One format for both halves, so the comparison below looks at colours with their alpha
        // and not at palette indexes. The 36 by 18 picture splits at x = 18.
        const QImage image = QImage(QStringLiteral(":/") + name).convertToFormat(QImage::Format_ARGB32);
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
