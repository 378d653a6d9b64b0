/*
 * Draws the summaries of assessed people as an A4 PDF, either into memory or straight into a file.
 * Every public function ends in writePdf, which sets up writer, fonts and painter and then calls
 * the drawing functions for each person in a fixed order. They share one PageFlow that holds the
 * vertical position and breaks pages: a table or chart first reserves its room, then reads
 * flow.y(), paints at absolute coordinates and advances by the height it used. Painter state
 * changed for a block is put back by save and restore. Cancelling and write failures are looked at
 * between people and at the end, not within one person.
 */
#include "Report.h"

#include "chart/RadarChart.h"
#include "model/AtomicFile.h"
#include "model/Scale.h"
#include "model/UnitResorce.h"
#include "report/PainterCanvas.h"
#include "report/PdfFile.h"
#include "report/ReportText.h"
#include "report/TeamPage.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace korvel::report {

using summary::CompetencyFigures;
using summary::PersonSummary;
using summary::RaterGroup;

namespace {

constexpr int Resolution = 600; // dots per inch of the page's coordinates
constexpr double MarginMm = 15;
// Tried in this order; the second family stands in where the first is not installed.
const QStringList BodyFamilies { QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif") };
const QColor RuleColor(160, 160, 160);
const QColor StripeColor(240, 240, 240);
const QColor FooterColor(90, 90, 90);
const QColor HeadingColor(20, 50, 100);

// At 600 dots per inch a millimetre is 600 / 25.4, about 23.6 units, so a table row of 5.2 mm is
// about 123. PageFlow's positions and sizes are in the same units, while font sizes stay in
// points.
double mm(double millimetres)
{
    return millimetres * Resolution / 25.4;
}

// The fonts of the document this thread writes, each as its writer resolves
// it. A font made anew is looked up again under Qt's one lock of all fonts,
// for which every core making a person's file would otherwise wait.
struct DocumentFonts
{
    // The member list reads current into outer before the body replaces it, so one scope may stand
    // inside another on the same thread and the destructor brings the outer one back.
    explicit DocumentFonts(const QPaintDevice &device)
        : device(device)
        , outer(current)
    {
        current = this;
    }
    // Scopes must end in the reverse order of their making, as local objects do; otherwise current
    // would point at a scope already gone.
    ~DocumentFonts() { current = outer; }
    // A copy would restore current a second time and leave it pointing at the wrong scope.
    DocumentFonts(const DocumentFonts &) = delete;
    DocumentFonts &operator=(const DocumentFonts &) = delete;

    // Held by reference only, so the device must outlive this object; writePdf declares its writer
    // first for that reason.
    const QPaintDevice &device;
    DocumentFonts *const outer;
    // Point size and resolved font, searched from the front: a report uses about a dozen sizes,
    // too few to need a map.
    std::vector<std::pair<double, QFont>> sizes;
    // One pointer for each thread, so reports written at the same time on several threads neither
    // share fonts nor need a lock here.
    static thread_local DocumentFonts *current;
};

thread_local DocumentFonts *DocumentFonts::current = nullptr;

// One regular face for all the text: every face a PDF embeds costs a fixed
// share of the time to write it, so emphasis goes by size and colour.
QFont bodyFont(double points)
{
    // Without a DocumentFonts scope on this thread the function still works, but makes a font anew
    // on each call and does not tie it to the writer.
    DocumentFonts *const fonts = DocumentFonts::current;
    if (fonts) {
        for (const auto &[size, font] : fonts->sizes) {
            if (size == points)
                return font;
        }
    }
    // Reached only for a size not yet in the list. Comparing doubles with == is enough for the
    // search above, since callers pass the same literals, such as 8 or 9.5, again and again.
    QFont font;
    font.setFamilies(BodyFamilies);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    // Hinting is for screen pixels; on paper it only costs time.
    font.setHintingPreference(QFont::PreferNoHinting);
    if (!fonts)
        return font;
    // The stored font is bound to the writer's resolution, so its size in points is measured at
    // the page's 600 dots per inch. It is returned by value, because a later emplace_back may move
    // the list and would leave a reference dangling.
    return fonts->sizes.emplace_back(points, QFont(font, &fonts->device)).second;
}

// c must lie from 0 to model::CompetencyCount - 1; it is not checked here. The reference points
// into person and is good only as long as person is.
const CompetencyFigures &figures(const PersonSummary &person, RaterGroup group, int c)
{
    return person.group(group).competencies[static_cast<std::size_t>(c)];
}

// Lays out and draws text top to bottom on A4 pages, starting a new page
// when a block does not fit.
class PageFlow
{
public:
    // Keeps references to both, so writer and painter must outlive the flow. The page layout and
    // resolution must already be set on the writer, as the usable area is read once, here.
    PageFlow(QPdfWriter &writer, QPainter &painter)
        : m_writer(writer)
        , m_painter(painter)
    {
        // The area inside the margins: 210 - 30 = 180 mm wide and 297 - 30 = 267 mm high. With 8
        // mm kept for the footer, text ends at 259 mm.
        const QRect page = writer.pageLayout().paintRectPixels(Resolution);
        m_width = page.width();
        m_bottom = page.height() - mm(8); // room for the footer
    }

    // Full text width between the margins; a block that is indented takes its indent off this
    // itself.
    double width() const { return m_width; }
    double y() const { return m_y; }
    // May be negative, since the space after a paragraph is added without a check; the next block
    // then finds no room and starts a new page.
    double room() const { return m_bottom - m_y; }
    // Moves past something painted directly with the painter. It never breaks a page, so the
    // caller must have reserved the height with ensureRoom or heading beforehand.
    void advance(double height) { m_y += height; }

    // A person's report begins on a page of its own, numbered from 1 so that
    // each can be handed out alone. The first page is the writer's own.
    void startPerson(const QString &footerName)
    {
        // Set before newPage, which draws the footer at once and would otherwise print the
        // previous person's name on the new page.
        m_footerName = footerName;
        m_personPage = 0;
        newPage();
    }

    // Pages another part of the report drew first, on the writer's own.
    void pagesDrawnBefore(int pages) { m_pages += pages; }
    // Pages begun so far, with those drawn before by another part. Asked before startPerson, it is
    // the index, from 0, of the page that person will begin on.
    int pages() const { return m_pages; }

    // After this call y() may have gone back to 0, so a caller reads its top edge afterwards. At
    // the top of a page nothing happens, which keeps an oversized block from leaving an empty page
    // behind.
    void ensureRoom(double height)
    {
        // One taller than a whole page would not fit on the next either.
        if (height > room() && m_y > 0 && height <= m_bottom)
            newPage();
    }

    // Text as laid out for the page's width (less indent); record texts go
    // in here as they are, never as markup.
    std::unique_ptr<QTextLayout> layout(const QString &text, const QFont &font, double indent = 0) const
    {
        // QTextLayout breaks lines at the line separator character and not at a newline. The pair
        // \r\n is replaced first; in the other order the \r of each pair would stay in the text.
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        plain.replace(u'\n', QChar::LineSeparator);
        // The writer is given as paint device so that widths are measured at the page's
        // resolution; with screen metrics the lines would break in the wrong places.
        auto layout = std::make_unique<QTextLayout>(plain, font, &m_writer);
        QTextOption option;
        // Breaks between words where it can, but also inside a single word wider than the line, so
        // that a long unbroken name cannot run out of the page.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double height = 0;
        // createLine gives an invalid line once the text is used up. Each line needs its width
        // before its height is read, because the width decides what falls on it.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(m_width - indent);
            // Positions are relative to the block: the indent stays in x, and y runs from 0, which
            // height() and draw() rely on.
            line.setPosition(QPointF(indent, height));
            height += line.height();
        }
        layout->endLayout();
        return layout;
    }

    // The sum of the line heights, as layout stacks the lines from 0 without gaps. It does not
    // include the space after a paragraph.
    static double height(const QTextLayout &layout) { return layout.boundingRect().height(); }

    // Line by line, so that a block taller than the room left (only a very
    // long name could make one) goes on over the next page.
    void draw(const QTextLayout &layout, QColor color = Qt::black)
    {
        for (int i = 0; i < layout.lineCount(); ++i) {
            // Room is checked again for each line, because m_y grows within the loop. For a block
            // that ensureRoom has already placed whole, the check does not normally strike.
            const QTextLine line = layout.lineAt(i);
            if (line.height() > room() && m_y > 0)
                newPage();
            m_painter.setPen(color);
            // QTextLine::draw adds the line's own position to the point given. Taking line.y() off
            // cancels its place in the block and leaves the line at m_y, with its indent kept.
            // This also holds after a page break: a line at 300 in its block, drawn with m_y at 0,
            // gets -300 + 300 = 0.
            line.draw(&m_painter, QPointF(0, m_y - line.y()));
            m_y += line.height();
        }
    }

    // A block goes whole onto one page when it fits on one.
    void paragraph(const QString &text, const QFont &font, double spaceAfter = mm(1.5), double indent = 0,
        QColor color = Qt::black)
    {
        // Measured first and drawn after, from the same layout, so that the height reserved is the
        // height used.
        const auto block = layout(text, font, indent);
        ensureRoom(height(*block));
        draw(*block, color);
        m_y += spaceAfter;
    }

    // followingRoom is the height of what must stay on the heading's page. Tables pass their whole
    // height and running text only a few lines' worth, so that a heading is not left alone at the
    // foot of a page.
    void heading(const QString &text, double followingRoom)
    {
        const auto block = layout(text, bodyFont(14));
        // Added before the room is checked: if a new page begins, m_y returns to 0 and this gap
        // vanishes with the old page.
        m_y += mm(3);
        ensureRoom(height(*block) + followingRoom);
        draw(*block, HeadingColor);
        m_y += mm(1.5);
    }

private:
    void newPage()
    {
        // The writer opens its first page by itself when painting begins; calling newPage for it
        // too would put an empty page in front.
        if (m_pages > 0)
            m_writer.newPage();
        ++m_pages;
        // Counts apart from m_pages: the footer shows the page within the person's report, m_pages
        // the page within the document.
        ++m_personPage;
        m_y = 0;
        drawFooter();
    }

    void drawFooter()
    {
        // A page may begin while a block is half drawn, so the footer must hand font and pen back
        // as it found them.
        m_painter.save();
        m_painter.setFont(bodyFont(8));
        m_painter.setPen(FooterColor);
        // Starts 3 mm below the text area and is 5 mm high, which together fill the 8 mm taken off
        // in the constructor.
        const QRectF band(0, m_bottom + mm(3), m_width, mm(5));
        const QFontMetricsF metrics(m_painter.font(), &m_writer);
        // The name gets at most 80 percent of the width and is cut with an ellipsis beyond that,
        // so it cannot run into the page number at the right of the same band.
        m_painter.drawText(band, Qt::AlignLeft | Qt::AlignTop,
            metrics.elidedText(
                QStringLiteral("KORVEL.360 · ") + m_footerName, Qt::ElideRight, m_width * 0.8));
        m_painter.drawText(
            band, Qt::AlignRight | Qt::AlignTop, QStringLiteral("стр. ") + QString::number(m_personPage));
        m_painter.restore();
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    // This and m_bottom are set once in the constructor; the page size does not change during a
    // document.
    double m_width = 0;
    double m_bottom = 0;
    // Distance from the top of the text area to where the next block begins; newPage sets it back
    // to 0.
    double m_y = 0;
    int m_pages = 0;
    int m_personPage = 0;
    QString m_footerName;
};

// Tells whether there are self-assessment records at all, which selfOnly() does not: a person with
// nothing shown may be selfOnly() and still have no self-assessment.
bool hasSelf(const PersonSummary &person)
{
    return person.group(RaterGroup::Self).recordCount > 0;
}

// None of the others' ratings of the competency is shown, and some are hidden.
bool othersHidden(const PersonSummary &person, int c)
{
    // As soon as one rating counts towards all raters there is a figure to show, even if one of
    // the groups is hidden.
    if (figures(person, RaterGroup::AllRaters, c).count > 0)
        return false;
    // Only these three are asked: they are the groups that can be withheld for having too few
    // records.
    for (const RaterGroup group : { RaterGroup::Subordinates, RaterGroup::Colleagues, RaterGroup::Clients }) {
        if (figures(person, group, c).hidden)
            return true;
    }
    return false;
}

// Goes through the groups in the order of the RaterGroup values and names only the shown ones. A
// hidden group's exact count is not given here; leftOutLine covers it.
QString countsLine(const PersonSummary &person)
{
    QStringList parts;
    for (int g = 0; g < summary::RaterGroupCount; ++g) {
        const auto group = static_cast<RaterGroup>(g);
        if (person.group(group).shown())
            parts.append(summary::raterGroupName(group) + QStringLiteral(": ")
                + QString::number(person.group(group).recordCount));
    }
    if (parts.isEmpty())
        return QStringLiteral("Записей: нет");
    return QStringLiteral("Записей по группам. ") + parts.join(QStringLiteral("; ")) + u'.';
}

QString leftOutLine(const PersonSummary &person, const summary::SummaryOptions &options)
{
    // Written even when nothing was left out, so the reader sees that this was looked at.
    if (person.hiddenRecordCount <= 0)
        return QStringLiteral("Без учета оставлено записей: 0.");
    QStringList hidden;
    for (const RaterGroup group : { RaterGroup::Subordinates, RaterGroup::Colleagues, RaterGroup::Clients }) {
        if (person.group(group).hidden)
            hidden.append(summary::raterGroupName(group));
    }
    QString line = QStringLiteral("Без учета оставлено: ") + recordCountText(person.hiddenRecordCount)
        + QStringLiteral(". Группа подчиненных, коллег или клиентов, в которой записей меньше ")
        + QString::number(options.minimumRaters)
        + QStringLiteral(
            ", не показывается и не входит ни в одну цифру отчета, чтобы ничью оценку нельзя было узнать");
    // The groups are named in brackets only if a whole group is hidden; otherwise the sentence
    // ends after the reason.
    if (!hidden.isEmpty())
        line += QStringLiteral(" (") + hidden.join(QStringLiteral(", ")) + u')';
    return line + u'.';
}

// Writes the name, job, record counts and what was left out, then at most one coloured line that
// says why the report holds less than usual.
void drawPersonHeader(PageFlow &flow, const PersonSummary &person, const summary::SummaryOptions &options)
{
    flow.paragraph(person.subjectName, bodyFont(20), mm(1), 0, HeadingColor);
    flow.paragraph(person.subjectJob, bodyFont(13), mm(3));
    flow.paragraph(countsLine(person), bodyFont(10), mm(1));
    flow.paragraph(leftOutLine(person, options), bodyFont(10), mm(1));
    if (person.noFormRecordCount > 0)
        flow.paragraph(QStringLiteral("Без формы оценки: ") + recordCountText(person.noFormRecordCount)
                + QStringLiteral("; такие записи не входят ни в одну группу."),
            bodyFont(10), mm(1));
    const QString hidden = hiddenCompetenciesText(person, options.minimumRaters);
    if (!hidden.isEmpty())
        flow.paragraph(hidden
                + QStringLiteral(" Такая оценка не показывается и не входит ни в одну цифру отчета, чтобы "
                                 "ничью оценку нельзя было узнать."),
            bodyFont(10), mm(1));
    // The branches go from the emptiest report to the fuller ones, and the first that fits wins.
    // No charted group comes first, as then nothing further is drawn but the chart and the
    // changes. The others split selfOnly() by whether a self-assessment exists and whether the
    // group of all raters is shown. With raters' figures to show, none applies.
    if (chartedGroups(person).empty())
        flow.paragraph(
            QStringLiteral("Ни одна группа не показана: записей слишком мало, чтобы сохранить анонимность."),
            bodyFont(10), mm(1), 0, HeadingColor);
    else if (person.selfOnly() && hasSelf(person) && !person.group(RaterGroup::AllRaters).shown())
        flow.paragraph(
            QStringLiteral("Ни одна группа оценивающих не показана: отчет содержит только самооценку."),
            bodyFont(10), mm(1), 0, HeadingColor);
    else if (person.selfOnly() && hasSelf(person))
        flow.paragraph(
            QStringLiteral(
                "Ни одна оценка других оценивающих не показана: отчет содержит только самооценку."),
            bodyFont(10), mm(1), 0, HeadingColor);
    else if (person.selfOnly())
        flow.paragraph(QStringLiteral("Ни одна оценка не показана, самооценки нет: отчет содержит только "
                                      "число записей по группам."),
            bodyFont(10), mm(1), 0, HeadingColor);
}

// Below the name of spoke 8 the chart holds nothing; the page leaves it out.
constexpr int ChartShownHeight = 592;

void drawChart(PageFlow &flow, QPainter &painter, const PersonSummary &person, const PersonSummary *earlier)
{
    // Chart pixels become page units by one factor for both directions, so the chart fills the
    // text width undistorted.
    const double scale = flow.width() / chart::ChartWidth;
    const double height = ChartShownHeight * scale;
    flow.ensureRoom(height);
    // Without save and restore the shift, the scale and the clip below would act on everything
    // drawn afterwards.
    painter.save();
    // Moved first and scaled second, so the shift is in page units; the other way round y would be
    // multiplied by scale as well. flow.y() is read only now, after ensureRoom may have begun a
    // new page.
    painter.translate(0, flow.y());
    painter.scale(scale, scale);
    // The chart is drawn at its full height, but only ChartShownHeight of it is reserved on the
    // page; the clip keeps the rest off the text below.
    painter.setClipRect(QRect(0, 0, chart::ChartWidth, ChartShownHeight));
    PainterCanvas canvas(painter);
    drawOverlayChart(canvas, chart::ChartWidth, chart::ChartHeight, person, earlier);
    painter.restore();
    flow.advance(height + mm(2));
}

// A short line in the group's style, as in the chart's legend; a chart pixel
// is as wide as on the page's chart.
void drawSample(QPainter &painter, QPointF from, double length, double chartPixel, RaterGroup group)
{
    const SeriesStyle style = seriesStyle(group);
    // A flat cap ends the line exactly at its length. The pen's default square cap would add half
    // the pen's width at both ends and push the sample towards its neighbour.
    painter.setPen(QPen(style.color, style.width * chartPixel, style.penStyle, Qt::FlatCap));
    painter.drawLine(from, from + QPointF(length, 0));
}

// A row of a competency table begins with its stripe and the competency's name.
void drawCompetencyRowStart(
    QPainter &painter, int c, const QRectF &row, double nameWidth, double pad, const QFontMetricsF &metrics)
{
    // Rows with an odd index, counted from 0, get the stripe. The fill comes before the text,
    // which it would otherwise cover.
    if (c % 2 == 1)
        painter.fillRect(row, StripeColor);
    painter.setPen(Qt::black);
    const QString name = model::competencyNames[static_cast<std::size_t>(c)].toString();
    // The painter's font is taken as it stands and must be the one metrics was made from;
    // otherwise a name is cut too early or runs out of its column.
    painter.drawText(QRectF(pad, row.top(), nameWidth - 2 * pad, row.height()),
        Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(name, Qt::ElideRight, nameWidth - 2 * pad));
}

// Draws one row for each competency and, for each charted group, three narrow columns: mean, count
// and agreement. The widths are worked out before the heading, and positions on the page only
// after it.
void drawTable(PageFlow &flow, QPainter &painter, const QPdfWriter &writer, const PersonSummary &person,
    const summary::SummaryOptions &options)
{
    const std::vector<RaterGroup> groups = chartedGroups(person);
    if (groups.empty())
        return;
    const double rowHeight = mm(5.2);
    const double headHeight = mm(14);
    const double pad = mm(1);
    // The same factor as drawChart uses, which gives the samples in the table head the line widths
    // of the chart above.
    const double chartPixel = flow.width() / chart::ChartWidth;

    const QFont headFont = bodyFont(8);
    const QFont subFont = bodyFont(8);
    // Five groups and more share the width in a smaller face, so that mean,
    // count and agreement stay apart and the names whole.
    const bool manyGroups = groups.size() >= 5;
    // The metrics, the widest name and the rows all use this one font, so the column is as wide as
    // its text needs.
    const QFont cellFont = bodyFont(manyGroups ? 8.5 : 9.5);
    const QFontMetricsF cellMetrics(cellFont, &writer);

    double widestName = 0;
    for (const QStringView name : model::competencyNames)
        widestName = std::max(widestName, cellMetrics.horizontalAdvance(name.toString()));
    // The last limit leaves at least 20 mm for each group. With 6 groups on 180 mm the names get
    // at most 60 mm and each group 20; with 2 groups the limit is 140 mm, and the 80 mm or the
    // longest name decides.
    const double nameWidth = std::min(
        { mm(80), widestName + 3 * pad, flow.width() - mm(20) * static_cast<double>(groups.size()) });
    // Held to 24 mm, so with few groups the table stays narrower than the page and the numbers
    // remain close to their names.
    const double groupWidth
        = std::min(mm(24), (flow.width() - nameWidth) / static_cast<double>(groups.size()));
    // Mean, count and agreement side by side.
    const double meanWidth = groupWidth * (manyGroups ? 0.38 : 0.42);
    // Both pairs of shares add up to 0.6, so the agreement column begins at 60 percent of the
    // group's width in either case; with many groups the count only gains what the mean gives up.
    const double countWidth = groupWidth * (manyGroups ? 0.22 : 0.18);
    const double agreementLeft = meanWidth + countWidth;

    // The footnote goes with the table.
    flow.heading(
        QStringLiteral("Средние по группам"), headHeight + rowHeight * model::CompetencyCount + mm(6));
    // Read after heading, which may have started a new page. All positions of the table are
    // counted from here.
    const double top = flow.y();
    const double tableWidth = nameWidth + groupWidth * static_cast<double>(groups.size());

    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(subFont);
    painter.drawText(QRectF(0, top, nameWidth - pad, headHeight - pad), Qt::AlignLeft | Qt::AlignBottom,
        QStringLiteral("Компетенция"));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double left = nameWidth + groupWidth * static_cast<double>(g);
        // drawSample leaves the group's pen on the painter, which is why black is set again before
        // the name.
        drawSample(painter, QPointF(left + pad, top + mm(1)), groupWidth - 2 * pad, chartPixel, groups[g]);
        painter.setPen(Qt::black);
        painter.setFont(headFont);
        // The name may wrap within the 7 mm between the line sample and the column titles at the
        // bottom of the head.
        painter.drawText(QRectF(left + pad / 2, top + mm(2.5), groupWidth - pad, mm(7)),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, summary::raterGroupName(groups[g]));
        painter.setFont(subFont);
        painter.drawText(QRectF(left, top, meanWidth, headHeight - pad), Qt::AlignRight | Qt::AlignBottom,
            QStringLiteral("ср."));
        painter.drawText(QRectF(left + meanWidth, top, countWidth, headHeight - pad),
            Qt::AlignRight | Qt::AlignBottom, QStringLiteral("n"));
        painter.drawText(
            QRectF(left + agreementLeft, top, groupWidth - agreementLeft - pad, headHeight - pad),
            Qt::AlignRight | Qt::AlignBottom, QStringLiteral("rwg"));
    }
    painter.setPen(QPen(RuleColor, mm(0.2)));
    painter.drawLine(QPointF(0, top + headHeight), QPointF(tableWidth, top + headHeight));

    painter.setFont(cellFont);
    for (int c = 0; c < model::CompetencyCount; ++c) {
        const double y = top + headHeight + rowHeight * c;
        drawCompetencyRowStart(painter, c, QRectF(0, y, tableWidth, rowHeight), nameWidth, pad, cellMetrics);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const double left = nameWidth + groupWidth * static_cast<double>(g);
            const CompetencyFigures &f = figures(person, groups[g], c);
            // One word across all three columns in place of the figures; the count is withheld
            // too, since it alone would tell something of the ratings.
            if (f.hidden) {
                painter.setPen(FooterColor);
                painter.drawText(QRectF(left, y, groupWidth - pad, rowHeight),
                    Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("скрыто"));
                continue;
            }
            painter.setPen(Qt::black);
            painter.drawText(
                QRectF(left, y, meanWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, formatMean(f));
            painter.setPen(FooterColor);
            painter.drawText(QRectF(left + meanWidth, y, countWidth, rowHeight),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(f.count));
            // In the row's font, so that the row keeps one baseline.
            painter.setPen(Qt::black);
            // A dash stands where the group has no spread to judge agreement by, while mean and
            // count are still given.
            painter.drawText(QRectF(left + agreementLeft, y, groupWidth - agreementLeft - pad, rowHeight),
                Qt::AlignRight | Qt::AlignVCenter, f.hasSpread() ? formatAgreement(f) : QStringLiteral("—"));
        }
    }
    const double bottom = top + headHeight + rowHeight * model::CompetencyCount;
    painter.setPen(QPen(RuleColor, mm(0.2)));
    painter.drawLine(QPointF(0, bottom), QPointF(tableWidth, bottom));
    painter.restore();
    // The painter does not move the flow, so the whole table is stepped over at once before the
    // footnote is laid out.
    flow.advance(bottom - top + mm(1));
    QString note
        = QStringLiteral("Ср. — среднее оценок от 1 до 13 с одним знаком после запятой; n — число оценок; "
                         "rwg — согласие группы: от 0,71 — высокое, от 0,51 — умеренное, ниже — низкое. "
                         "Неоцененная компетенция не входит ни в среднее, ни в n.");
    // The sentence on hidden ratings appears only if one of the groups in this table has such a
    // cell.
    if (std::any_of(groups.begin(), groups.end(),
            [&](RaterGroup g) { return person.group(g).hasHiddenCompetency(); }))
        note += QStringLiteral(" Скрыто — меньше ") + QString::number(options.minimumRaters)
            + QStringLiteral(" оценок в группе: они не показываются и не входят ни в одну цифру отчета.");
    flow.paragraph(note, bodyFont(8), mm(1));
}

// Each competency's ratings by all the raters as a row of the 13 positions:
// the count in each, on a grey as dark as the count is large, so that it
// reads in grey print too.
void drawDistribution(PageFlow &flow, QPainter &painter, const QPdfWriter &writer,
    const PersonSummary &person, const summary::SummaryOptions &options)
{
    // With the self-assessment alone there are no other raters' ratings to spread over the scale.
    if (person.selfOnly())
        return;
    const double rowHeight = mm(4.8);
    const double headHeight = mm(5);
    const double pad = mm(1);
    const QFont cellFont = bodyFont(8.5);
    const QFont countFont = bodyFont(7.5);
    const QFontMetricsF cellMetrics(cellFont, &writer);
    const double levelWidth = mm(16);
    const double deviationWidth = mm(10);
    const double cellWidth = mm(6.2);
    // The name takes what the fixed columns leave: 180 - 16 - 10 - 13 * 6.2 = 73.4 mm.
    const double nameWidth
        = flow.width() - levelWidth - deviationWidth - cellWidth * model::ScalePositionCount;

    // Starts at 1 and not at 0, because the shade below divides by it and a person may have no
    // shown ratings at all.
    quint32 most = 1;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        for (const quint32 n : figures(person, RaterGroup::AllRaters, c).ratings)
            most = std::max(most, n);
    }

