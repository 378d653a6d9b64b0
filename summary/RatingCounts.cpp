/*
 * Keeps the counts either packed into one 64-bit word or in a heap array that the object owns, and
 * the lowest bit of the word tells which. Construction picks the form, and add() goes over to the
 * array once a count outgrows its four bits. Copies clone the array, while moves hand it over.
 */
#include "RatingCounts.h"

#include <algorithm>

namespace korvel::summary {

namespace {

constexpr int shiftOf(std::size_t index)
{
    // Bits 0 to 3 are left to the tag, so index 0 takes bits 4 to 7 and index 12 bits 52 to 55.
    return 4 + 4 * int(index);
}

static_assert(shiftOf(model::ScalePositionCount) <= 64, "the packed counts fit in one word");

} // namespace

RatingCounts::RatingCounts(const Array &counts)
{
    if (std::all_of(counts.begin(), counts.end(), [](quint32 n) { return n <= PackedLimit; })) {
        for (std::size_t i = 0; i < counts.size(); ++i)
            m_word |= quint64(counts[i]) << shiftOf(i);
        return;
    }
    m_word = static_cast<quint64>(reinterpret_cast<quintptr>(new Array(counts)));
}

RatingCounts::RatingCounts(const RatingCounts &other)
    : m_word(other.m_word)
{
    if (!other.packed())
        m_word = static_cast<quint64>(reinterpret_cast<quintptr>(new Array(*other.onHeap())));
}

RatingCounts::RatingCounts(RatingCounts &&other) noexcept
    : m_word(other.m_word)
{
    // The source becomes a packed set of zeros, so its destructor does not free the array now held
    // here.
    other.m_word = Packed;
}

RatingCounts &RatingCounts::operator=(const RatingCounts &other)
{
    if (this != &other) {
        RatingCounts copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RatingCounts &RatingCounts::operator=(RatingCounts &&other) noexcept
{
    if (this != &other) {
        release();
        m_word = other.m_word;
        other.m_word = Packed;
    }
    return *this;
}

RatingCounts::~RatingCounts()
{
    release();
}

void RatingCounts::release()
{
    if (!packed())
        delete onHeap();
    m_word = Packed;
}

quint32 RatingCounts::operator[](std::size_t index) const
{
    if (!packed())
        return (*onHeap())[index];
    return quint32(m_word >> shiftOf(index)) & PackedLimit;
}

void RatingCounts::add(std::size_t index, quint32 times)
{
    if (!packed()) {
        (*onHeap())[index] += times;
        return;
    }
    // Keeps a sum from carrying into the next count: 14 + 1 = 15 stays packed, 15 + 1 = 16 moves
    // to the array.
    if ((*this)[index] + quint64(times) <= PackedLimit) {
        m_word += quint64(times) << shiftOf(index);
        return;
    }
    Array counts = toArray();
    counts[index] += times;
    *this = RatingCounts(counts);
}

RatingCounts::Array RatingCounts::toArray() const
{
    if (!packed())
        return *onHeap();
    Array counts;
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = quint32(m_word >> shiftOf(i)) & PackedLimit;
    return counts;
}

} // namespace korvel::summary
