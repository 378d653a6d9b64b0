/*
 * Presents one person's summary as a table with a row per competency: the name, a column per rater
 * group, then optionally the gap and the change since an earlier round. setPerson() copies the
 * summary and drops any comparison, so setChange() has to come after it. Both reset the whole
 * model, since the set of columns can change with them. data() tells the kind of a cell from its
 * column's position and hands the change column to changeData(); numbers are worded by the
 * report's own functions.
 */
#include "ui/CompetencyFiguresModel.h"

#include "model/UnitResorce.h"
#include "report/ReportText.h"

#include <QBrush>
#include <QStringList>

namespace korvel::ui {

QString meanText(const summary::CompetencyFigures &figures)
{
    return report::formatMean(figures);
}

CompetencyFiguresModel::CompetencyFiguresModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CompetencyFiguresModel::setPerson(
    const summary::PersonSummary *person, std::vector<summary::RaterGroup> groups, int minimumRaters)
{
    beginResetModel();
    m_minimumRaters = minimumRaters;
    if (person) {
        m_person = *person;
        m_groups = std::move(groups);
        // One gap is enough for the column to appear; competencies without one show a dash in it.
        m_hasGaps = !person->gaps.empty();
    } else {
        m_person.reset();
        m_groups.clear();
        m_hasGaps = false;
    }
    m_compared = false;
    m_change.reset();
    endResetModel();
}

void CompetencyFiguresModel::setChange(bool compared, const summary::GroupChange *allRaters)
{
    beginResetModel();
    // Without a person the column stays away even if compared is true. With a person but null
    // allRaters it is there, and its cells say there is nothing to compare with.
    m_compared = compared && m_person;
    if (m_compared && allRaters)
        m_change = *allRaters;
    else
        m_change.reset();
    endResetModel();
}

QVariant CompetencyFiguresModel::changeData(int competency, int role) const
{
    const summary::CompetencyChange *change = nullptr;
    if (m_change) {
        for (const summary::CompetencyChange &c : m_change->competencies) {
            // An entry whose change is unset is passed over, so its cell gets the same dash as a
            // competency that is not listed.
            if (c.competency == competency && c.change)
                change = &c;
        }
    }
    if (!change) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("—");
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Изменение с прошлой оценки: сравнивать не с чем");
        return {};
    }
    // The report's functions take CompetencyFigures, so each round's count and mean go into a
    // temporary one. The current round is passed first, making the difference current minus
    // earlier: 6,0 before and 7,5 now reads "+1,5".
    summary::CompetencyFigures earlier;
    earlier.count = change->earlierCount;
    earlier.mean = change->earlierMean;
    summary::CompetencyFigures current;
    current.count = change->count;
    current.mean = change->mean;
    const QString difference = report::formatGap(current, earlier);
    const QString words = summary::changeMarkText(change->mark);
    switch (role) {
    case Qt::DisplayRole:
        return words.isEmpty() ? difference : QStringLiteral("%1 %2").arg(difference, words);
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return QStringLiteral("Изменение %1: было %2, стало %3%4")
            .arg(difference, meanText(earlier), meanText(current),
                words.isEmpty() ? QString() : QStringLiteral(" — ") + words);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Green and red are told apart by the words beside them as well.
        if (change->mark == summary::ChangeMark::Rose)
            return QBrush(QColor(190, 235, 200));
        if (change->mark == summary::ChangeMark::Fell)
            return QBrush(QColor(250, 200, 200));
        return {};
    case Qt::ForegroundRole:
        // The tints are fixed light colours, so the text on them is fixed too; a dark theme's
        // light text would be hard to read there.
        if (change->mark != summary::ChangeMark::None)
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

void CompetencyFiguresModel::clear()
{
    // Goes through setPerson() so that the comparison is dropped as well; the minimum is handed
    // back unchanged.
    setPerson(nullptr, {}, m_minimumRaters);
}

int CompetencyFiguresModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows. With a person the row count is fixed,
    // however few competencies were rated.
    return parent.isValid() || !m_person ? 0 : model::CompetencyCount;
}

int CompetencyFiguresModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Three groups with a gap and a comparison make 1 + 3 + 1 + 1 = 6 columns, the gap at 4 and
    // the change at 5. gapColumn() and changeColumn() work out the same layout, so a new column
    // has to be added there too.
    return 1 + static_cast<int>(m_groups.size()) + (m_hasGaps ? 1 : 0) + (m_compared ? 1 : 0);
}

