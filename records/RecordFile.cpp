#include "RecordFile.h"

#include "model/AtomicFile.h"
#include "model/Windows1251.h"
#include "records/ProgramFolders.h"
#include "records/UnitPC1.h"
#include "session/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <system_error>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::records {

namespace {

// Wait this long for more data from a sequential device (a pipe, a socket)
// before taking what came as the whole record.
constexpr int SequentialReadWaitMs = 3000;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The name a device is reported under: its file's native path, if it has one.
QString deviceName(const QIODevice &device)
{
    if (const auto *file = qobject_cast<const QFileDevice *>(&device))
        return nativePath(file->fileName());
    return {};
}

QString cannotOpenMessage(const QString &shownName, const QString &reason)
{
    if (shownName.isEmpty())
        return QStringLiteral("Cannot open file: %1").arg(reason);
    // The toolkit's own words, which the viewer has always shown, then why.
    return QStringLiteral("Cannot open file %1: %2").arg(shownName, reason);
}

RecordOpenResult cannotOpen(const QString &shownName, const QString &reason)
{
    return { std::nullopt, cannotOpenMessage(shownName, reason) };
}

QString tooLongMessage(const QString &shownName)
{
    const QString what
        = shownName.isEmpty() ? QStringLiteral("Данные") : QStringLiteral("Файл %1").arg(shownName);
    return QStringLiteral("%1 не является записью оценки: запись не может быть длиннее %2 знаков.")
        .arg(what, QString::number(MaxLetterTextLength)); // one call: a '%' in the path stays as it is
}

// The toolkit's own words about a score line say nothing to a user; this
// line says what they mean.
QString notARecordLine(const QString &shownName)
{
    if (shownName.isEmpty())
        return QStringLiteral(
            "Данные не являются записью этой программы или записаны с другим ключом записей.");
    return QStringLiteral("Файл %1 не является записью этой программы или записан с другим ключом записей.")
        .arg(shownName);
}

QString saveFailedMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось сохранить запись в файл %1: %2").arg(nativePath(path), reason);
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Line breaks that normalizeLineBreaks changes: a CR without LF after it, an
// LF without CR before it.
qsizetype loneLineBreaks(QByteArrayView text)
{
    qsizetype lone = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == '\r')
            lone += i + 1 < n && text[i + 1] == '\n' ? 0 : 1;
        else if (text[i] == '\n')
            lone += i > 0 && text[i - 1] == '\r' ? 0 : 1;
    }
    return lone;
}

// A record is as a rule one run of letters: most texts hold no line break.
bool hasLineBreak(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

RecordOpenResult recordOfLetters(
    QByteArray raw, QByteArrayView key, int sessionFormKind, const QString &shownName);

// Reads at most MaxLetterTextLength + 1 bytes: enough to know that a longer
// text is no record, without ever holding a large file in memory. knownSize
// is what is left to read when known (-1 otherwise): the buffer is made for
// it, and grows only when the device holds more.
RecordOpenResult readRecordFrom(QIODevice &device, QByteArrayView key, int sessionFormKind,
    const QString &shownName, qint64 knownSize = -1)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return cannotOpen(shownName, device.errorString());
    if (!device.isReadable())
        return cannotOpen(shownName, QStringLiteral("устройство не открыто для чтения"));

    if (knownSize < 0 && !device.isSequential())
        knownSize = std::max<qint64>(0, device.size() - device.pos());
    if (knownSize > MaxLetterTextLength)
        return { std::nullopt, tooLongMessage(shownName) };

    constexpr qint64 Limit = MaxLetterTextLength + 1;
    const qint64 expected = knownSize < 0 ? Limit : knownSize;
    QByteArray raw(std::min(expected + 1, Limit), Qt::Uninitialized);
    qint64 got = 0;
    while (got < Limit) {
        if (got == raw.size())
            raw.resize(Limit); // more than there was when the read began
        // The known bytes first, so that the read that finds the end asks
        // for one byte more only.
        const qint64 ask = got < expected ? expected - got : raw.size() - got;
        const qint64 n = device.read(raw.data() + got, ask);
        if (n < 0) {
            const QString reason = device.errorString();
            return { std::nullopt,
                shownName.isEmpty()
                    ? QStringLiteral("Не удалось прочитать запись: %1").arg(reason)
                    : QStringLiteral("Не удалось прочитать файл %1: %2").arg(shownName, reason) };
        }
        if (n == 0) {
            if (device.isSequential() && !device.atEnd() && device.waitForReadyRead(SequentialReadWaitMs))
                continue;
            break;
        }
        got += n;
    }
    raw.truncate(got);
    return recordOfLetters(std::move(raw), key, sessionFormKind, shownName);
}