    // The title row, all rows and 6 mm for the first part of the note must fit below the heading,
    // as the loops below do not break pages.
    flow.heading(QStringLiteral("Распределение оценок всех оценивающих"),
        headHeight + rowHeight * model::CompetencyCount + mm(6));
    const double top = flow.y();
    painter.save();
    painter.setFont(bodyFont(8));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, top, nameWidth - pad, headHeight), Qt::AlignLeft | Qt::AlignBottom,
        QStringLiteral("Компетенция / позиция шкалы"));
    // Positions are stored from 0 and printed from 1.
    for (int p = 0; p < model::ScalePositionCount; ++p)
        painter.drawText(QRectF(nameWidth + cellWidth * p, top, cellWidth, headHeight),
            Qt::AlignHCenter | Qt::AlignBottom, QString::number(p + 1));
    const double deviationLeft = nameWidth + cellWidth * model::ScalePositionCount;
    painter.drawText(QRectF(deviationLeft, top, deviationWidth - pad, headHeight),
        Qt::AlignRight | Qt::AlignBottom, QStringLiteral("s"));
    painter.drawText(QRectF(deviationLeft + deviationWidth, top, levelWidth - pad, headHeight),
        Qt::AlignRight | Qt::AlignBottom, QStringLiteral("согласие"));

    for (int c = 0; c < model::CompetencyCount; ++c) {
        const double y = top + headHeight + rowHeight * c;
        const CompetencyFigures &f = figures(person, RaterGroup::AllRaters, c);
        painter.setFont(cellFont);
        painter.setPen(Qt::black);
        const QString name = model::competencyNames[static_cast<std::size_t>(c)].toString();
        painter.drawText(QRectF(pad, y, nameWidth - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
            cellMetrics.elidedText(name, Qt::ElideRight, nameWidth - 2 * pad));
        // No shown ratings can mean two things, and the reader is told which: some were withheld,
        // or nobody rated this competency.
        if (f.count == 0) {
            painter.setPen(FooterColor);
            painter.drawText(QRectF(nameWidth, y, cellWidth * model::ScalePositionCount, rowHeight),
                Qt::AlignHCenter | Qt::AlignVCenter,
                othersHidden(person, c) ? QStringLiteral("скрыто") : QStringLiteral("нет оценок"));
            continue;
        }
        painter.setFont(countFont);
        for (int p = 0; p < model::ScalePositionCount; ++p) {
            const quint32 n = f.ratings[static_cast<std::size_t>(p)];
            // Taking 0.3 mm off above and below leaves a white gap between rows; cells side by
            // side share their edges.
            const QRectF cell(nameWidth + cellWidth * p, y + mm(0.3), cellWidth, rowHeight - mm(0.6));
            // White for none, down to a dark grey for the largest count of the page.
            const int grey = n == 0 ? 255 : 225 - static_cast<int>(std::lround(145.0 * n / most));
            if (n > 0)
                painter.fillRect(cell, QColor(grey, grey, grey));
            painter.setPen(QPen(RuleColor, mm(0.1)));
            painter.drawRect(cell);
            // Digits turn white on greys below 140. In the same example two ratings on 152 stay
            // black, and three on 116 are white.
            painter.setPen(n == 0 ? RuleColor : (grey < 140 ? Qt::white : Qt::black));
            painter.drawText(cell, Qt::AlignCenter, n == 0 ? QStringLiteral("·") : QString::number(n));
        }
        painter.setFont(cellFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(deviationLeft, y, deviationWidth - pad, rowHeight),
            Qt::AlignRight | Qt::AlignVCenter, formatDeviation(f));
        painter.drawText(QRectF(deviationLeft + deviationWidth, y, levelWidth - pad, rowHeight),
            Qt::AlignRight | Qt::AlignVCenter,
            f.hasSpread() ? summary::agreementLevelText(f.agreementLevel()) : QStringLiteral("—"));
    }
    painter.restore();
    flow.advance(headHeight + rowHeight * model::CompetencyCount + mm(1));
    // The 14 is the variance of an even choice among 13 positions, (13 * 13 - 1) / 12. By this
    // formula a deviation of 2 gives 1 - 4 / 14, about 0.71.
    QString note = QStringLiteral(
        "В клетке — число оценок на этой позиции шкалы (· — ни одной); чем больше оценок, тем темнее "
        "клетка. s — стандартное отклонение; rwg = 1 − s² / 14, где 14 — разброс равномерно случайных "
        "ответов "
        "по 13 позициям; согласие — при двух оценках и больше.");
    // Looks through all the person's groups but counts only shown ones: a group hidden as a whole
    // is already explained in the header.
    if (std::any_of(person.groups.begin(), person.groups.end(),
            [](const summary::GroupFigures &g) { return g.shown() && g.hasHiddenCompetency(); }))
        note += QStringLiteral(" Скрытые оценки (меньше ") + QString::number(options.minimumRaters)
            + QStringLiteral(" в группе) сюда не входят.");
    flow.paragraph(note, bodyFont(8), mm(1));
}

