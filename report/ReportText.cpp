/*
 * Turns the figures of a summary into the Russian text and numbers the report prints. Means and
 * gaps go back to whole sums of ratings and are rounded in integers, so a tie is found exactly and
 * not by the accident of a double. The window texts, the counted nouns and the list of hidden
 * competencies are built from the same summary types. The functions keep no state, and competency
 * indexes count from 0 while the printed numbers count from 1.
 */
#include "ReportText.h"

#include "chart/DetailText.h"
#include "chart/RadarChart.h"
#include "model/Scale.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace korvel::report {

namespace {

// The sum of the ratings behind a mean: a mean is sum / count, so the product
// lies within rounding of a whole number.
long long ratingSum(const summary::CompetencyFigures &figures)
{
    // Ratings 7, 7 and 8 have the mean 7.333…; times 3 and rounded, that is 22 again.
    return std::llround(figures.mean * figures.count);
}

// numerator / denominator (> 0) in tenths, a half to the even tenth.
long long roundedTenths(long long numerator, long long denominator)
{
    // Rounding works on the magnitude, so a gap and its opposite round alike.
    const bool negative = numerator < 0;
    const long long n = std::llabs(numerator) * 10;
    long long q = n / denominator;
    // Twice the rest against the denominator finds the half without fractions. 22/3 gives 220/3 =
    // 73 rest 1, so 73. 29/4 gives 72 rest 2, a tie, and 72 is even and stays; 31/4 gives 77 rest
    // 2, a tie again, and goes up to 78.
    const long long twiceRest = 2 * (n % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && q % 2 != 0))
        ++q;
    return negative ? -q : q;
}

// Drops the sign: −5 gives "0,5". A caller with negative values has to write the sign itself, as
// formatGap does.
QString tenthsText(long long tenths)
{
    const long long magnitude = std::llabs(tenths);
    return QString::number(magnitude / 10) + u',' + QString::number(magnitude % 10);
}

} // namespace

QString formatMean(const summary::CompetencyFigures &figures)
{
    if (figures.count <= 0)
        return QStringLiteral("—");
    return tenthsText(roundedTenths(ratingSum(figures), figures.count));
}

QString formatTeamMean(const std::optional<double> &mean)
{
    // A value that is not finite must stop here, as its conversion to an integer below would be
    // undefined.
    if (!mean || !std::isfinite(*mean))
        return QStringLiteral("—");
    // nearbyint follows the current rounding mode, by default ties to even: 7.25 becomes 72.5,
    // then 72, so "7,2".
    return tenthsText(static_cast<long long>(std::nearbyint(*mean * 10)));
}

QString formatAgreement(const summary::CompetencyFigures &figures)
{
    if (!figures.hasSpread())
        return {};
    const int h = figures.agreementHundredths();
    // The padding keeps the zero of small hundredths: 5 gives "0,05", not "0,5".
    return QString::number(h / 100) + u',' + QString::number(h % 100).rightJustified(2, u'0');
}

QString formatDeviation(const summary::CompetencyFigures &figures)
{
    if (!figures.hasSpread())
        return {};
    // QString::number writes a point whatever the locale, so the comma is put in afterwards.
    return QString::number(figures.standardDeviation(), 'f', 2).replace(u'.', u',');
}

QString agreementSentence(const summary::CompetencyFigures &figures)
{
    // A single rating is asked for first, or the spread test below would leave it without a word
    // of explanation.
    if (figures.count == 1)
        return QStringLiteral("одна оценка: согласие не определено");
    if (!figures.hasSpread())
        return {};
    return QStringLiteral("r_wg ") + formatAgreement(figures) + QStringLiteral(", ")
        + summary::agreementLevelText(figures.agreementLevel()) + QStringLiteral(" согласие; s = ")
        + formatDeviation(figures);
}

QString windowAbsenceText(const summary::PersonSummary &person)
{
    if (summary::selfOthersWindow(person).available)
        return {};
    // The reasons run from the broadest to the narrowest and the first that holds is given. The
    // last one is what remains when both sides have ratings but on no common competency.
    const QString lead = QStringLiteral("Окна самооценки и оценки окружающих нет: ");
    if (!person.group(summary::RaterGroup::Self).shown())
        return lead + QStringLiteral("нет самооценки.");
    if (person.selfOnly())
        return lead + QStringLiteral("нет ни одной показанной оценки других оценивающих.");
    return lead + QStringLiteral("ни одну компетенцию не оценили и в самооценке, и другие оценивающие.");
}

QString windowNumbersText(const std::vector<int> &competencies)
{
    if (competencies.empty())
        return QStringLiteral("—");
    QStringList numbers;
    for (const int c : competencies)
        numbers.append(QString::number(c + 1));
    return numbers.join(QStringLiteral(", "));
}

QString windowNamesText(const std::vector<int> &competencies)
{
    if (competencies.empty())
        return QStringLiteral("нет");
    QStringList names;
    for (const int c : competencies)
        names.append(model::competencyTitle(c));
    return names.join(QStringLiteral("; "));
}

