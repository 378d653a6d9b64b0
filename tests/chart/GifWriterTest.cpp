/*
 * Tests the GIF87a encoder and the writing of its result to disk. Encoded bytes are examined in
 * two independent ways: walk() follows the block structure by hand, and decode() has giflib turn
 * them back into pixels to compare with the source. The pictures are a rendered radar chart and
 * synthetic images on both sides of the limit of 256 colours. The file tests then check that a
 * save puts the complete picture in place, and that a failed one gives a reason, keeps the old
 * contents and leaves no temporary file behind.
 */
#include "chart/GifWriter.h"
#include "chart/RadarChart.h"
#include "tests/FailingDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace korvel::chart {
namespace {

// --- an independent look at the bytes -----------------------------------------------------------

struct GifLayout
{
    std::string version;
    int width = 0;
    int height = 0;
    // Stays 0 when the header announces no global table.
    int globalTableEntries = 0;
    int images = 0;
    int extensions = 0;
    // True when the trailer is the very last byte, so stray bytes after it are noticed.
    bool trailerLast = false;
};

// Walks the blocks by the format's own rules, without giflib.
std::optional<GifLayout> walk(const QByteArray &bytes, std::string *why)
{
    const auto *d = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype p = 0;
    // Every read below is preceded by this check or covered by an earlier one; it does not move p,
    // and it fills in the reason when the bytes run out.
    const auto need = [&](qsizetype n) {
        if (p + n > size) {
            *why = "truncated at " + std::to_string(p);
            return false;
        }
        return true;
    };
    // Sub-blocks are a length byte followed by that many bytes, and a length of 0 ends the chain:
    // 02 AA BB 00 moves p on by 4. Running out of bytes before the 0 counts as truncation.
    const auto skipSubBlocks = [&] {
        while (need(1)) {
            const int length = d[p++];
            if (length == 0)
                return true;
            if (!need(length))
                return false;
            p += length;
        }
        return false;
    };
    GifLayout layout;
    // The signature takes 6 bytes and the logical screen descriptor 7, so all the fixed fields
    // read below lie within these 13.
    if (!need(13))
        return std::nullopt;
    layout.version.assign(reinterpret_cast<const char *>(d), 6);
    // Sizes are stored low byte first: 2C 01 is 0x012C, a width of 300.
    layout.width = d[6] | d[7] << 8;
    layout.height = d[8] | d[9] << 8;
    const int packed = d[10];
    p = 13;
    if (packed & 0x80) {
        // The low three bits hold n for a table of 2^(n + 1) entries: 0 gives 2 and 7 gives 256.
        // Each entry takes three bytes, hence the factor 3 below.
        layout.globalTableEntries = 2 << (packed & 7);
        if (!need(3 * layout.globalTableEntries))
            return std::nullopt;
        p += 3 * layout.globalTableEntries;
    }
    while (need(1)) {
        const int introducer = d[p++];
        // The trailer is the one way to a result; bytes that end without it fall out of the loop
        // and give nullopt.
        if (introducer == 0x3B) {
            layout.trailerLast = p == size;
            return layout;
        }
        if (introducer == 0x21) {
            ++layout.extensions;
            if (!need(1))
                return std::nullopt;
            // Steps over the extension's label; what follows is skipped as sub-blocks whatever the
            // label says.
            ++p;
            if (!skipSubBlocks())
                return std::nullopt;
        } else if (introducer == 0x2C) {
            ++layout.images;
            // The image descriptor after its separator: left, top, width and height at two bytes
            // each, then the packed byte at offset 8.
            if (!need(9))
                return std::nullopt;
            const int imagePacked = d[p + 8];
            p += 9;
            // A local colour table is stepped over without a check of its own; if it runs past the
            // end, the need(1) that follows fails.
            if (imagePacked & 0x80)
                p += 3 * (2 << (imagePacked & 7));
            if (!need(1))
                return std::nullopt;
            ++p; // LZW minimum code size
            if (!skipSubBlocks())
                return std::nullopt;
        } else {
            *why = "unknown block " + std::to_string(introducer) + " at " + std::to_string(p - 1);
            return std::nullopt;
        }
    }
    // Reached when need(1) found no further block, so the reason is already set.
    return std::nullopt;
}

// --- decoding with giflib -----------------------------------------------------------------------

struct ReadState
{
    const QByteArray *bytes;
    qsizetype position = 0;
};

// The read callback for giflib, which passes back in UserData the pointer given to DGifOpen. At
// the end of the data it returns fewer bytes than asked for, down to 0, which giflib takes as a
// failed read.
int readFromByteArray(GifFileType *gif, GifByteType *out, int length)
{
    auto *state = static_cast<ReadState *>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, state->bytes->size() - state->position);
    std::memcpy(out, state->bytes->constData() + state->position, static_cast<std::size_t>(n));
    state->position += n;
    return static_cast<int>(n);
}