// Self against others as a 2 × 2 picture with the competency numbers in
// their fields, then the four fields in words.
void drawWindow(PageFlow &flow, QPainter &painter, const PersonSummary &person)
{
    using summary::WindowField;
    // Two fields share what the labels leave: (180 - 38) / 2 = 71 mm each.
    const double labelWidth = mm(38);
    const double fieldWidth = (flow.width() - labelWidth) / 2;
    const double headHeight = mm(9);
    const double fieldHeight = mm(17);
    flow.heading(
        QStringLiteral("Окно самооценки и оценки окружающих"), headHeight + 2 * fieldHeight + mm(10));
    // An empty text means the window can be drawn; any other is the reason it cannot, and it takes
    // the picture's place under the heading.
    const QString absence = windowAbsenceText(person);
    if (!absence.isEmpty()) {
        flow.paragraph(absence, bodyFont(10));
        return;
    }
    const summary::SelfOthersWindow window = summary::selfOthersWindow(person);
    const double top = flow.y();
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(bodyFont(8));
    painter.drawText(QRectF(labelWidth, top, fieldWidth, headHeight), Qt::AlignCenter | Qt::TextWordWrap,
        QStringLiteral("Самооценка ниже своей средней"));
    painter.drawText(QRectF(labelWidth + fieldWidth, top, fieldWidth, headHeight),
        Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Самооценка на уровне своей средней или выше"));
    painter.drawText(QRectF(0, top + headHeight, labelWidth - mm(2), fieldHeight),
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
        QStringLiteral("Все оценивающие: на уровне своей средней или выше"));
    painter.drawText(QRectF(0, top + headHeight + fieldHeight, labelWidth - mm(2), fieldHeight),
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
        QStringLiteral("Все оценивающие: ниже своей средней"));
    // Upper right the strengths both see, lower left what both see to develop.
    const struct
    {
        // Column 1 means the self-rating is at or above the person's own average, and row 0 that
        // the others' rating is at or above theirs. Field, column and row must agree with the
        // labels drawn above.
        WindowField field;
        int column;
        int row;
    } places[] = { { WindowField::Underrated, 0, 0 }, { WindowField::KnownStrength, 1, 0 },
        { WindowField::KnownWeakness, 0, 1 }, { WindowField::Overrated, 1, 1 } };
    for (const auto &place : places) {
        const QRectF box(labelWidth + fieldWidth * place.column, top + headHeight + fieldHeight * place.row,
            fieldWidth, fieldHeight);
        // Shades the upper left and lower right boxes, the two where the person and the others
        // disagree.
        if ((place.column + place.row) % 2 == 0)
            painter.fillRect(box, StripeColor);
        painter.setPen(QPen(RuleColor, mm(0.25)));
        painter.drawRect(box);
        painter.setPen(HeadingColor);
        painter.setFont(bodyFont(8.5));
        painter.drawText(box.adjusted(mm(1.5), mm(1), -mm(1.5), 0), Qt::AlignLeft | Qt::AlignTop,
            summary::windowFieldName(place.field));
        painter.setPen(Qt::black);
        painter.setFont(bodyFont(12));
        // Begins 5 mm down, below the field's name, so that numbers wrapping over several lines
        // stay clear of it.
        painter.drawText(box.adjusted(mm(1.5), mm(5), -mm(1.5), -mm(1)), Qt::AlignCenter | Qt::TextWordWrap,
            windowNumbersText(window.field(place.field)));
    }
    painter.restore();
    flow.advance(headHeight + 2 * fieldHeight + mm(2));
    flow.paragraph(windowBasisText(person), bodyFont(8), mm(1.5));
    // The words begin with the strengths and end with the shared weaknesses, unlike the picture's
    // order, which follows its rows.
    for (const WindowField field : { WindowField::KnownStrength, WindowField::Overrated,
             WindowField::Underrated, WindowField::KnownWeakness })
        flow.paragraph(summary::windowFieldName(field) + QStringLiteral(": ")
                + windowNamesText(window.field(field)) + u'.',
            bodyFont(10), mm(1), mm(4));
}

void drawGaps(PageFlow &flow, const PersonSummary &person, const summary::SummaryOptions &options)
{
    flow.heading(QStringLiteral("Расхождения самооценки и оценки окружающих"), mm(12));
    flow.paragraph(QStringLiteral("Разница = самооценка − среднее всех оценивающих; отмечена разница от ")
            + QString::number(options.gapThreshold)
            + QStringLiteral(" позиций шкалы в ту или другую сторону."),
        bodyFont(10), mm(1.5));
    // The explanation of the threshold is printed first, also when there turns out to be nothing
    // to compare.
    if (person.gaps.empty()) {
        flow.paragraph(
            QStringLiteral("Сравнивать не с чем: нет самооценки или оценок окружающих."), bodyFont(10));
        return;
    }
    bool any = false;
    for (const summary::CompetencyGap &gap : person.gaps) {
        // The list also holds competencies whose gap is below the threshold; those are passed
        // over, and any remembers whether a line was written at all.
        if (gap.mark == summary::GapMark::None)
            continue;
        any = true;
        const CompetencyFigures &self = figures(person, RaterGroup::Self, gap.competency);
        const CompetencyFigures &others = figures(person, RaterGroup::AllRaters, gap.competency);
        // Self goes first into formatGap, in the order of the printed definition, so a positive
        // gap means the person rates himself higher than the others do.
        flow.paragraph(summary::gapMarkText(gap.mark) + QStringLiteral(": ")
                + model::competencyTitle(gap.competency) + QStringLiteral(" — самооценка ") + formatMean(self)
                + QStringLiteral(", все оценивающие ") + formatMean(others) + QStringLiteral(", разница ")
                + formatGap(self, others) + u'.',
            bodyFont(10), mm(1), mm(4));
    }
    if (!any)
        flow.paragraph(QStringLiteral("Отмеченных расхождений нет."), bodyFont(10));
}

void drawRanking(PageFlow &flow, const PersonSummary &person)
{
    if (person.selfOnly())
        return;
    // The list is printed in the order it comes in and at the length it has. The "three" stands
    // only in the titles; with fewer rated competencies fewer lines appear.
    const auto list = [&](const QString &title, const std::vector<int> &competencies) {
        flow.heading(title, mm(16));
        for (const int c : competencies) {
            flow.paragraph(model::competencyTitle(c) + QStringLiteral(" — ")
                    + formatMean(figures(person, RaterGroup::AllRaters, c)),
                bodyFont(10), mm(1), mm(4));
        }
        if (competencies.empty())
            flow.paragraph(QStringLiteral("Нет оценок."), bodyFont(10));
    };
    list(QStringLiteral("Три наивысшие средние всех оценивающих"), person.top);
    list(QStringLiteral("Три наименьшие средние всех оценивающих"), person.bottom);
}

void drawStatements(PageFlow &flow, const PersonSummary &person, const summary::SummaryOptions &options)
{
    // Without any shown group of raters the self-assessment is all there is.
    const RaterGroup group = person.selfOnly() ? RaterGroup::Self : RaterGroup::AllRaters;
    flow.heading(person.selfOnly() ? QStringLiteral("Что стоит за самооценкой")
                                   : QStringLiteral("Что стоит за средней оценкой всех оценивающих"),
        mm(20));
    flow.paragraph(
        QStringLiteral("Для каждой компетенции — утверждения шкалы для средней, округленной до целой позиции "
                       "(половина — к четной позиции)."),
        bodyFont(9), mm(2));
    for (int c = 0; c < model::CompetencyCount; ++c) {
        const CompetencyFigures &f = figures(person, group, c);
        QString title = model::competencyTitle(c);
        // The position is named only when there is a mean to round. By the rule printed above, a
        // mean of 6.5 stands for position 6 and one of 7.5 for position 8.
        if (f.count > 0)
            title += QStringLiteral(" — среднее ") + formatMean(f) + QStringLiteral(", позиция ")
                + QString::number(meanScore(f));
        const auto name = flow.layout(title, bodyFont(10));
        // Hidden ratings are asked about only for all raters; a report on the self-assessment goes
        // straight to its statements.
        const QString statements = group == RaterGroup::AllRaters && othersHidden(person, c)
            ? QStringLiteral("Оценки скрыты: меньше ") + QString::number(options.minimumRaters)
                + QStringLiteral(" оценок в группе.")
            : meanStatementText(c, f);
        const auto text = flow.layout(statements, bodyFont(9.5), mm(5));
        // Title and statements are laid out as two blocks but reserved as one, so a title is not
        // parted from its text by a page break.
        flow.ensureRoom(PageFlow::height(*name) + PageFlow::height(*text));
        flow.draw(*name, HeadingColor);
        flow.draw(*text);
        flow.advance(mm(1.5));
    }
}

// Since the last assessment: a table of the changes of each group shown in
// both rounds, the marked ones in colour and named below it.
const QColor RoseColor(0, 120, 60);
// Colour is not the only sign: the marked changes are also listed in words below the table.
const QColor FellColor(180, 30, 30);

QColor changeColor(summary::ChangeMark mark)
{
    return mark == summary::ChangeMark::Rose ? RoseColor
        : mark == summary::ChangeMark::Fell  ? FellColor
                                             : Qt::black;
}

// current - earlier as the report writes a gap: from the exact sums, one decimal.
QString changeText(const summary::CompetencyChange &c)
{
    // formatGap takes two sets of figures, so the change is packed into them. Only count and mean
    // are filled in. The current round goes first, which makes a rise positive.
    CompetencyFigures earlier;
    earlier.count = c.earlierCount;
    earlier.mean = c.earlierMean;
    CompetencyFigures current;
    current.count = c.count;
    current.mean = c.mean;
    return formatGap(current, earlier);
}

CompetencyFigures earlierFigures(const summary::CompetencyChange &c)
{
    CompetencyFigures f;
    f.count = c.earlierCount;
    f.mean = c.earlierMean;
    return f;
}

CompetencyFigures currentFigures(const summary::CompetencyChange &c)
{
    CompetencyFigures f;
    f.count = c.count;
    f.mean = c.mean;
    return f;
}

// Returns null when the group has no comparison for this competency, which the table shows as a
// dash. The pointer points into group, which must outlive it.
const summary::CompetencyChange *changeOf(const summary::GroupChange &group, int c)
{
    for (const summary::CompetencyChange &change : group.competencies) {
        if (change.competency == c)
            return &change;
    }
    return nullptr;
}

void drawChanges(PageFlow &flow, QPainter &painter, const QPdfWriter &writer,
    const summary::PersonChange *change, const summary::RoundComparison &changes)
{
    flow.heading(QStringLiteral("Изменения с прошлой оценки"), mm(12));
    // A null change means the person was not found in the earlier round.
    if (!change) {
        flow.paragraph(
            QStringLiteral("Оцениваемого нет в прошлой оценке: сравнивать не с чем."), bodyFont(10));
        return;
    }
    flow.paragraph(QStringLiteral("Изменение = среднее этой оценки − среднее прошлой; отмечено изменение от ")
            + QString::number(changes.changeThreshold)
            + QStringLiteral(
                " позиций шкалы. Сравниваются только группы и компетенции, показанные в обеих оценках."),
        bodyFont(10), mm(1.5));
    // The person was there before, but without a group shown in both rounds there are no columns,
    // and the width below would divide by zero.
    if (change->groups.empty()) {
        flow.paragraph(QStringLiteral("Ни одна группа не показана в обеих оценках."), bodyFont(10));
        return;
    }
    const std::vector<summary::GroupChange> &groups = change->groups;
    const double rowHeight = mm(5.2);
    const double headHeight = mm(14);
    const double pad = mm(1);
    const QFont headFont = bodyFont(8);
    const QFont cellFont = bodyFont(9.5);
    const QFontMetricsF cellMetrics(cellFont, &writer);
    double widestName = 0;
    for (const QStringView name : model::competencyNames)
        widestName = std::max(widestName, cellMetrics.horizontalAdvance(name.toString()));
    const double nameWidth = std::min(mm(80), widestName + 3 * pad);
    // Each cell holds a single number, so a group may get less than the 20 mm that drawTable
    // keeps: 6 groups beside an 80 mm name column get about 16.7 mm each.
    const double groupWidth
        = std::min(mm(24), (flow.width() - nameWidth) / static_cast<double>(groups.size()));
    const double tableWidth = nameWidth + groupWidth * static_cast<double>(groups.size());

    // The heading reserved only 12 mm, since text stands between it and the table; the table's own
    // height is reserved here, and it moves to the next page whole if need be.
    flow.ensureRoom(headHeight + rowHeight * model::CompetencyCount + mm(6));
    const double top = flow.y();
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(headFont);
    painter.drawText(QRectF(0, top, nameWidth - pad, headHeight - pad), Qt::AlignLeft | Qt::AlignBottom,
        QStringLiteral("Компетенция"));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double left = nameWidth + groupWidth * static_cast<double>(g);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left + pad / 2, top, groupWidth - pad, mm(8)),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, summary::raterGroupName(groups[g].group));
        // Three states: no value prints nothing, true says the raters are others than before, and
        // false that they are the same.
        if (groups[g].assessorsChanged) {
            painter.setPen(FooterColor);
            painter.drawText(QRectF(left + pad / 2, top + mm(8), groupWidth - pad, headHeight - mm(8) - pad),
                Qt::AlignHCenter | Qt::AlignBottom,
                *groups[g].assessorsChanged ? QStringLiteral("другие оцен.") : QStringLiteral("те же оцен."));
        }
    }
    painter.setPen(QPen(RuleColor, mm(0.2)));
    painter.drawLine(QPointF(0, top + headHeight), QPointF(tableWidth, top + headHeight));
    painter.setFont(cellFont);
    for (int c = 0; c < model::CompetencyCount; ++c) {
        const double y = top + headHeight + rowHeight * c;
        drawCompetencyRowStart(painter, c, QRectF(0, y, tableWidth, rowHeight), nameWidth, pad, cellMetrics);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const double left = nameWidth + groupWidth * static_cast<double>(g);
            const summary::CompetencyChange *cell = changeOf(groups[g], c);
            // A dash is grey, an unmarked change black, and a marked one has the colour of its
            // direction.
            painter.setPen(cell ? changeColor(cell->mark) : FooterColor);
            painter.drawText(QRectF(left, y, groupWidth - 2 * pad, rowHeight),
                Qt::AlignRight | Qt::AlignVCenter, cell ? changeText(*cell) : QStringLiteral("—"));
        }
    }
    const double bottom = top + headHeight + rowHeight * model::CompetencyCount;
    painter.setPen(QPen(RuleColor, mm(0.2)));
    painter.drawLine(QPointF(0, bottom), QPointF(tableWidth, bottom));
    painter.restore();
    flow.advance(bottom - top + mm(1));
    flow.paragraph(
        QStringLiteral(
            "«Другие оцен.» — оценивающие группы не те же, что в прошлой оценке; «—» — сравнивать не с "
            "чем (нет оценок или группа либо компетенция скрыта в одной из оценок)."),
        bodyFont(8), mm(1.5));

    bool any = false;
    for (const summary::GroupChange &group : groups) {
        for (const summary::CompetencyChange &c : group.competencies) {
            if (c.mark == summary::ChangeMark::None)
                continue;
            any = true;
            QString text = summary::changeMarkText(c.mark) + QStringLiteral(": ")
                + model::competencyTitle(c.competency) + QStringLiteral(" — ")
                + summary::raterGroupName(group.group) + QStringLiteral(", было ")
                + formatMean(earlierFigures(c)) + QStringLiteral(", стало ") + formatMean(currentFigures(c))
                + QStringLiteral(", изменение ") + changeText(c) + u'.';
            // Index 0 exists for certain, as the text holds at least the fixed words joined to the
            // mark.
            text[0] = text[0].toUpper();
            flow.paragraph(text, bodyFont(10), mm(1), mm(4), changeColor(c.mark));
        }
    }
    if (!any)
        flow.paragraph(QStringLiteral("Отмеченных изменений нет."), bodyFont(10));
}

