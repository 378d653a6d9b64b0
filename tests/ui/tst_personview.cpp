/*
 * Puts a PersonView alone in a plain window and checks what it shows for a person, for nobody, and
 * in windows with and without room for the full-size chart. The records are written and summarised
 * once, before the tests, and the tests of the view take their people by name from that shared
 * summary. The window size given by a data row decides how large the chart can be drawn. The last
 * test uses neither the view nor the summary: it builds the dialog of unreadable files directly
 * and compares its size with the window's.
 */
#include "SummaryTestData.h"

#include "chart/RadarChart.h"
#include "records/ProgramSettings.h"
#include "ui/CompetencyFiguresModel.h"
#include "ui/OverlayChartView.h"
#include "ui/PersonView.h"
#include "ui/UnreadableFilesDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using korvel::ui::PersonView;

namespace {

// A window holding the side alone, as large as a screen of that size gives it.
struct Host
{
    QWidget window;
    // Owned by window through Qt's parent link and deleted with it, so the pointer is good for as
    // long as the Host lives.
    PersonView *view = nullptr;

    explicit Host(QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the view gets the whole window, so the sizes in the data rows are the
        // sizes of the view.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PersonView(&window);
        layout->addWidget(view);
        window.resize(size);
        // Shown at once because isVisible() is true for a child only while its window is shown.
        window.show();
    }
};

} // namespace

