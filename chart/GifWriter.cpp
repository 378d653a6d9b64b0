/*
 * Turns a QImage into GIF bytes in memory and then saves them in one go. encodeGif87a checks the
 * size, converts to 32-bit pixels and reduces them to a colour table plus one index per pixel,
 * exactly if it can and through giflib's quantizer otherwise. The table is padded to a size giflib
 * accepts, then an Encoder hands the rows to giflib, whose output arrives in a QByteArray through
 * a callback. The giflib calls must keep their order: version, screen, image, rows, close.
 * writeGifFile goes on to the disk only when the encoding succeeded.
 */
#include "GifWriter.h"

#include "model/AtomicFile.h"

#include <QHash>

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvel::chart {

namespace {

constexpr int MaxGifSide = 65535;
constexpr int MaxColours = 256;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString giflibError(int code)
{
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("giflib error %1").arg(code);
}

// Colour table entries and one palette index per pixel, row by row.
struct IndexedPicture
{
    std::vector<GifColorType> colours;
    std::vector<GifByteType> indices;
};

// Exact table when the picture has few enough colours; false when it has more.
bool indexExactly(const QImage &rgb, IndexedPicture &picture)
{
    const int width = rgb.width();
    const int height = rgb.height();
    QHash<QRgb, GifByteType> indexOf;
    // Widened before multiplying: 65535 x 65535 is 4294836225 pixels, more than a 32-bit int
    // holds.
    picture.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto out = picture.indices.begin();
    QRgb lastColour = 0;
    GifByteType lastIndex = 0;
    bool haveLast = false;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The top byte is forced to 255, so that pixels differing only there share one table
            // entry.
            const QRgb colour = line[x] | 0xff000000u;
            // Charts are long runs of one colour; skip the hash for them.
            if (!haveLast || colour != lastColour) {
                auto found = indexOf.constFind(colour);
                if (found == indexOf.constEnd()) {
                    // Tested before the insertion, so the index given out is at most 255 and fits
                    // a byte; the 257th distinct colour ends the attempt.
                    if (picture.colours.size() == MaxColours)
                        return false;
                    const auto index = static_cast<GifByteType>(picture.colours.size());
                    found = indexOf.insert(colour, index);
                    picture.colours.push_back(GifColorType { static_cast<GifByteType>(qRed(colour)),
                        static_cast<GifByteType>(qGreen(colour)), static_cast<GifByteType>(qBlue(colour)) });
                }
                lastColour = colour;
                lastIndex = found.value();
                haveLast = true;
            }
            *out++ = lastIndex;
        }
    }
    return true;
}

// Splits the pixels into the three separate colour planes giflib's quantizer reads and lets it
// fill the table and the indices. Both are assigned anew first, because indexExactly leaves 256
// colours and part of the indices behind when it gives up.
bool indexQuantized(const QImage &rgb, IndexedPicture &picture, QString *error)
{
    const auto width = static_cast<std::size_t>(rgb.width());
    const auto height = static_cast<std::size_t>(rgb.height());
    std::vector<GifByteType> red(width * height), green(width * height), blue(width * height);
    std::size_t i = 0;
    for (std::size_t y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < width; ++x, ++i) {
            red[i] = static_cast<GifByteType>(qRed(line[x]));
            green[i] = static_cast<GifByteType>(qGreen(line[x]));
            blue[i] = static_cast<GifByteType>(qBlue(line[x]));
        }
    }
    int colourCount = MaxColours;
    picture.colours.assign(MaxColours, GifColorType { 0, 0, 0 });
    picture.indices.assign(width * height, 0);
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colourCount,
            red.data(), green.data(), blue.data(), picture.indices.data(), picture.colours.data())
        != GIF_OK) {
        setError(error, QStringLiteral("Cannot reduce the picture to 256 colours"));
        return false;
    }
    // colourCount now holds the number of entries the quantizer made, which can be below 256.
    picture.colours.resize(static_cast<std::size_t>(std::clamp(colourCount, 1, MaxColours)));
    return true;
}