// The people the comparison could not match, at the end of the report.
void drawOneRoundPeople(PageFlow &flow, const summary::RoundComparison &changes)
{
    if (changes.onlyCurrent.empty() && changes.onlyEarlier.empty())
        return;
    // Starts pages numbered from 1 with no name in the footer, so that they do not look like part
    // of the last person's report.
    flow.startPerson(QString());
    flow.heading(QStringLiteral("Изменения с прошлой оценки: оцениваемые одной оценки"), mm(12));
    const auto list = [&](const QString &title, const std::vector<summary::PersonName> &people) {
        // A list without people leaves out its title as well.
        if (people.empty())
            return;
        flow.paragraph(title, bodyFont(11), mm(1), 0, HeadingColor);
        for (const summary::PersonName &p : people)
            flow.paragraph(p.name + QStringLiteral(", ") + p.job, bodyFont(10), mm(1), mm(4));
        flow.advance(mm(2));
    };
    list(QStringLiteral("нет в прошлой оценке"), changes.onlyCurrent);
    list(QStringLiteral("нет в этой оценке"), changes.onlyEarlier);
}

} // namespace

namespace {

// The bytes of the PDF as they are made, into the atomic writer, so that a
// report of thousands of people is never held whole. The PDF engine keeps
// its own count of the bytes for the cross-reference table.
class WriterDevice : public QIODevice
{
public:
    explicit WriterDevice(model::AtomicFileWriter &writer)
        : m_writer(writer)
    {
        // Opened at once, so the PDF writer finds a device ready to write to. The AtomicFileWriter
        // must be open by then and outlive this object.
        open(QIODevice::WriteOnly);
    }
    // Tells Qt that there is no seeking back: the bytes go into the file in the order they come.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_writer.write(QByteArrayView(data, length)))
            return length;
        // Kept once set, even if a later write should succeed: a PDF with a gap in it is of no
        // use.
        m_failed = true;
        return -1;
    }

public:
    bool failed() const { return m_failed; }

private:
    model::AtomicFileWriter &m_writer;
    bool m_failed = false;
};