// The record the letters read hold, or why they hold none.
RecordOpenResult recordOfLetters(
    QByteArray raw, QByteArrayView key, int sessionFormKind, const QString &shownName)
{
    if (raw.size() > MaxLetterTextLength)
        return { std::nullopt, tooLongMessage(shownName) };

    // Line breaks become CR LF before deciphering, which
    // can make the text longer (and shifts the pairs after a lone CR or LF).
    if (hasLineBreak(raw) && loneLineBreaks(raw) > 0)
        raw = normalizeLineBreaks(raw);
    const std::optional<QByteArray> plainBytes = decipherLetters(key, raw);
    if (!plainBytes)
        return { std::nullopt, tooLongMessage(shownName) };

    const QString plain = model::decodeWindows1251(*plainBytes);
    RecordParse parsed = parseRecordText(plain, sessionFormKind);
    if (parsed.notAnInteger)
        parsed.error += u'\n' + notARecordLine(shownName);
    return { std::move(parsed.record), std::move(parsed.error) };
}

// Numbers tried for a record's name before the folder counts as full.
constexpr int MaxRecordNameNumber = 9999;

// Whether the file at path is a regular file holding letters and nothing else.
bool holdsExactly(const QString &path, const QByteArray &letters)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != letters.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.isSequential() && file.read(letters.size() + 1) == letters;
}

#ifdef Q_OS_WIN

// A regular file only: a device may never end. Checked before opening and
// again on what was opened, in case the path was changed in between.
RecordOpenResult readFileAt(
    const QString &path, const QString &shown, QByteArrayView key, int sessionFormKind)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (info.isDir())
            return cannotOpen(shown, QStringLiteral("это папка, а не файл"));
        if (!info.exists())
            return cannotOpen(shown, QStringLiteral("файл не найден"));
        return cannotOpen(shown, QStringLiteral("это не обычный файл"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return cannotOpen(shown, file.errorString());
    if (file.isSequential())
        return cannotOpen(shown, QStringLiteral("это не обычный файл"));
    // The size the check saw: the reading finds out when it has changed.
    return readRecordFrom(file, key, sessionFormKind, shown, info.size());
}

#else

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error).c_str());
}

QString notAFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("это папка, а не файл");
    if (S_ISFIFO(mode))
        return QStringLiteral("это канал (FIFO), а не файл");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство, а не файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет, а не файл");
    return QStringLiteral("это не обычный файл");
}

