#include "FolderWalk.h"
#include "Parallel.h"
#include "Summary.h"
#include "SummaryParts.h"

#include "records/RecordFile.h"
#include "session/AssessmentSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace korvel::summary {

namespace {

bool isCancelled(const ReadCallbacks &callbacks)
{
    return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

struct FileResult
{
    bool read = false; // false: left unread after a cancel
    bool readable = false;
    bool file = true; // false: a folder that cannot be listed
    QString relativePath; // only for the record callback
    std::optional<records::LoadedRecord> record; // only for the record callback
    QString path; // native; only when unreadable
    QString error;
};

// A hash of the file's bytes, for telling a byte-identical copy of a record
// without a form; 0 when it cannot be read.
quint64 bytesHashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return qHash(file.readAll(), 0);
}

// The path of every record read, in path order, to name the repeats by once
// all are read: one run of text rather than a string for each record. The
// files come in order, each the next; only the few that are no record read
// are kept apart, to tell a record's place among the records by.
class RecordPaths
{
public:
    void add(int folder, const NativeString &relativePath)
    {
        if (m_folders.empty() || m_folders.back().second != folder)
            m_folders.emplace_back(qsizetype(m_ends.size()), folder);
        m_text.append(relativePath);
        m_ends.push_back(qsizetype(m_text.size()));
        ++m_files;
    }
    void skip() { m_skipped.push_back(m_files++); }
    // The place among the records read of the record of the order.
    qsizetype indexOf(qsizetype order) const
    {
        return order - (std::lower_bound(m_skipped.begin(), m_skipped.end(), order) - m_skipped.begin());
    }
    QString path(const FolderBases &bases, qsizetype index) const
    {
        const auto i = std::size_t(index);
        const qsizetype begin = i == 0 ? 0 : m_ends[i - 1];
        const auto folder = std::upper_bound(m_folders.begin(), m_folders.end(), index,
            [](qsizetype at, const std::pair<qsizetype, int> &f) { return at < f.first; });
        return QDir::toNativeSeparators(bases.path(std::prev(folder)->second,
            textOf(m_text.substr(std::size_t(begin), std::size_t(m_ends[i] - begin)))));
    }

private:
    qsizetype m_files = 0; // the order of the next
    std::vector<qsizetype> m_skipped; // the orders of the files that are no record read
    std::vector<qsizetype> m_ends; // in m_text
    NativeString m_text; // the system's names as the walk found them
    std::vector<std::pair<qsizetype, int>> m_folders; // the first record's place in each
};

// The files are read by worker threads in blocks while the calling thread
// still walks the folders; the workers sum what they read themselves, so that
// the calling thread, which sees the files in path order for the unreadable
// list and the record callback, has little to do. At most BlockCount blocks
// are on their way at once, so memory stays bounded however many records
// there are. Handing over a block at a time keeps the threads from waking
// each other for every file.
class ParallelReader
{
public:
    static constexpr std::size_t BlockSize = 64;
    static constexpr std::size_t BlockCount = 64;

    ParallelReader(const FolderBases &bases, QByteArrayView key, int threads, const SummaryOptions &options,
        bool keepRecords, const std::atomic<bool> *cancel)
        : m_bases(bases)
        , m_key(key.toByteArray())
        , m_keepRecords(keepRecords)
        , m_cancel(cancel)
        , m_slots(BlockCount)
        , m_workersDone(threads)
    {
        for (std::size_t i = 0; i < ShardCount; ++i)
            m_shards.emplace_back(options);
        for (int i = 0; i < threads; ++i) {
            workerPool().start([this] {
                work();
                m_workersDone.countDown();
            });
        }
    }

    ~ParallelReader() { stop(); }

    std::size_t added() const { return m_added; } // only for the calling thread
    // The calling thread hands on block added(); the caller has taken block
    // added() - BlockCount before, so its place is free.
    void add(std::vector<FoundFile> &&files)
    {
        Slot &slot = m_slots[m_added % BlockCount];
        slot.files = std::move(files);
        slot.results.assign(slot.files.size(), FileResult());
        {
            const std::lock_guard lock(m_queueLock);
            ++m_added;
            m_queued = m_added;
        }
        m_queueChanged.notify_one();
    }
    void endOfFiles()
    {
        {
            const std::lock_guard lock(m_queueLock);
            m_ended = true;
        }
        m_queueChanged.notify_all();
    }