QString CompetencyFiguresModel::figureText(const summary::CompetencyFigures &figures)
{
    // Tested before the count, so that a hidden group reads differently from an unrated one and
    // its mean is not formatted.
    if (figures.hidden)
        return QStringLiteral("скрыто");
    if (figures.count == 0)
        return QStringLiteral("—");
    const QString mean = QStringLiteral("%1 (%2)").arg(meanText(figures)).arg(figures.count);
    if (!figures.hasSpread())
        return mean;
    return QStringLiteral("%1 · %2 %3")
        .arg(mean, report::formatAgreement(figures), summary::agreementLevelText(figures.agreementLevel()));
}

QString CompetencyFiguresModel::distributionText(const summary::CompetencyFigures &figures)
{
    QStringList counts;
    // Positions nobody chose are listed as 0, so a number's place in the list tells its position.
    for (const quint32 n : figures.ratings)
        counts.append(QString::number(n));
    return QStringLiteral("оценок на позициях 1–13: ") + counts.join(u' ');
}

QString CompetencyFiguresModel::gapText(const summary::PersonSummary &person, int competency)
{
    const auto c = static_cast<std::size_t>(competency);
    // The self-assessment goes first: a self mean of 9,0 against 4,5 from all raters gives "+4,5".
    return report::formatGap(person.group(summary::RaterGroup::Self).competencies[c],
        person.group(summary::RaterGroup::AllRaters).competencies[c]);
}

QColor CompetencyFiguresModel::markColour(summary::GapMark mark)
{
    // Orange and blue stay apart for the common kinds of colour blindness.
    switch (mark) {
    case summary::GapMark::BlindSpot:
        return QColor(255, 204, 170);
    case summary::GapMark::HiddenStrength:
        return QColor(180, 215, 255);
    case summary::GapMark::None:
        break;
    }
    return {};
}

const summary::CompetencyFigures *CompetencyFiguresModel::distributionOf(
    const QModelIndex &index, QString *title) const
{
    // The test for empty groups guards back() below, which is undefined on an empty vector. *title
    // is left untouched when null is returned.
    if (!m_person || !index.isValid() || index.row() >= model::CompetencyCount || m_groups.empty())
        return nullptr;
    summary::RaterGroup group = m_groups.back(); // all the raters, when shown, come last
    // The name, gap and change columns fall outside this range and keep the last group.
    if (index.column() >= 1 && index.column() <= static_cast<int>(m_groups.size()))
        group = m_groups[static_cast<std::size_t>(index.column() - 1)];
    const auto c = static_cast<std::size_t>(index.row());
    *title = QStringLiteral("%1 — %2").arg(
        model::competencyNames[c].trimmed().toString(), summary::raterGroupName(group));
    // Points into the model's own copy of the person, so it must not be kept across setPerson() or
    // clear().
    return &m_person->group(group).competencies[c];
}

std::optional<summary::CompetencyGap> CompetencyFiguresModel::gapOf(int competency) const
{
    // Needs a person: m_person is not tested here, because data() has already returned without
    // one.
    for (const summary::CompetencyGap &gap : m_person->gaps) {
        if (gap.competency == competency)
            return gap;
    }
    return std::nullopt;
}

