#pragma once

// How many ratings of one competency within one group came at each of the
// 13 scale positions.

#include "model/Scale.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <iterator>

namespace korvel::summary {

// counts[0] at position 1, counts[12] at 13, always exact. Every person's
// summary holds 96 of them, so while each count is below 16 (as it is in
// all but the largest circles of raters) they are kept four bits each in
// one word; one larger count moves them all to the heap.
class RatingCounts
{
public:
    using Array = std::array<quint32, model::ScalePositionCount>;

    RatingCounts() = default;
    RatingCounts(const Array &counts); // implicit: the counts are the value
    RatingCounts(const RatingCounts &other);
    RatingCounts(RatingCounts &&other) noexcept;
    RatingCounts &operator=(const RatingCounts &other);
    RatingCounts &operator=(RatingCounts &&other) noexcept;
    ~RatingCounts();

    static constexpr std::size_t size() { return model::ScalePositionCount; }
    quint32 operator[](std::size_t index) const;
    void add(std::size_t index, quint32 times = 1);
    Array toArray() const;

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = quint32;
        using difference_type = std::ptrdiff_t;
        using pointer = const quint32 *;
        using reference = quint32;

        const_iterator() = default;
        quint32 operator*() const { return (*m_counts)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        friend class RatingCounts;
        const_iterator(const RatingCounts *counts, std::size_t index)
            : m_counts(counts)
            , m_index(index)
        { }
        const RatingCounts *m_counts = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = quint32;

    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

    friend bool operator==(const RatingCounts &a, const RatingCounts &b)
    {
        return a.toArray() == b.toArray();
    }
    friend bool operator==(const RatingCounts &a, const Array &b) { return a.toArray() == b; }

private:
    static constexpr int BitsPerCount = 4;
    static constexpr quint64 Packed = 1; // the tag bit: a heap pointer's lowest bit is clear
    static constexpr quint32 PackedLimit = (1u << BitsPerCount) - 1;

    bool packed() const { return (m_word & Packed) != 0; }
    Array *onHeap() const { return reinterpret_cast<Array *>(static_cast<quintptr>(m_word)); }
    void release();

    // Packed: the tag bit and from bit 4 up a count every four bits;
    // otherwise the address of the Array that holds them.
    quint64 m_word = Packed;
};

} // namespace korvel::summary