    bool ready(std::size_t block) const { return m_slots[block % BlockCount].ready.load(); }
    // The files of a block taken and not yet released.
    const std::vector<FoundFile> &files(std::size_t block) const { return m_slots[block % BlockCount].files; }
    // The results of block b, b = 0, 1, 2, ... in turn, once it was added.
    std::vector<FileResult> &take(std::size_t block)
    {
        Slot &slot = m_slots[block % BlockCount];
        // Sequentially consistent on both sides: either the worker sees the
        // consumer waiting and wakes it, or the consumer sees the block ready.
        // The sleep itself is a mutex and a condition, not an atomic wait,
        // which can miss its wake-up with MinGW's threads.
        if (!slot.ready.load()) {
            QMutexLocker locker(&m_readyLock);
            m_consumerWaiting.store(true);
            while (!slot.ready.load())
                m_readyChanged.wait(&m_readyLock);
            m_consumerWaiting.store(false);
        }
        return slot.results;
    }
    // Block b was taken; its place may be reused.
    void release(std::size_t block)
    {
        Slot &slot = m_slots[block % BlockCount];
        slot.results.clear();
        slot.files.clear();
        slot.ready.store(false);
    }

    // Waits for the workers and hands over what they summed: builders that
    // share no person.
    std::vector<SummaryBuilder> &finish()
    {
        stop();
        return m_shards;
    }

private:
    static constexpr std::size_t ShardCount = 64;

    struct Slot
    {
        std::vector<FoundFile> files;
        std::vector<FileResult> results;
        std::atomic<bool> ready { false };
    };