// Opened without blocking: a FIFO without a writer or a device would block
// open() itself and hold the reader for good, past any signal. The path is
// not checked before, as another program could change it in between: what
// was opened decides. A regular file is then read as it always is.
RecordOpenResult readFileAt(const char *path, const QString &shown, QByteArrayView key, int sessionFormKind)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry;
        if (error == ENOENT && ::lstat(path, &entry) == 0 && S_ISLNK(entry.st_mode))
            return cannotOpen(shown, QStringLiteral("ссылка ведёт на файл, которого нет"));
        return cannotOpen(shown, systemReason(error));
    }
    auto fail = [fd, &shown](const QString &reason) {
        ::close(fd);
        return cannotOpen(shown, reason);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(systemReason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(notAFileReason(st.st_mode));
    // Read from the handle itself, as readRecordFrom reads a device: a
    // device's bookkeeping would double the system calls of every record.
    // The size fstat saw: the reading finds out when it has changed.
    const qint64 expected = qint64(st.st_size);
    if (expected > MaxLetterTextLength) {
        ::close(fd);
        return { std::nullopt, tooLongMessage(shown) };
    }
    constexpr qint64 Limit = MaxLetterTextLength + 1;
    QByteArray raw(std::min(expected + 1, Limit), Qt::Uninitialized);
    qint64 got = 0;
    bool blocking = false;
    while (got < Limit) {
        if (got == raw.size())
            raw.resize(Limit); // more than there was when the read began
        const qint64 ask = got < expected ? expected - got : raw.size() - got;
        const ssize_t n = ::read(fd, raw.data() + got, std::size_t(ask));
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            // A regular file never blocks as a rule; where one does, it is
            // read as any file is.
            if (error == EAGAIN && !blocking) {
                const int flags = ::fcntl(fd, F_GETFL);
                if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
                    return fail(systemReason(errno));
                blocking = true;
                continue;
            }
            ::close(fd);
            const QString reason = systemReason(error);
            return { std::nullopt,
                shown.isEmpty() ? QStringLiteral("Не удалось прочитать запись: %1").arg(reason)
                                : QStringLiteral("Не удалось прочитать файл %1: %2").arg(shown, reason) };
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    raw.truncate(got);
    return recordOfLetters(std::move(raw), key, sessionFormKind, shown);
}

#endif

// Writes all the letters; a failure leaves its reason in *reason.
bool writeLetters(QIODevice &device, const QByteArray &letters, QString *reason)
{
    qint64 written = 0;
    while (written < letters.size()) {
        const qint64 n = device.write(letters.constData() + written, letters.size() - written);
        if (n <= 0) {
            *reason = device.errorString();
            return false;
        }
        written += n;
    }
    // A buffered file reports a failing write only when its buffer is flushed.
    if (auto *file = qobject_cast<QFileDevice *>(&device); file && !file->flush()) {
        *reason = file->errorString();
        return false;
    }
    return true;
}

} // namespace

QString recordFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("Данные") + QLatin1Char('/');
}

QString suggestedRecordFilePath(const QString &programFolder, const session::AssessmentSession &s)
{
    QString base = session::safeFileName(recordNameBase(s));
    if (base.size() > MaxFileNameBaseLength) {
        qsizetype cut = MaxFileNameBaseLength;
        if (base[cut - 1].isHighSurrogate())
            --cut;
        base.truncate(cut);
    }
    if (base.isEmpty())
        base = QStringLiteral("Без имени");
    return recordFolder(programFolder) + base + QLatin1StringView(RecordFileExtension);
}

