/*
 * Draws the team's summary into a PDF already being painted: a heat map of people against
 * competencies, the team's means below it, then a bar profile of the competencies. The constructor
 * computes the team figures and the page measures; draw() then goes down the page in a fixed
 * order. The parts share the cursor m_y, the top of what is drawn next, and check the room left
 * before a row, so that a new page starts between rows. One pair of colour functions serves the
 * scale, the map and the bars, with the text colour derived from the fill.
 */
#include "TeamPage.h"

#include "Report.h"
#include "model/UnitResorce.h"
#include "report/ReportText.h"
#include "summary/Team.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace korvel::report {

namespace {

// The writer must be set to this same resolution, or millimetres and the page's own pixels would
// no longer agree.
constexpr int Resolution = 600; // as the rest of the report
const QColor HeadingColor(20, 50, 100);
const QColor RuleColor(160, 160, 160);
const QColor FooterColor(90, 90, 90);
const QColor BarColor(110, 110, 110);
const QString Title = QStringLiteral("Сводка по коллективу");

double mm(double millimetres)
{
    // An inch is 25.4 mm, so mm(25.4) is 600 pixels and a row of 7 mm about 165.
    return millimetres * Resolution / 25.4;
}

QFont font(double points)
{
    QFont f;
    // The second family takes over where the first is not installed; it is the one
    // addMissingReportFonts can register.
    f.setFamilies({ QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif") });
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct Stop
{
    // The position on the scale of 1 to 13; the stops must be in rising order.
    double at;
    QColor color;
};

} // namespace

QColor teamHeatColor(double mean)
{
    // ColorBrewer's red-yellow-green, three stops.
    static const Stop stops[]
        = { { 1, QColor(215, 48, 39) }, { 7, QColor(255, 255, 191) }, { 13, QColor(26, 152, 80) } };
    // Values off the scale take the colour of its nearer end, which also keeps t between 0 and 1.
    const double m = std::clamp(mean, 1.0, 13.0);
    const Stop &low = m <= 7 ? stops[0] : stops[1];
    const Stop &high = m <= 7 ? stops[1] : stops[2];
    // The share of the way between the two stops. A mean of 10 lies at (10 − 7) / (13 − 7) = 0.5
    // between yellow and green, which gives 141, 204, 136.
    const double t = (m - low.at) / (high.at - low.at);
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(low.color.red(), high.color.red()), mix(low.color.green(), high.color.green()),
        mix(low.color.blue(), high.color.blue()));
}

QColor teamHeatTextColor(double mean)
{
    const QColor c = teamHeatColor(mean);
    // Weighs the channels by how bright they look, green the most. The red of 1 comes to about
    // 0.33 and gets white text; the green of 13 comes to about 0.47 and keeps black.
    const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luminance < 0.45 ? Qt::white : Qt::black;
}

namespace {

// Holds references to the writer and painter and a view of the people, none of them owned, so all
// must outlive it. Meant for one draw(): the cursor and page count are not reset for a second.
class TeamPages
{
public:
    TeamPages(QPdfWriter &writer, QPainter &painter, std::span<const summary::PersonSummary> people)
        : m_writer(writer)
        , m_painter(painter)
        , m_people(people)
        , m_team(summary::teamSummary(people))
    {
        // Only the size is taken, as drawing starts at 0, 0 inside the margins.
        const QRect page = writer.pageLayout().paintRectPixels(Resolution);
        m_width = page.width();
        // The 8 mm kept free at the foot are the footer's: startPage() begins it 3 mm below
        // m_bottom and gives it 5 mm.
        m_bottom = page.height() - mm(8);
        // m_nameWidth already has its value here, since member initializers run before the
        // constructor's body.
        m_cellWidth = (m_width - m_nameWidth) / model::CompetencyCount;
    }

    // Returns the number of pages drawn. The first one is the writer's current page, so that must
    // still be blank.
    int draw()
    {
        startPage();
        text(Title, font(20), HeadingColor, mm(9));
        text(QStringLiteral("Оцениваемых: %1, записей: %2.").arg(m_team.rows.size()).arg(m_team.recordCount),
            font(11), Qt::black, mm(6));
        paragraph(
            QStringLiteral(
                "В клетке — среднее всех оценивающих по компетенции, от 1 до 13; пустая клетка — оценка не "
                "показана: нет оценок или группа скрыта, чтобы ничью оценку нельзя было узнать. Цвет "
                "клетки — по шкале ниже; в печати без цвета читается число. «Все оцениваемые» — среднее "
                "средних тех оцениваемых, у кого оценка показана."),
            font(8.5));
        drawScale();
        mapHeader();
        for (std::size_t i = 0; i < m_team.rows.size(); ++i) {
            // Tested before the row is drawn, so a row is never split between pages.
            if (m_y + RowHeight() > m_bottom)
                continueMap();
            personRow(i);
        }
        // The two closing rows stay together: with the rule they take 0.5 + 7 + 4.5 = 12 mm,
        // within the 14 asked for.
        if (m_y + 2 * RowHeight() > m_bottom)
            continueMap();
        teamRows();
        drawProfile();
        return m_pages;
    }

private:
    static double RowHeight() { return mm(7); }

    void startPage()
    {
        // The first page exists as soon as painting begins; a newPage() there would leave an empty
        // sheet in front.
        if (m_pages > 0)
            m_writer.newPage();
        ++m_pages;
        m_y = 0;
        // The footer sets its own font and pen, and save and restore keep them from reaching what
        // is drawn next.
        m_painter.save();
        m_painter.setFont(font(8));
        m_painter.setPen(FooterColor);
        const QRectF band(0, m_bottom + mm(3), m_width, mm(5));
        m_painter.drawText(band, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("KORVEL.360 · ") + Title);
        m_painter.drawText(
            band, Qt::AlignRight | Qt::AlignTop, QStringLiteral("стр. ") + QString::number(m_pages));
        m_painter.restore();
    }

    // Repeats the column numbers, without which the cells of a further page could not be told
    // apart.
    void continueMap()
    {
        startPage();
        text(Title + QStringLiteral(" (продолжение)"), font(12), HeadingColor, mm(7));
        mapHeader();
    }

    // The cursor moves by the given height, not by a measured one, so the height must suit the
    // font: 20 points are about 7 mm and get 9. The line is not wrapped.
    void text(const QString &line, const QFont &f, QColor color, double height)
    {
        m_painter.setFont(f);
        m_painter.setPen(color);
        m_painter.drawText(QRectF(0, m_y, m_width, height), Qt::AlignLeft | Qt::AlignTop, line);
        m_y += height;
    }

    void paragraph(const QString &line, const QFont &f)
    {
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        const QRectF room(0, m_y, m_width, m_bottom - m_y);
        // Measured with the same flags and room as it is drawn with, or the cursor would not match
        // the wrapped text. There is no page break in here; later callers ask for room beforehand.
        const QRectF used
            = m_painter.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        m_painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        m_y += used.height() + mm(2);
    }

    void drawScale()
    {
        const double swatch = mm(9);
        const double height = mm(5);
        m_painter.setFont(font(8));
        m_painter.setPen(Qt::black);
        m_painter.drawText(
            QRectF(0, m_y, mm(16), height), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Шкала:"));
        // Thirteen swatches of 9 mm after a label of 16 mm, so the scale ends at 133 mm. It uses
        // the colour functions of the cells, and so a change of the colours shows in both.
        for (int score = 1; score <= 13; ++score) {
            const QRectF cell(mm(16) + swatch * (score - 1), m_y, swatch, height);
            m_painter.fillRect(cell, teamHeatColor(score));
            m_painter.setPen(teamHeatTextColor(score));
            m_painter.drawText(cell, Qt::AlignCenter, QString::number(score));
        }
        m_y += height + mm(4);
    }

    void mapHeader()
    {
        const double height = mm(6);
        m_painter.setFont(font(8));
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRectF(mm(1), m_y, m_nameWidth - mm(2), height), Qt::AlignLeft | Qt::AlignBottom,
            QStringLiteral("Оцениваемый"));
        // The columns are placed by the same sum as in meanCell(); change the two together.
        for (int c = 0; c < model::CompetencyCount; ++c)
            m_painter.drawText(QRectF(m_nameWidth + m_cellWidth * c, m_y, m_cellWidth, height),
                Qt::AlignHCenter | Qt::AlignBottom, QString::number(c + 1));
        m_y += height + mm(0.5);
        rule();
    }

    // Draws at the cursor without moving it; any gap below is the caller's to add.
    void rule()
    {
        m_painter.setPen(QPen(RuleColor, mm(0.2)));
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
    }

    // Leaves the cursor alone, because the cells of the same row are still to be drawn beside it.
    // The name and the job under it end at 6.8 mm, inside the row's 7.
    void nameCell(const QString &name, const QString &job)
    {
        const QFont nameFont = font(8.5);
        const QFont jobFont = font(6.5);
        const double width = m_nameWidth - mm(2);
        m_painter.setFont(nameFont);
        m_painter.setPen(Qt::black);
        // The metrics are made for the writer: with those of the screen the text would be measured
        // in other pixels than the width it is cut to.
        m_painter.drawText(QRectF(mm(1), m_y + mm(0.5), width, mm(3.6)), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(nameFont, &m_writer).elidedText(name, Qt::ElideRight, width));
        if (job.isEmpty())
            return;
        m_painter.setFont(jobFont);
        m_painter.setPen(FooterColor);
        m_painter.drawText(QRectF(mm(1), m_y + mm(4), width, mm(2.8)), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(jobFont, &m_writer).elidedText(job, Qt::ElideRight, width));
    }

    // The mean only chooses the colours and the text comes ready made, since a person's figure and
    // the team's are rounded by different functions.
    void meanCell(int c, const std::optional<double> &mean, const QString &figure)
    {
        const QRectF cell(m_nameWidth + m_cellWidth * c, m_y, m_cellWidth, RowHeight());
        // An inset of 0.3 mm on each side leaves a white gap of 0.6 mm between neighbouring fills.
        const QRectF inner = cell.adjusted(mm(0.3), mm(0.3), -mm(0.3), -mm(0.3));
        m_painter.setFont(font(8.5));
        if (mean) {
            m_painter.fillRect(inner, teamHeatColor(*mean));
            m_painter.setPen(teamHeatTextColor(*mean));
        } else {
            m_painter.setPen(FooterColor);
        }
        m_painter.drawText(inner, Qt::AlignCenter, figure);
    }

    void personRow(std::size_t i)
    {
        const summary::TeamRow &row = m_team.rows[i];
        // Read by the same index as the row, so the team's rows must keep the order of the people
        // given.
        const summary::GroupFigures &all = m_people[i].group(summary::RaterGroup::AllRaters);
        nameCell(row.subjectName, row.subjectJob);
        for (int c = 0; c < model::CompetencyCount; ++c) {
            const std::optional<double> &mean = row.means[std::size_t(c)];
            // The row's mean decides whether a figure is shown, but the text comes from the
            // person's own figures, where formatMean can go back to the whole sum.
            meanCell(c, mean, mean ? formatMean(all.competencies[std::size_t(c)]) : QString());
        }
        m_y += RowHeight();
    }

    void teamRows()
    {
        rule();
        m_y += mm(0.5);
        nameCell(QStringLiteral("Все оцениваемые"), QStringLiteral("среднее средних"));
        for (int c = 0; c < model::CompetencyCount; ++c) {
            const std::optional<double> &mean = m_team.teamMeans[std::size_t(c)];
            meanCell(c, mean, mean ? formatTeamMean(mean) : QString());
        }
        m_y += RowHeight();
        nameCell(QStringLiteral("Число оцениваемых"), QString());
        m_painter.setFont(font(8.5));
        m_painter.setPen(FooterColor);
        // The counts are written for all competencies, also where the cell above is empty.
        for (int c = 0; c < model::CompetencyCount; ++c)
            m_painter.drawText(QRectF(m_nameWidth + m_cellWidth * c, m_y, m_cellWidth, mm(4.5)),
                Qt::AlignCenter, QString::number(m_team.peopleCounted[std::size_t(c)]));
        m_y += mm(4.5) + mm(3);
    }

    void drawProfile()
    {
        const double line = mm(5.5);
        // Starts a new page when the height does not fit. It repeats the title but not the map's
        // header, as the columns have ended.
        const auto room = [&](double height) {
            if (m_y + height > m_bottom) {
                startPage();
                text(Title + QStringLiteral(" (продолжение)"), font(12), HeadingColor, mm(7));
            }
        };
        // The heading asks for three lines more than its own height, 24.5 mm in all, so that it
        // does not stand alone at the foot of a page.
        room(mm(8) + line * 3);
        text(QStringLiteral("Профиль коллектива: от наивысшей средней к наименьшей"), font(14), HeadingColor,
            mm(8));
        const std::vector<int> order = summary::teamProfile(m_team);
        const double nameWidth = mm(95);
        const double barLeft = nameWidth + mm(2);
        // The 28 mm on the right are the gap of 2 and the 26 for the figure.
        const double barWidth = m_width - barLeft - mm(28);
        const QFont nameFont = font(9.5);
        const QFontMetricsF metrics(nameFont, &m_writer);
        for (const int c : order) {
            room(line);
            // Taken without a test, so teamProfile() must list only competencies that have a team
            // mean.
            const double mean = *m_team.teamMeans[std::size_t(c)];
            m_painter.setFont(nameFont);
            m_painter.setPen(Qt::black);
            const QString name = model::competencyNames[std::size_t(c)].trimmed().toString();
            m_painter.drawText(QRectF(0, m_y, nameWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                metrics.elidedText(name, Qt::ElideRight, nameWidth));
            // The length is measured from 0 and not from 1: a mean of 6.5 fills half the width,
            // and the lowest mean of 1 still shows a thirteenth.
            const QRectF bar(barLeft, m_y + mm(1.2), barWidth * mean / 13.0, line - mm(2.4));
            m_painter.fillRect(bar, teamHeatColor(mean));
            m_painter.setPen(QPen(BarColor, mm(0.15)));
            m_painter.drawRect(bar);
            m_painter.setPen(Qt::black);
            m_painter.drawText(QRectF(barLeft + barWidth + mm(2), m_y, mm(26), line),
                Qt::AlignLeft | Qt::AlignVCenter,
                formatTeamMean(mean) + QStringLiteral(" (n = ")
                    + QString::number(m_team.peopleCounted[std::size_t(c)]) + u')');
            m_y += line;
        }
        QStringList unrated;
        for (int c = 0; c < model::CompetencyCount; ++c) {
            if (!m_team.teamMeans[std::size_t(c)])
                unrated << model::competencyNames[std::size_t(c)].trimmed().toString();
        }
        m_y += mm(2);
        // When nobody has a shown mean, one sentence says so instead of a list of all the names.
        if (order.empty()) {
            room(line);
            paragraph(
                QStringLiteral("Ни у одного оцениваемого не показана оценка всех оценивающих."), font(10));
        } else if (!unrated.isEmpty()) {
            // Two lines are asked for, as the list of names may wrap.
            room(line * 2);
            paragraph(QStringLiteral("Ни у кого не показана: ") + unrated.join(QStringLiteral("; ")) + u'.',
                font(9.5));
        }
        room(line);
        paragraph(QStringLiteral("n — число оцениваемых, у кого оценка показана."), font(8.5));
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    std::span<const summary::PersonSummary> m_people;
    summary::TeamSummary m_team;
    double m_width = 0;
    double m_bottom = 0;
    double m_nameWidth = mm(52);
    double m_cellWidth = 0;
    // In pixels from the top of the page, growing downwards; startPage() sets it back to 0.
    double m_y = 0;
    int m_pages = 0;
};

} // namespace

// The painter must already be active on this writer. It comes back on the last page drawn, with
// the font and pen used last.
int drawTeamPages(QPdfWriter &writer, QPainter &painter, std::span<const summary::PersonSummary> people)
{
    return TeamPages(writer, painter, people).draw();
}

} // namespace korvel::report