// False when the PDF could not be made or was cancelled. A failed write of
// the device (failed() true) stops it after the person it came in: the
// engine itself would go on making pages no disk takes.
// pageStarts: each person as in a report of its own, without the team's
// pages; it gets each person's first page and at the end the page count.
bool writePdf(QIODevice &device, std::span<const PersonSummary> people,
    const summary::SummaryOptions &options, const ReportProgress &progress, const PdfChanges &changes,
    const std::function<bool()> &failed = {}, std::vector<int> *pageStarts = nullptr)
{
    // The caller may set the flag from another thread while this one draws; without a flag the
    // work cannot be cancelled.
    const auto cancelled = [&progress] { return progress.cancel && progress.cancel->load(); };
    QPdfWriter writer(&device);
    // Resolution and layout are set before the fonts and the painter are made: fonts take their
    // scale from the writer, and painting begins on a page that already has this layout.
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("KORVEL.360 — оценка 360 градусов"));
    writer.setCreator(QStringLiteral("KORVEL.360"));
    // Every bodyFont call on this thread uses these fonts until writePdf returns. Declared after
    // the writer, so it is gone before the writer is.
    const DocumentFonts fonts(writer);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PageFlow flow(writer, painter);
    // Team pages come only with two people or more. Their number is added to the flow, so that the
    // first person begins on a new page and not on top of them.
    if (people.size() > 1 && !pageStarts)
        flow.pagesDrawnBefore(drawTeamPages(writer, painter, people));
    // Puts one page with a sentence into a report without people, which would otherwise have
    // nothing on its page.
    if (people.empty()) {
        flow.startPerson(QString());
        flow.paragraph(QStringLiteral("Нет ни одной прочитанной записи."), bodyFont(12));
    }
    for (std::size_t i = 0; i < people.size(); ++i) {
        // Leaves the loop and does not return at once, so that the painter is still ended; the
        // last line then reports failure.
        if (cancelled() || (failed && failed()))
            break;
        const PersonSummary &person = people[i];
        // Taken before startPerson. If the first person fills pages 0 to 4, the list begins 0, 5;
        // with the page count added at the end, person i has the pages from entry i up to, but not
        // including, entry i + 1.
        if (pageStarts)
            pageStarts->push_back(flow.pages());
        flow.startPerson(person.subjectName);
        drawPersonHeader(flow, person, options);
        // Name and job together are the key into the comparison. Null means either that no
        // comparison was asked for or that the person was not in the earlier round; the checks on
        // changes.changes below keep the two apart.
        const summary::PersonChange *change = changes.changes
            ? changes.changes->find(summary::personKey(person.subjectName, person.subjectJob))
            : nullptr;
        drawChart(flow, painter, person,
            change ? &changes.changes->earlierPeople[std::size_t(change->earlier)] : nullptr);
        // With no charted group the tables are skipped, but the changes are still written. In the
        // other branch they come between the distribution and the gaps, so each person gets them
        // once.
        if (chartedGroups(person).empty() && changes.changes)
            drawChanges(flow, painter, writer, change, *changes.changes);
        if (!chartedGroups(person).empty()) { // nothing shown, nothing more to say
            drawTable(flow, painter, writer, person, options);
            drawDistribution(flow, painter, writer, person, options);
            if (changes.changes)
                drawChanges(flow, painter, writer, change, *changes.changes);
            drawGaps(flow, person, options);
            drawWindow(flow, painter, person);
            drawRanking(flow, person);
            // Statements need some figure to stand on: shown raters or, failing those, a
            // self-assessment.
            if (!person.selfOnly() || hasSelf(person))
                drawStatements(flow, person, options);
        }
        // Reported after the person is drawn, so it runs from 1 up to the number of people.
        if (progress.progress)
            progress.progress(qsizetype(i + 1), qsizetype(people.size()));
    }
    // As the team's page: a report of one person says only whether that person was there before.
    if (changes.changes && changes.oneRoundPeople && people.size() > 1 && !pageStarts && !cancelled()
        && !(failed && failed()))
        drawOneRoundPeople(flow, *changes.changes);
    if (pageStarts)
        pageStarts->push_back(flow.pages());
    // end() has to come first: it makes the engine write the closing parts of the PDF, and a write
    // that fails there is seen only by asking failed() afterwards.
    return painter.end() && !cancelled() && !(failed && failed());
}

} // namespace

