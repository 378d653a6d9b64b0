// How far the raters of a group agree, and the window of self and others.

#include "Summary.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace korvel::summary {

namespace {

// Wide enough for 100·72·n² with any count an int holds.
__extension__ using Wide = unsigned __int128;

// n·Σx² − (Σx)², which is n(n − 1)·s², on whole numbers: exact, so free of
// the cancellation the same sums would suffer in floating point.
Wide spreadNumerator(const CompetencyFigures &f)
{
    quint64 n = 0;
    quint64 sum = 0;
    quint64 squares = 0;
    const RatingCounts::Array ratings = f.ratings.toArray();
    for (std::size_t i = 0; i < ratings.size(); ++i) {
        const quint64 score = i + 1;
        n += ratings[i];
        sum += score * ratings[i];
        squares += score * score * ratings[i];
    }
    return Wide(n) * squares - Wide(sum) * sum;
}

quint64 pairs(const CompetencyFigures &f)
{
    const quint64 n = quint64(f.count);
    return n * (n - 1);
}

// The variance of answers spread evenly over the 13 positions.
constexpr quint64 UniformVariance = (model::ScalePositionCount * model::ScalePositionCount - 1) / 12;
static_assert(UniformVariance == 14);

} // namespace

QString agreementLevelText(AgreementLevel level)
{
    switch (level) {
    case AgreementLevel::High:
        return QStringLiteral("высокое");
    case AgreementLevel::Moderate:
        return QStringLiteral("умеренное");
    case AgreementLevel::Low:
        return QStringLiteral("низкое");
    }
    return {};
}

qint64 CompetencyFigures::sum() const
{
    qint64 total = 0;
    const RatingCounts::Array counts = ratings.toArray();
    for (std::size_t i = 0; i < counts.size(); ++i)
        total += qint64(i + 1) * counts[i];
    return total;
}

double CompetencyFigures::standardDeviation() const
{
    if (!hasSpread())
        return 0;
    return std::sqrt(double(spreadNumerator(*this)) / double(pairs(*this)));
}

double CompetencyFigures::agreement() const
{
    if (!hasSpread())
        return 0;
    const double variance = double(spreadNumerator(*this)) / double(pairs(*this));
    return std::clamp(1.0 - variance / double(UniformVariance), 0.0, 1.0);
}

int CompetencyFigures::agreementHundredths() const
{
    if (!hasSpread())
        return 0;
    // floor(100·(1 − D / (14·m))) = 100 − ceil(100·D / (14·m)).
    const Wide below = Wide(UniformVariance) * pairs(*this);
    const Wide cut = (Wide(100) * spreadNumerator(*this) + below - 1) / below;
    return cut >= 100 ? 0 : int(100 - cut);
}

AgreementLevel CompetencyFigures::agreementLevel() const
{
    // floor(100·r) >= 71 exactly when r >= 0,71.
    const int hundredths = agreementHundredths();
    if (hundredths >= 71)
        return AgreementLevel::High;
    if (hundredths >= 51)
        return AgreementLevel::Moderate;
    return AgreementLevel::Low;
}

QString windowFieldName(WindowField field)
{
    switch (field) {
    case WindowField::KnownStrength:
        return QStringLiteral("Признанные сильные стороны");
    case WindowField::Overrated:
        return QStringLiteral("Переоценённые");
    case WindowField::Underrated:
        return QStringLiteral("Недооценённые");
    case WindowField::KnownWeakness:
        return QStringLiteral("Признанные зоны развития");
    }
    return {};
}

namespace {

// A whole number of up to 768 bits: products of up to sixteen counts and a
// sum, so that a mean of means is compared without any rounding.
class Natural
{
public:
    explicit Natural(quint64 value)
    {
        m_limbs[0] = quint32(value);
        m_limbs[1] = quint32(value >> 32);
    }
    Natural &operator*=(quint32 factor)
    {
        quint64 carry = 0;
        for (quint32 &limb : m_limbs) {
            const quint64 product = quint64(limb) * factor + carry;
            limb = quint32(product);
            carry = product >> 32;
        }
        Q_ASSERT(carry == 0);
        return *this;
    }
    Natural &operator+=(const Natural &other)
    {
        quint64 carry = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const quint64 total = quint64(m_limbs[i]) + other.m_limbs[i] + carry;
            m_limbs[i] = quint32(total);
            carry = total >> 32;
        }
        Q_ASSERT(carry == 0);
        return *this;
    }
    friend bool operator>=(const Natural &a, const Natural &b)
    {
        for (std::size_t i = a.m_limbs.size(); i-- > 0;) {
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] > b.m_limbs[i];
        }
        return true;
    }

private:
    std::array<quint32, 24> m_limbs {};
};

// Which of a group's competencies have a mean at or above the group's own
// mean. The group's mean is the mean of its competencies' means over those
// it rated, each competency weighing the same however many rated it: the
// person's profile, not the raters' count, sets the line. With R the rated
// competencies, K their number, S and n sum and count:
// S_c / n_c >= (1/K) Σ S_k / n_k, both sides times every n of R.
std::array<bool, model::CompetencyCount> atOrAboveMean(const GroupFigures &group)
{
    std::vector<int> rated;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        if (group.competencies[std::size_t(c)].count > 0)
            rated.push_back(c);
    }
    const auto &f = group.competencies;
    // S_k times every n of R but n_k.
    const auto term = [&](int k, quint64 factor) {
        Natural value(quint64(f[std::size_t(k)].sum()) * factor);
        for (const int j : rated) {
            if (j != k)
                value *= quint32(f[std::size_t(j)].count);
        }
        return value;
    };
    Natural total(0);
    for (const int k : rated)
        total += term(k, 1);
    std::array<bool, model::CompetencyCount> above {};
    for (const int c : rated)
        above[std::size_t(c)] = term(c, quint64(rated.size())) >= total;
    return above;
}

} // namespace

SelfOthersWindow selfOthersWindow(const PersonSummary &person)
{
    SelfOthersWindow window;
    const GroupFigures &self = person.group(RaterGroup::Self);
    const GroupFigures &others = person.group(RaterGroup::AllRaters);
    if (!self.shown() || person.selfOnly())
        return window;
    const std::array<bool, model::CompetencyCount> selfAbove = atOrAboveMean(self);
    const std::array<bool, model::CompetencyCount> othersAbove = atOrAboveMean(others);
    for (std::size_t c = 0; c < std::size_t(model::CompetencyCount); ++c) {
        if (self.competencies[c].count == 0 || others.competencies[c].count == 0)
            continue;
        const WindowField field = selfAbove[c]
            ? (othersAbove[c] ? WindowField::KnownStrength : WindowField::Overrated)
            : (othersAbove[c] ? WindowField::Underrated : WindowField::KnownWeakness);
        window.fields[std::size_t(field)].push_back(int(c));
        window.available = true;
    }
    return window;
}

} // namespace korvel::summary
