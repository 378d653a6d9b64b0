/*
 * Cuts one PDF into several by copying its objects as bytes and rewriting only their numbers, the
 * page tree and the cross-reference table. splitPdfByPages checks the page boundaries, has a
 * Document read the table and page list once, then asks it for each run of pages in turn. For a
 * run, Document follows references from the catalogue and the run's pages, numbers each object
 * when it is first met, and writes the objects in that order. Objects are held as views into the
 * caller's bytes, so streams are copied without decoding. If one part cannot be made, the whole
 * result is empty.
 */
#include "PdfSplit.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <optional>

namespace korvel::report {

namespace {

bool isBlank(char c)
{
    // PDF's six white-space characters; a zero byte is one of them.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One indirect object: its dictionary (or value) and the stream after it,
// as bytes of the document.
struct PdfObject
{
    // Both views point into the document's bytes and own nothing. References are looked for in the
    // head alone, and the tail is copied unchanged, so bytes of a stream are never taken for a
    // reference.
    QByteArrayView head; // after "N 0 obj", up to the stream or "endobj"
    QByteArrayView tail; // from "stream" to just before "endobj"; empty without a stream
};

// The whole numbers of "N 0 R" in text, each with where it stands.
struct Reference
{
    qsizetype at = 0;
    qsizetype length = 0;
    int object = 0;
};

// Looks for a run of digits followed by exactly " 0 R", so only generation 0 counts. In "/Parent 2
// 0 R" it finds object 2 at 8 with length 5, the span a caller replaces to renumber it.
std::vector<Reference> referencesIn(QByteArrayView text)
{
    std::vector<Reference> found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A number is tried only from its first digit: the "2" of "12" or the "5" of "0.5" must
        // not pass for an object number.
        if (!isDigit(text[i]) || (i > 0 && (isDigit(text[i - 1]) || text[i - 1] == '.')))
            continue;
        qsizetype j = i;
        qint64 number = 0;
        // The bound prevents overflow: the last step starts below 16777216, so the number is at
        // most 167772159 and fits an int. A longer number leaves a digit at j and fails the match
        // below.
        while (j < text.size() && isDigit(text[j]) && number < (1 << 24))
            number = number * 10 + (text[j++] - '0');
        // Ends where a name, an array, a dictionary or a blank begins.
        const auto endsThere = [&text](qsizetype at) {
            return at == text.size() || text[at] == '/' || text[at] == ']' || text[at] == '>'
                || isBlank(text[at]);
        };
        if (text.sliced(j).startsWith(" 0 R") && endsThere(j + 4)) {
            found.push_back({ i, j + 4 - i, int(number) });
            i = j + 3;
        } else {
            i = j;
        }
    }
    return found;
}

// Where a key stands whole ("/Length", not "/Length1"), or -1.
qsizetype keyAt(QByteArrayView text, QByteArrayView key)
{
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const qsizetype next = at + key.size();
        const auto partOfName
            = [](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (next == text.size() || !partOfName(text[next]))
            return at;
    }
    return -1;
}

// The number after a key ("/Length 7" or "/Root 2 0 R"), or nothing.
std::optional<qint64> numberAfter(QByteArrayView text, QByteArrayView key)
{
    qsizetype at = keyAt(text, key);
    if (at < 0)
        return std::nullopt;
    at += key.size();
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at >= text.size() || !isDigit(text[at]))
        return std::nullopt;
    qint64 number = 0;
    // Stops adding digits once the number reaches 2^40, far below where qint64 would overflow.
    while (at < text.size() && isDigit(text[at]) && number < (qint64(1) << 40))
        number = number * 10 + (text[at++] - '0');
    return number;
}

// Keeps a reference to the caller's bytes, and its cached objects are views into them, so those
// bytes must stay alive and unchanged as long as the Document does.
class Document
{
public:
    explicit Document(const QByteArray &pdf)
        : m_pdf(pdf)
    { }