struct Decoded
{
    QImage image;
    int tableEntries = 0;
};

std::optional<Decoded> decode(const QByteArray &bytes)
{
    // Has to outlive the giflib handle, which keeps a pointer to it until DGifCloseFile.
    ReadState state { &bytes };
    int error = 0;
    GifFileType *gif = DGifOpen(&state, readFromByteArray, &error);
    if (!gif)
        return std::nullopt;
    std::optional<Decoded> result;
    // More than one image is refused as well, so a decoded result always stands for a single
    // picture.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage &frame = gif->SavedImages[0];
        // An image's own colour table takes precedence over the global one, as the format has it.
        const ColorMapObject *map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        if (map) {
            Decoded decoded;
            decoded.tableEntries = map->ColorCount;
            decoded.image = QImage(frame.ImageDesc.Width, frame.ImageDesc.Height, QImage::Format_RGB32);
            for (int y = 0; y < frame.ImageDesc.Height; ++y) {
                for (int x = 0; x < frame.ImageDesc.Width; ++x) {
                    // giflib stores one index per byte, row after row, with no padding between the
                    // rows.
                    const int index = frame.RasterBits[y * frame.ImageDesc.Width + x];
                    // An index beyond the table takes colour 0 instead of reading past the end of
                    // the table; in the exact cases the wrong colour then shows in the comparison.
                    const GifColorType c = map->Colors[index < map->ColorCount ? index : 0];
                    decoded.image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
                }
            }
            result = decoded;
        }
    }
    // Reached for every handle that was opened, whether or not the decoding worked. It frees the
    // saved images, so the pixels must have been copied into the QImage by now.
    DGifCloseFile(gif, &error);
    return result;
}

// --- pictures to encode -------------------------------------------------------------------------

session::AssessmentSession chartSession()
{
    session::AssessmentSession s;
    s.formKind = session::ByManager;
    s.subjectName = QStringLiteral("Петров П.П.");
    s.subjectJob = QStringLiteral("Инженер");
    s.assessorName = QStringLiteral("Сидоров С.С.");
    s.assessorJob = QStringLiteral("Мастер");
    s.dateText = QStringLiteral("22.12.2025");
    // Covers each score from 1 to 13 and an unrated 0.
    s.scores = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 7, 5 };
    return s;
}

QImage distinctColours(int count, int width)
{
    // Rounds up to whole rows, so the last row may keep background pixels that add one more
    // colour. 255 colours at width 16 give (255 + 15) / 16 = 16 rows, or 256 pixels, and the one
    // left over makes it exactly 256 colours.
    const int height = (count + width - 1) / width;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(7, 7, 7));
    // Red and green repeat after 256 steps, so blue has to tell the rounds apart: 5 and 261 give
    // the same red and green, but blue 0 and 1.
    for (int i = 0; i < count; ++i)
        image.setPixel(i % width, i / width, qRgb(i & 0xff, (i * 37) & 0xff, i >> 8));
    return image;
}

QImage gradient(int width, int height)
{
    // Both sides must be at least 2, since the colours are divided by width - 1 and height - 1.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1), (x + y) % 256));
    return image;
}

struct PictureCase
{
    const char *name;
    // A function and not a finished image, because the cases are set up by InitGoogleTest, which
    // GuiTestMain.cpp calls before it creates the QGuiApplication that painting the chart's text
    // needs.
    std::function<QImage()> make;
    bool exact; // at most 256 colours: decodes to the very pixels
};

class GifEncodeTest : public testing::TestWithParam<PictureCase>
{
};