QByteArray pdfReport(const std::vector<PersonSummary> &people, const summary::SummaryOptions &options,
    const ReportProgress &progress, const summary::RoundComparison *changes)
{
    // The true asks for the closing list of people found in one round only; writePdf leaves it out
    // for a single person.
    return pdfDocument(people, options, progress, { changes, true });
}

namespace {

QByteArray pdfInMemory(std::span<const PersonSummary> people, const summary::SummaryOptions &options,
    const ReportProgress &progress, const PdfChanges &changes, std::vector<int> *pageStarts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array is the only sign of failure or cancelling; a half-made PDF is not handed out.
    // No failed callback is given, as the buffer grows in memory.
    if (!writePdf(buffer, people, options, progress, changes, {}, pageStarts))
        return {};
    return bytes;
}

} // namespace

QByteArray pdfDocument(std::span<const PersonSummary> people, const summary::SummaryOptions &options,
    const ReportProgress &progress, const PdfChanges &changes)
{
    return pdfInMemory(people, options, progress, changes, nullptr);
}

// The result is one PDF in which each person's pages look as in a report of its own, together with
// the page indexes to divide it by.
QByteArray pdfOfEachAlone(std::span<const PersonSummary> people, const summary::SummaryOptions &options,
    const PdfChanges &changes, std::vector<int> *pageStarts)
{
    // Emptied first, because writePdf only appends. The pointer must not be null here, unlike in
    // writePdf, where null means an ordinary report.
    pageStarts->clear();
    // No progress is passed, so this run cannot be cancelled, and the people of one round only are
    // left out as they belong to no single person.
    return pdfInMemory(people, options, {}, { changes.changes, false }, pageStarts);
}