    // Must succeed before pages() is called, and is meant to run once: m_pages is appended to, so
    // a second run would double the list and fail the check against "/Count".
    bool read()
    {
        const qsizetype start = m_pdf.lastIndexOf("startxref");
        if (start < 0)
            return false;
        const std::optional<qint64> xref = numberAfter(m_pdf.sliced(start), "startxref");
        if (!xref || *xref >= m_pdf.size() || !m_pdf.sliced(qsizetype(*xref)).startsWith("xref"))
            return false;
        // "xref", then one section "0 N", then N entries of offset, generation and kind.
        const QList<QByteArrayView> words = tokens(qsizetype(*xref) + 4);
        if (words.size() < 2 || words[0] != "0")
            return false;
        bool ok = false;
        const int count = words[1].toInt(&ok);
        // Entry i takes the three words from 2 + 3 * i. With a count of 3, entry 0 is words 2 to
        // 4, entry 2 is words 8 to 10, and "trailer" must be word 11.
        if (!ok || count < 1 || words.size() < 2 + 3 * qsizetype(count) + 1
            || words[2 + 3 * count] != "trailer")
            return false;
        m_offsets.assign(std::size_t(count), -1);
        // Entry 0 is the head of the free list and never an object, so its offset stays -1, as do
        // those of other entries not marked "n".
        for (int i = 1; i < count; ++i) {
            if (words[2 + 3 * i + 2] == "n")
                m_offsets[std::size_t(i)] = words[2 + 3 * i].toLongLong();
        }
        // The words are views into m_pdf, so subtracting the data pointers gives the trailer's
        // offset in the file.
        const QByteArrayView trailer
            = QByteArrayView(m_pdf).sliced(words[2 + 3 * count].data() - m_pdf.data());
        const std::optional<qint64> root = numberAfter(trailer, "/Root");
        const std::optional<qint64> info = numberAfter(trailer, "/Info");
        if (!root || !object(int(*root)))
            return false;
        m_root = int(*root);
        // The information is optional: 0, which is no object's number, stands for none, and
        // pages() then leaves it out.
        m_info = info && object(int(*info)) ? int(*info) : 0;
        const std::optional<qint64> pages = numberAfter(object(m_root)->head, "/Pages");
        if (!pages || !object(int(*pages)))
            return false;
        m_pageTree = int(*pages);
        const QByteArrayView tree = object(m_pageTree)->head;
        const qsizetype kids = keyAt(tree, "/Kids");
        const qsizetype open = kids < 0 ? -1 : tree.indexOf('[', kids);
        const qsizetype close = open < 0 ? -1 : tree.indexOf(']', open);
        if (close < 0)
            return false;
        // The slice has the opening bracket but not the closing one; a last reference that touches
        // the bracket still counts, since the end of the text also ends a reference.
        for (const Reference &r : referencesIn(tree.sliced(open, close - open))) {
            const std::optional<PdfObject> page = object(r.object);
            // One level of pages, as the writer makes them.
            if (!page || keyAt(page->head, "/Page") < 0 || keyAt(page->head, "/Kids") >= 0)
                return false;
            m_pages.push_back(r.object);
        }
        // Counted from the start of the tree's head, not of the file, and covering both brackets.
        m_kids = { open, close + 1 - open };
        // A missing "/Count" compares unequal and fails too, so pages() can rely on finding the
        // key.
        return numberAfter(tree, "/Count") == qint64(m_pages.size());
    }

    int pageCount() const { return int(m_pages.size()); }

    // Pages first..last-1 alone; empty when an object they use is missing.
    QByteArray pages(int first, int last)
    {
        // Numbered anew: the information, the catalogue, the page tree, then
        // the pages and what they use in the order they are met.
        QHash<int, int> renumbered;
        std::vector<int> order;
        // The new number is the object's place in order, counted from 1. With information present
        // it gets 1, the catalogue 2, the tree 3 and the run's first page 4. An object met again
        // keeps its number, so cycles such as a page's "/Parent" come to an end.
        const auto number = [&](int old) {
            const auto found = renumbered.constFind(old);
            if (found != renumbered.cend())
                return *found;
            order.push_back(old);
            return *renumbered.insert(old, int(order.size()));
        };
        if (m_info)
            number(m_info);
        number(m_root);
        number(m_pageTree);
        for (int p = first; p < last; ++p)
            number(m_pages[std::size_t(p)]);
        // The list grows while it is walked, so that objects used by newly found objects are
        // followed as well. An index is needed here because push_back may invalidate iterators.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::optional<PdfObject> o = object(order[i]);
            if (!o)
                return {};
            if (order[i] == m_pageTree)
                continue; // its kids are all pages; this document's are numbered above
            for (const Reference &r : referencesIn(o->head)) {
                if (!object(r.object))
                    return {};
                number(r.object);
            }
        }