    bool stopping() const
    {
        return m_stopped.load(std::memory_order_relaxed)
            || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    void stop()
    {
        m_stopped.store(true);
        endOfFiles(); // wakes every worker waiting for a block
        m_workersDone.wait();
    }

    // The next block no worker has taken yet, once it is added; nullopt when
    // no more will come. A worker waits here asleep, not spinning: the
    // cores are for the workers that read.
    std::optional<std::size_t> nextBlock()
    {
        std::unique_lock lock(m_queueLock);
        m_queueChanged.wait(lock, [this] { return m_next < m_queued || m_ended; });
        if (m_next >= m_queued || m_stopped.load())
            return std::nullopt;
        return m_next++;
    }

    void work()
    {
        for (;;) {
            const std::optional<std::size_t> next = nextBlock();
            if (!next)
                return;
            const std::size_t block = *next;
            Slot &slot = m_slots[block % BlockCount];
            const std::size_t first = block * BlockSize;
            for (std::size_t i = 0; i < slot.files.size() && !stopping(); ++i)
                read(slot.files[i], slot.results[i], qsizetype(first + i));
            slot.ready.store(true);
            if (m_consumerWaiting.load()) {
                const QMutexLocker locker(&m_readyLock);
                m_readyChanged.wakeAll();
            }
        }
    }

    void read(const FoundFile &file, FileResult &result, qsizetype order)
    {
        result.read = true;
        if (!file.problem.isEmpty()) {
            result.file = false;
            result.path = file.problemPath;
            result.error = file.problem;
            return;
        }
        QString relativePath = textOf(file.relativePath);
        QString path = QDir::toNativeSeparators(m_bases.path(file.folder, relativePath));
        // Opened by the name's own bytes: a name made on Windows need not be UTF-8.
        records::RecordOpenResult read = records::readRecordFile(
            m_bases.nativePath(file.folder, file.relativePath), path, m_key, session::NoForm);
        if (!read.record) {
            result.path = std::move(path);
            result.error = std::move(read.error);
            return;
        }
        result.readable = true;
        const PersonSpelling person = PersonSpelling::of(*read.record);
        RecordSource source;
        source.order = order;
        source.depth = int(relativePath.count(QLatin1Char('/')));
        // Only where the builder needs them: a stat or a second read for every
        // file would cost more than the reading.
        if (!recordDate(read.record->dateText).isValid())
            source.modified = QFileInfo(path).lastModified();
        if (!session::isFormKind(read.record->formKind))
            source.bytesHash = bytesHashOf(path);
        const std::size_t shard = qHash(person.key) % ShardCount;
        {
            const std::lock_guard lock(m_shardLocks[shard]);
            m_shards[shard].add(*read.record, person, source);
        }
        if (m_keepRecords) {
            result.relativePath = std::move(relativePath);
            result.record = std::move(read.record);
        }
    }

    const FolderBases &m_bases;
    const QByteArray m_key;
    const bool m_keepRecords;
    const std::atomic<bool> *m_cancel;
    std::vector<Slot> m_slots;
    std::size_t m_added = 0; // blocks added, as the calling thread counts them
    std::mutex m_queueLock; // guards the three below
    std::condition_variable m_queueChanged;
    std::size_t m_queued = 0; // blocks added, as the workers see them
    std::size_t m_next = 0; // the next block a worker takes
    bool m_ended = false;
    std::atomic<bool> m_stopped { false };
    std::atomic<bool> m_consumerWaiting { false };
    QMutex m_readyLock; // with m_readyChanged, where the calling thread sleeps for a block
    QWaitCondition m_readyChanged;
    // The people, each in the shard of its key: one copy of each person
    // however many workers, and a worker seldom waits for another.
    std::vector<SummaryBuilder> m_shards;
    std::array<std::mutex, ShardCount> m_shardLocks;
    Countdown m_workersDone; // last: the workers end before the members they use
};

} // namespace

FolderSummary summarizeFolders(const QStringList &folders, QByteArrayView key, const SummaryOptions &options,
    const ReadCallbacks &callbacks)
{
    FolderSummary summary;
    const FolderBases bases(folders);
    const int threads
        = options.readerThreads > 0 ? options.readerThreads : std::max(1, QThread::idealThreadCount());
    ParallelReader reader(bases, key, threads, options, bool(callbacks.record), callbacks.cancel);

    std::size_t taken = 0; // blocks
    qsizetype done = 0; // files
    RecordPaths paths;
    bool allFound = false;
    // The next block in path order, once read; false when cancelled.
    auto takeBlock = [&]() {
        std::vector<FileResult> &results = reader.take(taken);
        const std::vector<FoundFile> &files = reader.files(taken);
        bool go = true;
        for (std::size_t i = 0; i < results.size(); ++i) {
            FileResult &result = results[i];
            if (!result.read || isCancelled(callbacks)) {
                go = false;
                break;
            }
            if (result.readable) {
                paths.add(files[i].folder, files[i].relativePath);
                if (callbacks.record)
                    callbacks.record(RecordRow {
                        std::move(result.relativePath), std::move(*result.record), summary.recordsRead });
                ++summary.recordsRead;
            } else {
                paths.skip();
                summary.unreadable.push_back(
                    { std::move(result.path), std::move(result.error), !result.file });
                if (!result.file)
                    ++summary.unreadableFolders;
            }
            if (result.file)
                ++done;
        }
        reader.release(taken++);
        if (go && callbacks.progress)
            callbacks.progress(done, summary.filesFound, allFound);
        return go;
    };

    std::vector<FoundFile> block;
    block.reserve(ParallelReader::BlockSize);
    auto addBlock = [&]() {
        // The oldest block makes room when all places are taken; the blocks
        // read meanwhile are taken on the way.
        if (reader.added() - taken == ParallelReader::BlockCount && !takeBlock())
            return false;
        reader.add(std::move(block));
        block = {};
        block.reserve(ParallelReader::BlockSize);
        while (taken < reader.added() && reader.ready(taken)) {
            if (!takeBlock())
                return false;
        }
        return !isCancelled(callbacks);
    };
    RecordFileFinder finder(bases, int(folders.size()), threads, [&](FoundFile &&file) {
        if (file.problem.isEmpty())
            ++summary.filesFound;
        block.push_back(std::move(file));
        return block.size() < ParallelReader::BlockSize || addBlock();
    });

    summary.cancelled = isCancelled(callbacks);
    for (int i = 0; i < folders.size() && !summary.cancelled; ++i) {
        if (!finder.addFolder(i, folders[i]))
            summary.cancelled = true;
    }
    allFound = true;
    if (!summary.cancelled && !block.empty() && !addBlock())
        summary.cancelled = true;
    reader.endOfFiles();
    if (callbacks.progress && !summary.cancelled)
        callbacks.progress(done, summary.filesFound, allFound);
    while (!summary.cancelled && taken < reader.added()) {
        if (!takeBlock())
            summary.cancelled = true;
    }
    std::vector<std::pair<qsizetype, qsizetype>> repeats;
    summary.people
        = takePeopleOfShards(reader.finish(), options, threads, summary.cancelled ? nullptr : &repeats);
    // Named on all cores: there may be tens of thousands of repeats.
    summary.repeats.resize(repeats.size());
    constexpr std::size_t RepeatsPerTask = 256;
    parallelFor((repeats.size() + RepeatsPerTask - 1) / RepeatsPerTask,
        [&](std::size_t task) {
            const std::size_t end = std::min(repeats.size(), (task + 1) * RepeatsPerTask);
            for (std::size_t i = task * RepeatsPerTask; i < end; ++i) {
                const qsizetype index = paths.indexOf(repeats[i].first);
                summary.repeats[i] = { index, paths.path(bases, index),
                    paths.path(bases, paths.indexOf(repeats[i].second)) };
            }
        },
        threads);
    return summary;
}

} // namespace korvel::summary