std::optional<QByteArray> recordLetters(
    const session::AssessmentSession &s, QByteArrayView key, QString *error)
{
    const QString problem = recordTextProblem(s);
    if (!problem.isEmpty()) {
        setError(error, problem);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = model::encodeWindows1251(recordText(s));
    if (!bytes || bytes->contains('\0')) {
        // recordTextProblem has checked every field; this is a guard only.
        setError(
            error, QStringLiteral("Запись содержит знаки, которых нет в кодовой странице Windows-1251."));
        return std::nullopt;
    }
    if (bytes->size() > MaxPlainTextLength) {
        setError(error,
            QStringLiteral("Запись слишком длинная: её текст может занимать не больше %1 знаков, "
                           "а занимает %2.")
                .arg(MaxPlainTextLength)
                .arg(bytes->size()));
        return std::nullopt;
    }
    return encipherToLetters(key, *bytes);
}

bool writeRecord(QIODevice &device, const session::AssessmentSession &s, QByteArrayView key, QString *error)
{
    const std::optional<QByteArray> letters = recordLetters(s, key, error);
    if (!letters)
        return false;
    const QString name = deviceName(device);
    auto fail = [&](const QString &reason) {
        setError(error,
            name.isEmpty() ? QStringLiteral("Не удалось записать запись: %1").arg(reason)
                           : saveFailedMessage(name, reason));
        return false;
    };
    if (!device.isOpen() || !device.isWritable())
        return fail(QStringLiteral("устройство не открыто для записи"));
    QString reason;
    if (!writeLetters(device, *letters, &reason))
        return fail(reason);
    return true;
}

bool saveRecordFile(const QString &path, session::AssessmentSession &s, QByteArrayView key, QString *error)
{
    // Check and build the record first, so that nothing at all is created on
    // disk for a session that cannot be written.
    QString problem;
    const std::optional<QByteArray> letters = recordLetters(s, key, &problem);
    if (!letters) {
        setError(error, saveFailedMessage(path, problem));
        return false;
    }
    if (path.isEmpty()) {
        setError(error, saveFailedMessage(path, QStringLiteral("не указано имя файла")));
        return false;
    }

    QString reason;
    if (!model::writeFileAtomically(path, *letters, &reason)) {
        setError(error, saveFailedMessage(path, reason));
        return false;
    }
    s.isSaved = true;
    return true;
}

QString numberedRecordFilePath(const QString &path, int number)
{
    if (number <= 1)
        return path;
    const QLatin1StringView extension(RecordFileExtension);
    const qsizetype stem = path.endsWith(extension) ? path.size() - extension.size() : path.size();
    return path.left(stem) + QStringLiteral(" (%1)").arg(number) + path.mid(stem);
}

bool saveRecordIntoFolder(const QString &folder, session::AssessmentSession &s, QByteArrayView key,
    SavedRecord &previous, QString *error)
{
    const QString first = recordFilePathIn(folder, s);
    QString problem;
    const std::optional<QByteArray> letters = recordLetters(s, key, &problem);
    if (!letters) {
        setError(error, saveFailedMessage(first, problem));
        return false;
    }

    QString reason;
    if (!previous.path.isEmpty() && holdsExactly(previous.path, previous.letters)) {
        if (!model::writeFileAtomically(previous.path, *letters, &reason)) {
            setError(error, saveFailedMessage(previous.path, reason));
            return false;
        }
        previous.letters = *letters;
        s.isSaved = true;
        return true;
    }
    for (int number = 1; number <= MaxRecordNameNumber; ++number) {
        const QString path = numberedRecordFilePath(first, number);
        switch (model::writeNewFileAtomically(path, *letters, &reason)) {
        case model::NewFileOutcome::Written:
            previous = { path, *letters };
            s.isSaved = true;
            return true;
        case model::NewFileOutcome::NameTaken:
            continue;
        case model::NewFileOutcome::Failed:
            setError(error, saveFailedMessage(path, reason));
            return false;
        }
    }
    setError(error,
        saveFailedMessage(numberedRecordFilePath(first, MaxRecordNameNumber),
            QStringLiteral("в папке уже есть %1 записей с этим именем").arg(MaxRecordNameNumber)));
    return false;
}

RecordOpenResult readRecord(QIODevice &device, QByteArrayView key, int sessionFormKind)
{
    return readRecordFrom(device, key, sessionFormKind, deviceName(device));
}

RecordOpenResult readRecordFile(const QString &path, QByteArrayView key, int sessionFormKind)
{
    const QString shown = nativePath(path);
    if (path.isEmpty())
        return { std::nullopt, QStringLiteral("Cannot open file: не указано имя файла") };
#ifdef Q_OS_WIN
    return readFileAt(path, shown, key, sessionFormKind);
#else
    return readFileAt(QFile::encodeName(path).constData(), shown, key, sessionFormKind);
#endif
}

RecordOpenResult readRecordFile(
    const std::filesystem::path &path, const QString &shownPath, QByteArrayView key, int sessionFormKind)
{
    if (path.empty())
        return { std::nullopt, QStringLiteral("Cannot open file: не указано имя файла") };
#ifdef Q_OS_WIN
    return readFileAt(QString::fromStdWString(path.native()), shownPath, key, sessionFormKind);
#else
    return readFileAt(path.c_str(), shownPath, key, sessionFormKind);
#endif
}

bool openRecordFile(const QString &path, session::AssessmentSession &s, QByteArrayView key, QString *error)
{
    RecordOpenResult result = readRecordFile(path, key, s.formKind);
    if (!result.record) {
        setError(error, result.error);
        return false;
    }
    applyLoadedRecord(s, *result.record);
    return true;
}

QByteArray normalizeLineBreaks(QByteArrayView text)
{
    if (!hasLineBreak(text))
        return text.toByteArray();
    QByteArray out(text.size() + loneLineBreaks(text), Qt::Uninitialized);
    char *o = out.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            *o++ = '\r';
            *o++ = '\n';
            if (i + 1 < n && text[i + 1] == '\n')
                ++i; // CR LF stays as it is
        } else if (c == '\n') {
            *o++ = '\r'; // an LF without CR before it
            *o++ = '\n';
        } else {
            *o++ = c;
        }
    }
    Q_ASSERT(o == out.data() + out.size());
    return out;
}

} // namespace korvel::records