        // Keeps the bytes before the first object, which hold the file's header.
        QByteArray out = m_pdf.first(std::max<qsizetype>(0, firstObjectAt()));
        std::vector<qsizetype> offsets;
        for (const int old : order) {
            // The loop above has already read each object in order, so the value is present.
            const PdfObject o = *object(old);
            // Taken just before "N 0 obj" is written, because the cross-reference entry must point
            // at that number. Offsets are in order of the new numbers.
            offsets.push_back(out.size());
            out += QByteArray::number(renumbered.value(old)) + " 0 obj\n";
            if (old == m_pageTree) {
                // The kids and their count are this document's.
                const QByteArrayView whole = o.head;
                QByteArray tree = whole.first(m_kids.first).toByteArray() + "[\n";
                for (int p = first; p < last; ++p)
                    tree += QByteArray::number(renumbered.value(m_pages[std::size_t(p)])) + " 0 R\n";
                tree += "]" + whole.sliced(m_kids.first + m_kids.second).toByteArray();
                // Searched for in the rebuilt tree, as the new kids have shifted what follows
                // them. For pages 3 up to but not including 5, "/Count 12" becomes "/Count 2".
                const qsizetype count = keyAt(tree, "/Count");
                qsizetype end = count + 6;
                while (end < tree.size() && isBlank(tree[end]))
                    ++end;
                while (end < tree.size() && isDigit(tree[end]))
                    ++end;
                tree.replace(count, end - count, "/Count " + QByteArray::number(last - first));
                out += tree;
                out += "endobj\n";
                continue;
            }
            const QByteArrayView head = o.head;
            qsizetype copied = 0;
            // Copies the text between references as it stands and swaps only the references;
            // copied marks the end of the last one handled. Numbers may change in width, which is
            // why the offsets are taken anew.
            for (const Reference &r : referencesIn(head)) {
                out += head.sliced(copied, r.at - copied);
                out += QByteArray::number(renumbered.value(r.object)) + " 0 R";
                copied = r.at + r.length;
            }
            out += head.sliced(copied);
            out += o.tail;
            out += "endobj\n";
        }
        const qsizetype xref = out.size();
        // One more than the objects, for the free entry 0. Each entry must be exactly 20 bytes,
        // which the ten padded digits and the blank before the line break ensure.
        out += "xref\n0 " + QByteArray::number(qsizetype(order.size()) + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(order.size()) + 1) + "\n";
        if (m_info)
            out += "/Info " + QByteArray::number(renumbered.value(m_info)) + " 0 R\n";
        out += "/Root " + QByteArray::number(renumbered.value(m_root)) + " 0 R\n>>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArrayView> tokens(qsizetype from) const
    {
        QList<QByteArrayView> words;
        qsizetype i = from;
        while (i < m_pdf.size()) {
            while (i < m_pdf.size() && isBlank(m_pdf[i]))
                ++i;
            const qsizetype start = i;
            while (i < m_pdf.size() && !isBlank(m_pdf[i]))
                ++i;
            if (i > start)
                words.append(QByteArrayView(m_pdf).sliced(start, i - start));
            // Stopping here keeps "trailer" the last word and spares splitting the rest of the
            // file.
            if (!words.isEmpty() && words.last() == "trailer")
                break;
        }
        return words;
    }

    qsizetype firstObjectAt() const
    {
        qsizetype first = m_pdf.size();
        for (const qint64 offset : m_offsets) {
            if (offset >= 0)
                first = std::min<qsizetype>(first, qsizetype(offset));
        }
        return first;
    }