TEST_P(GifEncodeTest, SingleImageGif87aWithoutExtensions)
{
    const QImage source = GetParam().make();
    QString error;
    const QByteArray bytes = encodeGif87a(source, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    EXPECT_TRUE(bytes.startsWith("GIF87a"));

    std::string why;
    const auto layout = walk(bytes, &why);
    ASSERT_TRUE(layout.has_value()) << why;
    EXPECT_EQ(layout->version, "GIF87a");
    EXPECT_EQ(layout->width, source.width());
    EXPECT_EQ(layout->height, source.height());
    EXPECT_EQ(layout->images, 1);
    EXPECT_EQ(layout->extensions, 0);
    EXPECT_TRUE(layout->trailerLast);
    EXPECT_GE(layout->globalTableEntries, 2);
    // A pixel's index is at most 8 bits, which limits the table to 256 colours.
    EXPECT_LE(layout->globalTableEntries, 256);
    // Straight after the header and the global table comes the image.
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(13 + 3 * layout->globalTableEntries)), 0x2C);
}

TEST_P(GifEncodeTest, DecodesToThePicture)
{
    // QImage compares equal only within one format, and decode() gives RGB32; the Indexed8 source
    // would differ even with the same colours.
    const QImage source = GetParam().make().convertToFormat(QImage::Format_RGB32);
    const auto decoded = decode(encodeGif87a(source));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->image.size(), source.size());
    EXPECT_LE(decoded->tableEntries, 256);
    if (GetParam().exact) {
        EXPECT_EQ(decoded->image, source);
        return;
    }
    // Reduced colours stay close to the originals.
    double error = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb a = source.pixel(x, y);
            const QRgb b = decoded->image.pixel(x, y);
            error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The sum covers three channels of every pixel, so this bounds the mean difference per channel
    // to less than 12 of 255. For the 300 by 200 gradient the divisor is 180000 and the sum must
    // stay below 2160000.
    EXPECT_LT(error / (3.0 * source.width() * source.height()), 12.0);
}

// distinctColours fills its unused pixels with a background colour, so the case with 3 colours at
// width 7 has four. 1000 at width 40 fills its 25 rows exactly.
INSTANTIATE_TEST_SUITE_P(Pictures, GifEncodeTest,
    testing::Values(PictureCase { "Chart",
                        [] { return renderRadarChart(chartSession(), QStringLiteral("KORVEL.360")); }, true },
        PictureCase { "OnePixel",
            [] {
                QImage i(1, 1, QImage::Format_RGB32);
                i.fill(qRgb(1, 2, 3));
                return i;
            },
            true },
        PictureCase { "ThreeColoursOddWidth", [] { return distinctColours(3, 7); }, true },
        PictureCase { "Exactly256Colours", [] { return distinctColours(255, 16); }, true },
        PictureCase { "Indexed8Format",
            [] { return distinctColours(100, 10).convertToFormat(QImage::Format_Indexed8); }, true },
        PictureCase { "Over256Colours", [] { return distinctColours(1000, 40); }, false },
        PictureCase { "Gradient", [] { return gradient(300, 200); }, false }),
    [](const testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });

TEST(GifEncodeErrorTest, PicturesGifCannotHoldAreRefusedWithAReason)
{
    // GIF stores width and height in 16 bits, so 65536 is the first width that does not fit and
    // 65535, tried below, the last that does.
    QImage tooWide(65536, 1, QImage::Format_RGB32);
    tooWide.fill(Qt::white);
    for (const QImage &image : { QImage(), tooWide }) {
        QString error;
        EXPECT_TRUE(encodeGif87a(image, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    QImage widest(65535, 1, QImage::Format_RGB32);
    widest.fill(Qt::white);
    EXPECT_FALSE(encodeGif87a(widest).isEmpty());
}

// --- the file -----------------------------------------------------------------------------------

QByteArray contentsOf(const QString &path)
{
    // A file that cannot be opened also gives an empty array, so the tests compare with contents
    // that are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class GifFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Rendered anew for each test, when its fixture is built; by then the QGuiApplication exists.
    QImage m_picture = renderRadarChart(chartSession(), QStringLiteral("KORVEL.360"));
};

TEST_F(GifFileTest, WritesTheEncodedPicture)
{
    const QString file = path(QStringLiteral("Петров П.П.-Сидоров С.С..gif"));
    QString error;
    ASSERT_TRUE(writeGifFile(file, m_picture, &error)) << error.toStdString();
    EXPECT_EQ(contentsOf(file), encodeGif87a(m_picture));
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "a temporary file stayed";
}

TEST_F(GifFileTest, ReplacesAnExistingFileWhole)
{
    const QString file = path(QStringLiteral("chart.gif"));
    {
        // The inner block closes the file, so its contents are flushed before the save replaces
        // it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Where the old file is longer than the picture, writing over it without truncation would
        // leave a tail of x that the comparison catches.
        old.write(QByteArray(500000, 'x'));
    }
    QString error;
    ASSERT_TRUE(writeGifFile(file, m_picture, &error)) << error.toStdString();
    EXPECT_EQ(contentsOf(file), encodeGif87a(m_picture));
}

TEST_F(GifFileTest, MissingFolderIsReportedAndNotCreated)
{
    const QString folder = path(QStringLiteral("Результаты"));
    const QString file = folder + QStringLiteral("/chart.gif");
    QString error;
    EXPECT_FALSE(writeGifFile(file, m_picture, &error));
    // The message names the file with the platform's separators, so the expected path is converted
    // in the same way.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(GifFileTest, PathUnderARegularFileIsReported)
{
    // A regular file stands where the path needs a folder, so the save cannot create anything
    // there and must leave that file as it was.
    const QString blocker = path(QStringLiteral("plain"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QString error;
    EXPECT_FALSE(writeGifFile(blocker + QStringLiteral("/chart.gif"), m_picture, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(blocker))) << error.toStdString();
    EXPECT_EQ(contentsOf(blocker), QByteArray("x"));
}

// A disk that fills up under the picture, or a file size limit, fails the
// save and keeps the picture that was there.
TEST_F(GifFileTest, FailingDiskLeavesTheOldPictureWhole)
{
    const QByteArray oldPicture = encodeGif87a(QImage(8, 8, QImage::Format_RGB32));
    // These two sizes make the test meaningful: with a limit of 4096 bytes the new picture cannot
    // be written whole, while the old one is smaller than that.
    ASSERT_LT(oldPicture.size(), 4096);
    ASSERT_GT(encodeGif87a(m_picture).size(), 4096);

    for (const bool fullDisk : { false, true }) {
        SCOPED_TRACE(fullDisk ? "full disk" : "file size limit");
        failing_disk::SmallTmpfs disk;
        // Mounting needs rights that a test run often lacks; this pass is then left out with its
        // reason printed, and the other one still counts.
        if (fullDisk && !disk.mounted()) {
            std::cout << "full disk skipped: " << disk.why() << std::endl;
            continue;
        }
        const QString folder = fullDisk ? disk.path() : m_dir.path();
        const QString file = folder + QStringLiteral("/Петров П.П.-Сидоров С.С..gif");
        {
            // The old picture is written and closed before the disk is filled, so it already has
            // its space.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write(oldPicture), oldPicture.size());
        }
        // Listed before fill(), so the filler file is not in it; that is why .filler is taken out
        // of the later list before the two are compared.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (fullDisk) {
            ASSERT_TRUE(disk.fill());
        }
        QString error;
        bool written = true;
        {
            // The limit holds for the whole process, so it lives in this inner block and is lifted
            // before the results are checked and the files listed. With a full disk it stays
            // empty.
            std::optional<failing_disk::FileSizeLimit> limit;
            if (!fullDisk) {
                limit.emplace(4096);
                if (!limit->active()) {
                    std::cout << "file size limit skipped: none on this system" << std::endl;
                    continue;
                }
            }
            written = writeGifFile(file, m_picture, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл ")
            + QDir::toNativeSeparators(file) + QStringLiteral(": ")))
            << error.toStdString();
        // The message must be longer than its fixed parts and the path together, so an empty
        // reason after the colon does not pass.
        EXPECT_GT(error.size(),
            (QStringLiteral("Не удалось записать файл : ") + QDir::toNativeSeparators(file)).size())
            << "the reason is given";
        EXPECT_EQ(contentsOf(file), oldPicture);
        QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        after.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(after, before) << "no temporary file is left";
    }
}

TEST_F(GifFileTest, UnencodablePictureLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("chart.gif"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    QString error;
    // A null image cannot be encoded, and the failure must reach the caller with a reason and
    // without touching the picture already on disk.
    EXPECT_FALSE(writeGifFile(file, QImage(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contentsOf(file), QByteArray("old picture"));
}

} // namespace
} // namespace korvel::chart