namespace {

// The mean of a group's competency means over those it rated, for the eye
// only: the window itself decides on whole numbers.
QString meanOfMeansText(const summary::GroupFigures &group, int *rated)
{
    // Each rated competency weighs the same, however many ratings it has: a mean of 6 from one
    // rating and of 9 from five give 7,5.
    double total = 0;
    *rated = 0;
    for (const summary::CompetencyFigures &f : group.competencies) {
        if (f.count > 0) {
            total += f.mean;
            ++*rated;
        }
    }
    if (*rated == 0)
        return QStringLiteral("—");
    return QString::number(total / *rated, 'f', 1).replace(u'.', u',');
}

QString competenciesText(int n)
{
    // The singular form goes with 1, 21 or 101 but not with 11 or 111, so a tens digit of 1 is
    // ruled out first.
    const int lastTwo = n % 100;
    const int last = n % 10;
    if (lastTwo / 10 != 1 && last == 1)
        return QString::number(n) + QStringLiteral(" компетенции");
    return QString::number(n) + QStringLiteral(" компетенциям");
}

} // namespace

QString windowBasisText(const summary::PersonSummary &person)
{
    // Both counts are filled in by the calls below, which must therefore stand before the sentence
    // is put together.
    int selfRated = 0;
    int othersRated = 0;
    const QString self = meanOfMeansText(person.group(summary::RaterGroup::Self), &selfRated);
    const QString others = meanOfMeansText(person.group(summary::RaterGroup::AllRaters), &othersRated);
    return QStringLiteral("Самооценка компетенции сравнивается со средней самооценкой по ")
        + competenciesText(selfRated) + QStringLiteral(" (") + self
        + QStringLiteral("), средняя всех оценивающих — с их средней по ") + competenciesText(othersRated)
        + QStringLiteral(" (") + others + QStringLiteral("); равная средней считается не ниже ее.");
}

QString formatGap(const summary::CompetencyFigures &self, const summary::CompetencyFigures &others)
{
    if (self.count <= 0 || others.count <= 0)
        return QStringLiteral("—");
    // Both means are brought to a common denominator and rounded once. Self 8 from one rating
    // against 29 from four: 8·4 − 29·1 = 3 over 4, 30/4 = 7 rest 2, a tie with 7 odd, so 8 tenths
    // and "+0,8".
    const long long numerator = ratingSum(self) * others.count - ratingSum(others) * self.count;
    const long long tenths = roundedTenths(numerator, static_cast<long long>(self.count) * others.count);
    // A small gap can round to nothing: −1/30 gives 0 tenths and must read "0,0", without a sign.
    if (tenths == 0)
        return tenthsText(0);
    return (tenths > 0 ? QStringLiteral("+") : QStringLiteral("−")) + tenthsText(tenths);
}

int meanScore(const summary::CompetencyFigures &figures)
{
    if (figures.count <= 0 || !std::isfinite(figures.mean))
        return 0;
    // Exactly as the chart rounds a coordinate, from the exact sum.
    const long long sum = ratingSum(figures);
    const long long q = sum / figures.count;
    // The same tie rule as in roundedTenths, on whole positions: 30/4 gives 7 rest 2 and goes to
    // 8, while 26/4 gives 6 rest 2 and stays at 6. There is no handling of a sign, so the sum must
    // not be negative.
    const long long twiceRest = 2 * (sum % figures.count);
    long long score = q;
    if (twiceRest > figures.count || (twiceRest == figures.count && q % 2 != 0))
        ++score;
    return static_cast<int>(score);
}

QString meanStatementText(int c, const summary::CompetencyFigures &figures)
{
    // Without ratings the score passed on is 0; an empty answer for any score becomes the
    // not-rated line.
    const QString text = chart::statementTextForScore(c, meanScore(figures));
    if (text.isEmpty())
        return chart::NotRatedText.toString();
    return text;
}

QString recordCountText(int count)
{
    const int lastTwo = count % 100;
    const int last = count % 10;
    QString word = QStringLiteral("записей");
    // 11 to 14 keep the plural set above whatever their last digit: 21 запись and 22 записи, but
    // 11 and 112 записей.
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = QStringLiteral("запись");
        else if (last >= 2 && last <= 4)
            word = QStringLiteral("записи");
    }
    return QString::number(count) + u' ' + word;
}

QString hiddenCompetenciesText(const summary::PersonSummary &person, int minimumRaters)
{
    using summary::RaterGroup;
    QStringList groups;
    // Only these three groups are looked at; a hidden cell in another group would not be
    // mentioned.
    for (const RaterGroup group : { RaterGroup::Subordinates, RaterGroup::Colleagues, RaterGroup::Clients }) {
        QStringList numbers;
        const summary::GroupFigures &figures = person.group(group);
        for (std::size_t c = 0; c < figures.competencies.size(); ++c) {
            // The flag alone decides. minimumRaters is just printed in the sentence, so it must be
            // the limit the summary was made with.
            if (figures.competencies[c].hidden)
                numbers.append(QString::number(c + 1));
        }
        if (!numbers.isEmpty())
            groups.append(summary::raterGroupName(group)
                + (numbers.size() == 1 ? QStringLiteral(" — компетенция ")
                                       : QStringLiteral(" — компетенции "))
                + numbers.join(QStringLiteral(", ")));
    }
    if (groups.isEmpty())
        return {};
    return QStringLiteral("Скрыто, меньше ") + QString::number(minimumRaters) + QStringLiteral(" оценок: ")
        + groups.join(QStringLiteral("; ")) + u'.';
}

} // namespace korvel::report