    // Finds an object by its offset and checks that "N 0 obj" really stands there. Successful
    // reads are cached and shared by all runs; a failure gives nothing and is not cached.
    std::optional<PdfObject> object(int number)
    {
        if (number <= 0 || std::size_t(number) >= m_offsets.size() || m_offsets[std::size_t(number)] < 0)
            return std::nullopt;
        if (const auto found = m_objects.constFind(number); found != m_objects.cend())
            return *found;
        const QByteArrayView pdf(m_pdf);
        const auto offset = qsizetype(m_offsets[std::size_t(number)]);
        const QByteArray opening = QByteArray::number(number) + " 0 obj";
        if (offset >= pdf.size() || !pdf.sliced(offset).startsWith(opening))
            return std::nullopt;
        const qsizetype headStart = offset + opening.size();
        const qsizetype ending = pdf.indexOf("endobj", headStart);
        const qsizetype stream = pdf.indexOf("stream", headStart);
        if (ending < 0)
            return std::nullopt;
        PdfObject o;
        // A "stream" beyond the first "endobj" belongs to a later object.
        if (stream < 0 || stream > ending) {
            o.head = pdf.sliced(headStart, ending - headStart);
        } else {
            // The stream's bytes may hold anything, "endobj" too: its length says where it ends.
            o.head = pdf.sliced(headStart, stream - headStart);
            const std::optional<qint64> length = streamLength(o.head, number);
            qsizetype data = stream + 6;
            if (data < pdf.size() && pdf[data] == '\r')
                ++data;
            // The line break after "stream" is required, with or without a carriage return before
            // it. A length held in another object may be negative, hence that check.
            if (data >= pdf.size() || pdf[data] != '\n' || !length || *length < 0
                || data + 1 + *length > pdf.size())
                return std::nullopt;
            // With "stream" at 100 and a line feed at 106, the data starts at 107; a length of 7
            // puts after at 114, where "endstream" must follow, blanks aside.
            qsizetype after = data + 1 + qsizetype(*length);
            while (after < pdf.size() && isBlank(pdf[after]))
                ++after;
            if (!pdf.sliced(after).startsWith("endstream"))
                return std::nullopt;
            after += 9;
            while (after < pdf.size() && isBlank(pdf[after]))
                ++after;
            if (!pdf.sliced(after).startsWith("endobj"))
                return std::nullopt;
            o.tail = pdf.sliced(stream, after - stream);
        }
        m_objects.insert(number, o);
        return o;
    }

    // "/Length 7", or "/Length 8 0 R" with 7 in object 8.
    std::optional<qint64> streamLength(QByteArrayView head, int number)
    {
        const qsizetype key = keyAt(head, "/Length");
        if (key < 0)
            return std::nullopt;
        const QByteArrayView value = head.sliced(key + 7).trimmed();
        const std::vector<Reference> refs = referencesIn(value);
        // Only a reference at the very start is the length itself. In "7 /Font 8 0 R" the first
        // one stands at 8 and belongs to another key, so the direct 7 is read.
        if (refs.empty() || refs.front().at != 0)
            return numberAfter(head.sliced(key), "/Length");
        if (refs.front().object == number)
            return std::nullopt;
        const std::optional<PdfObject> held = object(refs.front().object);
        bool ok = false;
        // The object must hold a whole number and nothing else but blanks, or there is no length.
        const qint64 length = held ? held->head.trimmed().toLongLong(&ok) : 0;
        return ok ? std::optional<qint64>(length) : std::nullopt;
    }

    const QByteArray &m_pdf;
    std::vector<qint64> m_offsets; // by object number; -1: free
    QHash<int, PdfObject> m_objects;
    int m_root = 0;
    int m_info = 0;
    int m_pageTree = 0;
    std::vector<int> m_pages;
    std::pair<qsizetype, qsizetype> m_kids; // where "[ … ]" of the kids stands in the tree's head
};

} // namespace

std::vector<QByteArray> splitPdfByPages(const QByteArray &pdf, const std::vector<int> &pageStarts)
{
    // Starts of 0, 2, 5 mean two documents, pages 0 to 1 and 2 to 4, of a PDF that must have
    // exactly 5 pages.
    if (pageStarts.size() < 2 || !std::is_sorted(pageStarts.begin(), pageStarts.end())
        || pageStarts.front() != 0)
        return {};
    Document document(pdf);
    if (!document.read() || document.pageCount() != pageStarts.back())
        return {};
    std::vector<QByteArray> parts;
    for (std::size_t i = 0; i + 1 < pageStarts.size(); ++i) {
        // Two equal starts would make a document without pages, so the whole split is refused.
        if (pageStarts[i] == pageStarts[i + 1])
            return {};
        QByteArray part = document.pages(pageStarts[i], pageStarts[i + 1]);
        if (part.isEmpty())
            return {};
        parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace korvel::report