// The side of one person, apart from the panel that embeds it; the panel's
// own tests go through the whole window.
class PersonViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_records.isValid());
        // The same key writes the records and reads them back.
        const QByteArray key = korvel::records::defaultProgramSettings().recordKey;
        QVERIFY(summarydata::writeFolder(m_records.path(), summarydata::circleOfRaters(), key));
        m_summary = korvel::summary::summarizeFolders({ m_records.path() }, key, m_options);
        // Qt Test skips the test functions when initTestCase fails, so they can count on the
        // summary being there.
        QCOMPARE(m_summary.people.size(), std::size_t(2));
    }

    void withoutAPersonNothingOfTheLastOneStays_data()
    {
        QTest::addColumn<bool>("summaryShown");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing read") << false << QString();
        QTest::newRow("the filter left no one") << true << QStringLiteral("Никто не подходит под фильтр");
    }
    void withoutAPersonNothingOfTheLastOneStays()
    {
        QFETCH(bool, summaryShown);
        QFETCH(QString, name);
        Host host({ 900, 700 });
        PersonView &view = *host.view;
        // Петров has hidden groups: every line and list of the side is filled.
        const korvel::summary::PersonSummary &petrov = personNamed(summarydata::Petrov);
        // The filled state is checked first; otherwise the checks for emptiness below would also
        // pass on a view that never showed anything.
        view.setPerson(&petrov, m_options, true);
        QCOMPARE(view.laPersonName->text(), summarydata::Petrov);
        // isHidden() tells whether the label itself was hidden, whereas isVisible() would also
        // depend on its parents.
        QVERIFY(!view.laPersonHidden->isHidden());
        QVERIFY(view.tabsPerson->isEnabled());
        QVERIFY(view.legend->findChild<QLabel *>());

        view.setPerson(nullptr, m_options, summaryShown);
        QCOMPARE(view.laPersonName->text(), name);
        for (const QLabel *label :
            { view.laPersonJob, view.laPersonGroups, view.laPersonHidden, view.laFiguresNote })
            QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
        QVERIFY(view.laPersonHidden->isHidden());
        QVERIFY(!view.tabsPerson->isEnabled());
        QVERIFY(view.chartView->image().isNull());
        QCOMPARE(view.figuresModel()->rowCount(), 0);
        for (const QListWidget *list : { view.lwGaps, view.lwTop, view.lwBottom })
            QVERIFY2(list->count() == 0, qPrintable(list->objectName()));
        // No event loop runs after setPerson(), so the old labels must have left the legend by the
        // time it returns; a deleteLater() alone would leave them to be found here.
        QVERIFY(!view.legend->findChild<QLabel *>());
    }

    // "Крупно…" only where the chart is drawn smaller than its own size.
    void fullChartButtonWhereTheChartIsSmaller_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("offered");
        QTest::newRow("room for the chart") << QSize(1300, 1100) << false;
        QTest::newRow("too narrow") << QSize(700, 1100) << true;
        QTest::newRow("too low") << QSize(1300, 500) << true;
    }
    void fullChartButtonWhereTheChartIsSmaller()
    {
        QFETCH(QSize, window);
        QFETCH(bool, offered);
        Host host(window);
        host.view->setPerson(&personNamed(summarydata::Ivanov), m_options, true);
        // The chart's rectangle is read only after the window is on screen and its layout has been
        // applied.
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // Width alone covers both directions: in the low window of 1300 by 500 the chart must come
        // out narrower too, though there is width to spare.
        QCOMPARE(host.view->chartView->imageRect().width() < korvel::chart::ChartWidth, offered);
        QCOMPARE(host.view->btnFullChart->isVisible(), offered);
        if (offered) {
            QTest::mouseClick(host.view->btnFullChart, Qt::LeftButton);
            // The dialog is looked up right after the click, so the button must open it without
            // blocking in exec().
            QVERIFY(host.window.findChild<QDialog *>(QStringLiteral("dlgChart")));
        }
    }

    void fullChartDialogShowsTheChartWithinTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("larger than the chart") << QSize(1280, 1024);
        QTest::newRow("smaller than the chart") << QSize(800, 600);
    }
    void fullChartDialogShowsTheChartWithinTheWindow()
    {
        QFETCH(QSize, window);
        Host host(window);
        host.view->setPerson(&personNamed(summarydata::Ivanov), m_options, true);
        host.view->showFullChart();
        auto *dialog = host.window.findChild<QDialog *>(QStringLiteral("dlgChart"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), summarydata::Ivanov);
        auto *picture = dialog->findChild<QLabel *>(QStringLiteral("laFullChart"));
        QVERIFY(picture);
        // The picture keeps the chart's full size even in the 800 by 600 window, where the dialog
        // itself has to stay smaller.
        QCOMPARE(picture->pixmap().size(), QSize(korvel::chart::ChartWidth, korvel::chart::ChartHeight));
        QCOMPARE(picture->accessibleName(), host.view->chartView->accessibleName());
        // Reads as an implication: if the window is at least as wide as the chart, the dialog must
        // be wider than the chart. In a narrower window only the upper limit on the next line
        // applies.
        QVERIFY(window.width() < korvel::chart::ChartWidth || dialog->width() > korvel::chart::ChartWidth);
        QVERIFY(dialog->width() <= window.width() && dialog->height() <= window.height());
        // QPointer turns null when the dialog is destroyed, so closing has to delete it, not just
        // hide it. QTRY_VERIFY runs the event loop, which leaves time for a deferred deletion.
        const QPointer<QDialog> closed = dialog;
        dialog->reject();
        QTRY_VERIFY(!closed);
    }

    // The list of files left out keeps a margin inside the window, yet stays readable.
    void unreadableFilesDialogFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("dialog");
        // The expected sizes follow a cap, a margin and a floor. 1280 by 1024 reaches the cap of
        // 900 by 460; 700 by 500 less 80 each way gives 620 by 420; 400 by 300 would give 320 by
        // 220, so the floor of 480 by 300 wins, even though that is wider than the window.
        QTest::newRow("room enough") << QSize(1280, 1024) << QSize(900, 460);
        QTest::newRow("small window") << QSize(700, 500) << QSize(620, 420);
        QTest::newRow("tiny window") << QSize(400, 300) << QSize(480, 300);
    }
    void unreadableFilesDialogFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, dialog);
        QWidget top;
        top.resize(window);
        // The parent passed to the dialog is a small inner widget, so the expected sizes come out
        // only if the dialog measures the top-level window instead.
        auto *inner = new QWidget(&top);
        inner->setGeometry(0, 0, 100, 100);
        const std::vector<korvel::summary::UnreadableFile> unreadable { { QStringLiteral("/r/a.cry"),
            QStringLiteral("плохо"), false } };
        auto *shown
            = new korvel::ui::UnreadableFilesDialog(QStringLiteral("/r"), unreadable, {}, top.font(), inner);
        // The dialog is never shown, so its size must be settled in the constructor.
        QCOMPARE(shown->size(), dialog);
        delete shown;
    }

private:
    // Returns a reference into m_summary, which outlives the views. An unknown name ends the whole
    // run through qFatal(), so callers need no check.
    const korvel::summary::PersonSummary &personNamed(const QString &name) const
    {
        for (const korvel::summary::PersonSummary &person : m_summary.people) {
            if (person.subjectName == name)
                return person;
        }
        qFatal("no such person");
    }

    QTemporaryDir m_records;
    // Left at its defaults and used both for the summary and for each setPerson() call, so the two
    // agree.
    korvel::summary::SummaryOptions m_options;
    // Filled once in initTestCase() and not changed afterwards, which keeps the references from
    // personNamed() valid.
    korvel::summary::FolderSummary m_summary;
};

QTEST_MAIN(PersonViewTest)
#include "tst_personview.moc"
