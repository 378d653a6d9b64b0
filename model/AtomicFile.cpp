#include "AtomicFile.h"

namespace korvel::model {

namespace {
constexpr qsizetype BufferSize = 256 * 1024;
}

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_file(path)
{
    m_file.setDirectWriteFallback(false); // never write over the old file in place
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = reason.isEmpty() ? QStringLiteral("неизвестная ошибка записи") : reason;
    }
    cancel();
    return false;
}

bool AtomicFileWriter::open()
{
    if (m_failed)
        return false;
    if (m_file.fileName().isEmpty())
        return fail(QStringLiteral("не указано имя файла"));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    m_open = true;
    m_buffer.reserve(BufferSize);
    return true;
}

bool AtomicFileWriter::writeAll(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return fail(m_file.errorString());
        done += n;
    }
    return true;
}

bool AtomicFileWriter::flushBuffer()
{
    if (!writeAll(m_buffer))
        return false;
    m_buffer.truncate(0); // keeps its capacity: clear() would free it for every chunk
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (m_failed || !m_open)
        return fail(m_error.isEmpty() ? QStringLiteral("файл не открыт для записи") : m_error);
    m_total += bytes.size();
    if (m_buffer.size() + bytes.size() > BufferSize) {
        if (!flushBuffer())
            return false;
        if (bytes.size() > BufferSize)
            return writeAll(bytes); // straight from the caller's bytes, not copied first
    }
    m_buffer.append(bytes);
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_failed || !m_open)
        return fail(m_error.isEmpty() ? QStringLiteral("файл не открыт для записи") : m_error);
    if (!flushBuffer())
        return false;
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    if (m_file.size() != m_total)
        return fail(QStringLiteral("на диске записано %1 байт из %2").arg(m_file.size()).arg(m_total));
    m_open = false;
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void AtomicFileWriter::cancel()
{
    if (m_open) {
        m_open = false;
        m_file.cancelWriting(); // the temporary file goes with m_file
    }
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *reason)
{
    AtomicFileWriter writer(path);
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (reason)
        *reason = writer.errorString();
    return false;
}

} // namespace korvel::model