bool writePdfReport(const QString &path, const std::vector<PersonSummary> &people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
    const summary::RoundComparison *changes)
{
    return writePdfFile(path, people, options, error, progress, { changes, true });
}

bool writePdfFile(const QString &path, std::span<const PersonSummary> people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress,
    const PdfChanges &changes)
{
    // error may be null if the caller does not want the text. The lambda always returns false, so
    // each failing path can return it directly.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = model::writeFailureMessage(path, reason);
        return false;
    };
    model::AtomicFileWriter file(path);
    if (!file.open())
        return fail(file.errorString());
    bool made = false;
    {
        // The block ends the device's life before the file is committed or cancelled, so nothing
        // can write through it after that.
        WriterDevice device(file);
        made = writePdf(device, people, options, progress, changes, [&device] { return device.failed(); });
    }
    // Asked before made, so cancelling wins even if it came just after the PDF was finished. error
    // is left untouched: false without a new message is how a caller can tell cancelling from
    // failure.
    if (progress.cancel && progress.cancel->load()) {
        file.cancel();
        return false;
    }
    if (!made) {
        // A failed write is the likelier reason: the engine goes on past it.
        const QString reason = file.errorString();
        file.cancel();
        return fail(reason.isEmpty() ? QStringLiteral("не удалось построить PDF") : reason);
    }
    // The finished PDF takes its place under path only here; until then the bytes belong to the
    // atomic writer alone.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace korvel::report