// giflib's output callback; UserData is the QByteArray given to EGifOpen. The full length is
// returned because giflib takes a different count for a failed write.
int writeToByteArray(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

struct MapDeleter
{
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

// Closes (and so frees) the encoder on every path; the first error wins.
class Encoder
{
public:
    explicit Encoder(QByteArray *out) { m_gif = EGifOpen(out, writeToByteArray, &m_openError); }
    ~Encoder()
    {
        if (m_gif) {
            int ignored = 0;
            EGifCloseFile(m_gif, &ignored);
        }
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    GifFileType *gif() const { return m_gif; }
    int openError() const { return m_openError; }
    int lastError() const { return m_gif ? m_gif->Error : m_openError; }

    // Returns 0 on success, else giflib's error code.
    int close()
    {
        int code = E_GIF_SUCCEEDED;
        const int result = EGifCloseFile(m_gif, &code);
        // EGifCloseFile has released the encoder; clearing the pointer keeps the destructor from
        // closing it a second time.
        m_gif = nullptr;
        // A failure that brings no code of its own gets E_GIF_ERR_CLOSE_FAILED, so it can't be
        // mistaken for success.
        return result == GIF_OK ? E_GIF_SUCCEEDED : (code != E_GIF_SUCCEEDED ? code : E_GIF_ERR_CLOSE_FAILED);
    }

private:
    GifFileType *m_gif = nullptr;
    int m_openError = E_GIF_SUCCEEDED;
};

} // namespace

QByteArray encodeGif87a(const QImage &image, QString *error)
{
    if (image.isNull()) {
        setError(error, QStringLiteral("The picture is empty"));
        return {};
    }
    if (image.width() > MaxGifSide || image.height() > MaxGifSide) {
        setError(error,
            QStringLiteral("The picture of %1 x %2 pixels is too large for GIF")
                .arg(image.width())
                .arg(image.height()));
        return {};
    }

    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    IndexedPicture picture;
    if (!indexExactly(rgb, picture) && !indexQuantized(rgb, picture, error))
        return {};

    // GIF tables hold a power of two entries, at least two.
    int tableSize = 2;
    // Five colours give a table of 8 and 256 stay 256; the added entries are black fillers.
    while (tableSize < static_cast<int>(picture.colours.size()))
        tableSize *= 2;
    picture.colours.resize(static_cast<std::size_t>(tableSize), GifColorType { 0, 0, 0 });
    // giflib copies the map into the encoder, so this one remains ours to free on every return.
    const std::unique_ptr<ColorMapObject, MapDeleter> map(
        GifMakeMapObject(tableSize, picture.colours.data()));
    if (!map) {
        setError(error,
            QStringLiteral("Cannot encode the picture as GIF: %1")
                .arg(giflibError(E_GIF_ERR_NOT_ENOUGH_MEM)));
        return {};
    }

    // Declared before the encoder and so destroyed after it: closing still writes to this array,
    // on the error paths too.
    QByteArray bytes;
    Encoder encoder(&bytes);
    // Returns an empty array, so a half-written GIF never reaches the caller.
    const auto fail = [&](int code) {
        setError(error, QStringLiteral("Cannot encode the picture as GIF: %1").arg(giflibError(code)));
        return QByteArray();
    };
    if (!encoder.gif())
        return fail(encoder.openError());

    GifFileType *gif = encoder.gif();
    // Has to precede EGifPutScreenDesc, which writes the version into the header.
    EGifSetGifVersion(gif, false);
    if (EGifPutScreenDesc(gif, rgb.width(), rgb.height(), 8, 0, map.get()) != GIF_OK)
        return fail(encoder.lastError());
    if (EGifPutImageDesc(gif, 0, 0, rgb.width(), rgb.height(), false, nullptr) != GIF_OK)
        return fail(encoder.lastError());
    const auto width = static_cast<std::size_t>(rgb.width());
    for (int y = 0; y < rgb.height(); ++y) {
        GifPixelType *line = picture.indices.data() + static_cast<std::size_t>(y) * width;
        if (EGifPutLine(gif, line, rgb.width()) != GIF_OK)
            return fail(encoder.lastError());
    }
    // Closing writes the end of the GIF, so it isn't left to the destructor: the bytes are
    // complete only afterwards, and a failure here can still be reported.
    if (const int code = encoder.close(); code != E_GIF_SUCCEEDED)
        return fail(code);
    return bytes;
}

bool writeGifFile(const QString &path, const QImage &image, QString *error)
{
    QString reason;
    const QByteArray bytes = encodeGif87a(image, &reason);
    if (bytes.isEmpty()) {
        setError(error, model::writeFailureMessage(path, reason));
        return false;
    }

    if (!model::writeFileAtomically(path, bytes, &reason)) {
        setError(error, model::writeFailureMessage(path, reason));
        return false;
    }
    return true;
}

} // namespace korvel::chart