QVariant CompetencyFiguresModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_person || index.row() >= model::CompetencyCount)
        return {};
    const int competency = index.row();
    const int column = index.column();
    if (column == 0) {
        // The catalogue's names carry their number.
        const QString name = model::competencyTitle(competency);
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return name;
        return {};
    }
    // Column 0 is dealt with above, so column - 1 is a valid index into the groups here.
    if (column <= static_cast<int>(m_groups.size())) {
        const summary::RaterGroup group = m_groups[static_cast<std::size_t>(column - 1)];
        const summary::CompetencyFigures &figures
            = m_person->group(group).competencies[static_cast<std::size_t>(competency)];
        switch (role) {
        case Qt::DisplayRole:
            return figureText(figures);
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            // A hidden group gives the reason, with the minimum from setPerson(), in place of its
            // figures.
            if (figures.hidden)
                return QStringLiteral("%1: скрыто — меньше %2 оценок; они не входят ни в одну цифру")
                    .arg(summary::raterGroupName(group))
                    .arg(m_minimumRaters);
            if (figures.count == 0)
                return QStringLiteral("%1: не оценено").arg(summary::raterGroupName(group));
            {
                QString tip = QStringLiteral("%1: среднее %2, оценок %3, от %4 до %5")
                                  .arg(summary::raterGroupName(group))
                                  .arg(meanText(figures))
                                  .arg(figures.count)
                                  .arg(figures.minimum)
                                  .arg(figures.maximum);
                // The sentence can be empty, and the separator is added only along with it.
                if (const QString agreement = report::agreementSentence(figures); !agreement.isEmpty())
                    tip += QStringLiteral("; ") + agreement;
                return tip + QStringLiteral("; ") + distributionText(figures);
            }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // changeColumn() is -1 when there is no comparison, which no valid index matches; gapColumn()
    // below works the same way.
    if (column == changeColumn())
        return changeData(competency, role);
    if (column != gapColumn())
        return {};
    const std::optional<summary::CompetencyGap> gap = gapOf(competency);
    // The column exists because some other competency has a gap. Only the display role gets the
    // dash, so such a cell has no tool tip or tint.
    if (!gap)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("—")) : QVariant();
    const QString words = summary::gapMarkText(gap->mark);
    switch (role) {
    case Qt::DisplayRole:
        return words.isEmpty() ? gapText(*m_person, competency)
                               : QStringLiteral("%1 %2").arg(gapText(*m_person, competency), words);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return QStringLiteral("Разрыв %1: самооценка %2, все оценивающие %3%4")
            .arg(gapText(*m_person, competency))
            .arg(meanText(m_person->group(summary::RaterGroup::Self)
                              .competencies[static_cast<std::size_t>(competency)]))
            .arg(meanText(m_person->group(summary::RaterGroup::AllRaters)
                              .competencies[static_cast<std::size_t>(competency)]))
            .arg(words.isEmpty() ? QString() : QStringLiteral(" — ") + words);
    case Qt::BackgroundRole:
        // An unmarked gap returns no brush, which leaves the view's own colours in place.
        if (gap->mark != summary::GapMark::None)
            return QBrush(markColour(gap->mark));
        return {};
    case Qt::ForegroundRole:
        if (gap->mark != summary::GapMark::None)
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

QVariant CompetencyFiguresModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings and the remaining roles are left to Qt, whose default numbers the rows from 1.
    if (orientation != Qt::Horizontal
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Компетенция");
    if (section <= static_cast<int>(m_groups.size())) {
        const QString name = summary::raterGroupName(m_groups[static_cast<std::size_t>(section - 1)]);
        // replace() changes the string in place, so it works on a copy. Each space becomes a line
        // break, which stacks the words and lets the column stay narrow.
        if (role == Qt::DisplayRole)
            return QString(name).replace(u' ', u'\n');
        return QStringLiteral("%1: среднее, число оценок и согласие (rwg)").arg(name);
    }
    if (section == changeColumn()) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Изменение");
        return QStringLiteral("Изменение всех оценивающих с прошлой оценки");
    }
    if (section == gapColumn()) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Разрыв");
        return QStringLiteral("Разрыв: самооценка минус все оценивающие");
    }
    return {};
}

} // namespace korvel::ui
