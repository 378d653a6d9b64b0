/*
 * Runs the main window through the road of a viewer, the mode switched on by a code typed in the
 * About dialog: opening saved records, reading the chart, exporting it as GIF and starting new
 * sessions. Each test builds its own Program, queues the answers its dialogs will give, triggers
 * menu actions, and then compares window state with the session or with a chart rendered
 * separately. Answers must be queued before the action that asks for them. Records come from the
 * records core, or are enciphered by hand when their content has to be invalid. Failure tests take
 * a snapshot of the window first and expect it unchanged.
 */
#include "RoadTestHelpers.h"
#include "ShownText.h"

#include "chart/DetailText.h"
#include "chart/PictureName.h"
#include "chart/RadarChart.h"
#include "model/Windows1251.h"
#include "records/RecordFile.h"
#include "records/UnitPC1.h"
#include "tests/FailingDisk.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QtTest>

#include <gif_lib.h>

using korvel::session::AssessmentSession;
using korvel::ui::TForm1;
using road::Program;
using road::Screen;

namespace {

using Scores = std::array<korvel::session::Score, 16>;

// Assessor fields stay empty because form kind 0 is a self-assessment, which names no assessor.
const Program::People Self { QStringLiteral("Иванов И.И."), QStringLiteral("Инженер-механик"), {}, {} };
const Program::People Colleague { QStringLiteral("Петров П.П."), QStringLiteral("Мастер участка"),
    QStringLiteral("Сидоров С.С."), QStringLiteral("Начальник цеха") };
// The first thirteen entries hold every position from 1 to 13 once, so both ends of the scale are
// covered. The first and last entries are both 7, which also fixes the first score of the reversed
// list.
const Scores Varied { 7, 2, 13, 1, 8, 5, 11, 3, 9, 6, 12, 4, 10, 13, 1, 7 };

// The expected text comes from the same core function the window should be using, for zero-based
// competency c.
QString detailShown(const TForm1 &w, int c)
{
    QString text = korvel::chart::competencyDetailText(w.session(), c);
    // The core ends lines with CR LF, while QPlainTextEdit::toPlainText() returns bare LF, so
    // without this step equal texts would compare as different.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// QVERIFY returns from this helper only. The calling test is marked as failed but goes on running.
void writeLetters(const QString &path, const QByteArray &letters)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(letters);
}

// A record written by the records core, without the window.
QString writeRecord(
    const Program &p, const QString &name, int kind, const Program::People &people, const Scores &scores)
{
    // Fields not set here keep the defaults of a new session.
    AssessmentSession s;
    s.formKind = kind;
    s.subjectName = people.subjectName;
    s.subjectJob = people.subjectJob;
    s.assessorName = people.assessorName;
    s.assessorJob = people.assessorJob;
    s.dateText = QStringLiteral("05.03.2004");
    s.scores = scores;
    // No session may have been saved yet in this Program, so the record folder is created before
    // writing.
    QDir().mkpath(p.recordFolder());
    const QString path = p.recordFolder() + u'/' + name;
    QString error;
    // QVERIFY cannot be used in a function that returns a value, so a failed save only prints a
    // warning. The path is returned either way, and the failure shows up when the test opens the
    // file.
    if (!korvel::records::saveRecordFile(path, s, p.settings.recordKey, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

// A self-assessment whose text is enciphered as a record would be, whatever
// the records core thinks of its content.
QString writeCraftedRecord(const Program &p, const QString &name, const QStringList &scoreLines)
{
    // Layout of a self-assessment: date, subject name, subject job and form name, then the score
    // lines, each ended by CR LF including the last. Callers pass sixteen score lines.
    const QString text = (QStringList { QStringLiteral("01.01.2001"), QStringLiteral("Кузнецов К.К."),
                              QStringLiteral("Технолог"), QStringLiteral("Самооценка") }
                             + scoreLines)
                             .join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n");
    const QString path = p.path(name);
    // The text must be representable in Windows-1251, because the encoder's result is dereferenced
    // without a test for a missing value.
    writeLetters(path,
        korvel::records::encipherToLetters(p.settings.recordKey, *korvel::model::encodeWindows1251(text)));
    return path;
}

// Queues the answer for the open dialog, then triggers the menu action that consumes it. An empty
// path plays a cancelled dialog.
void openRecord(Program &p, const QString &path)
{
    p.dialogs.filesToOpen.push_back(path);
    p.window->mmOpen->trigger();
}

// A user's pick in the detail strip: the list opened, the entry chosen.
void pickInDetailStrip(TForm1 &w, int index)
{
    // The popup has to be open before the key is sent, since Return is handled by the list and not
    // by the combo box. The index is zero-based: 4 picks "5 Competency".
    w.cbComp->showPopup();
    QAbstractItemView *list = w.cbComp->view();
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Reads a picture back with giflib, independently of the program's own writer. Anything but a
// single, non-interlaced frame gives a null image, which then fails the caller's size comparison.
QImage decodeGif(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return {};
    QImage image;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && !gif->SavedImages[0].ImageDesc.Interlace) {
        const SavedImage &frame = gif->SavedImages[0];
        // A frame's own colour map takes precedence over the global one, as GIF prescribes.
        const ColorMapObject *map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int width = frame.ImageDesc.Width, height = frame.ImageDesc.Height;
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // RasterBits holds one palette index per pixel, row after row. In a picture 1021
                // wide, x = 2 and y = 1 is entry 1023.
                const GifColorType c = map->Colors[frame.RasterBits[y * width + x]];
                image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    // Closing frees the saved frames and colour maps, so the pixels have to be copied into the
    // QImage before this point.
    DGifCloseFile(gif, &error);
    return image;
}

// Compares field by field. A field added to the session takes part in the "nothing changed" checks
// only when it is listed here too.
bool sameSession(const AssessmentSession &a, const AssessmentSession &b)
{
    return a.formKind == b.formKind && a.subjectName == b.subjectName && a.subjectJob == b.subjectJob
        && a.assessorName == b.assessorName && a.assessorJob == b.assessorJob && a.dateText == b.dateText
        && a.scores == b.scores && a.currentCompetency == b.currentCompetency && a.isSaved == b.isSaved
        && a.viewerMode == b.viewerMode;
}

} // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase first. A slot ending
// in _data fills the table for the test of the same name, which then runs once per row. No state
// is kept in the class, so tests can be reordered or run singly.
class ViewerRoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void assessorSavesViewerOpensChartsAndExports();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void secondRecordFromChartScreen();
    void firstCompetencyUnrated();
    void markupInARecordIsShownAsText();
    void pictureIntoMissingFolder();
    void pictureOnAFailingDisk_data();
    void pictureOnAFailingDisk();
    void viewerModeOutlivesSessions();
    void registrationFollowsTheFormOfAnOpenedRecord();
    void viewersSaveAsksForTheFile();
};

void ViewerRoadTest::initTestCase()
{
    // Sends QStandardPaths to test locations, so that running the tests does not touch the user's
    // own settings and data.
    QStandardPaths::setTestModeEnabled(true);
}

// The full path in one test: an assessor's record is saved, opened by the viewer, shown as a chart
// and exported. Later steps depend on the state left by earlier ones, so their order matters.
void ViewerRoadTest::assessorSavesViewerOpensChartsAndExports()
{
    Program p;
    TForm1 &w = *p.window;

    // The assessor's road ends in a record saved through "Новый сеанс".
    p.registerAndEnter(0, Self);
    for (int position : Varied)
        p.rate(position);
    // The doubled dot is intended: the name itself ends in a dot and the extension brings its own.
    const QString record = p.recordFolder() + QStringLiteral("/Иванов И.И..cry");
    p.dialogs.yesNoAnswers = { true };
    w.mmNew->trigger();
    // Outside viewer mode the record goes straight into the record folder without a file dialog.
    // In viewer mode the same action asks for a file, which viewersSaveAsksForTheFile covers.
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(QFile::exists(record));
    // Kept for comparison with the date that the opened record later puts into the same label.
    const QString dateOfRating = w.laDate->text();

    // The viewer's road.
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(w.session().viewerMode);
    QVERIFY(p.about->titleIsRed());
    QCOMPARE(road::menuState(w), QStringLiteral("Open"));
    openRecord(p, record);

    QVERIFY(p.dialogs.errors.isEmpty());
    const korvel::ui::FileDialogRequest &request = p.dialogs.openRequests.front();
    QCOMPARE(request.title, QStringLiteral("Загрузка данных оценки деятельности"));
    QCOMPARE(QDir(request.initialFolder), QDir(p.recordFolder()));
    QCOMPARE(request.filter, QStringLiteral("CRY files (*.cry)"));

    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data*|Chart|Save*"));
    QVERIFY(w.session().scores == Varied);
    QVERIFY(!w.session().isSaved);
    QCOMPARE(road::highlightedLabel(w), 0);
    // The first competency is the current one after opening, and its score in Varied is 7.
    QCOMPARE(road::pressedPosition(w), 7);
    QCOMPARE(road::markState(w), QString(16, u'1'));
    QCOMPARE(w.laSubjectName->text(), Self.subjectName);
    QCOMPARE(w.laSubjectJob->text(), Self.subjectJob);
    QCOMPARE(w.laAssInfo->text(), QStringLiteral("Самооценка"));
    QCOMPARE(w.laDate->text(), dateOfRating);
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.edSubjectName->text(), Self.subjectName);

    // The chart was drawn with the detail strip reset to competency 1.
    QVERIFY(!w.paComp->isHidden());
    QCOMPARE(w.cbComp->currentText(), QStringLiteral("1 Competency"));
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 0));
    // Rendered afresh from the opened session with the same footer and size, so the comparison
    // covers the scores as well as the drawing.
    const QImage chart
        = korvel::chart::renderRadarChart(w.session(), p.settings.chartFooterText, { 1021, 655 });
    QVERIFY(road::sameImage(w.Image360->image(), chart));
    // The cache key changes whenever an image is replaced or modified, even if the pixels come out
    // equal. An unchanged key later therefore shows that switching screens did not redraw the
    // chart.
    const qint64 drawn = w.Image360->image().cacheKey();

    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart*|Save"));

    pickInDetailStrip(w, 4);
    QCOMPARE(w.cbComp->currentText(), QStringLiteral("5 Competency"));
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 4));
    // Competency 5 has the score 8 in Varied, and its detail text must hold both a line numbered 4
    // and a line numbered 5.
    QVERIFY(w.meComp->toPlainText().contains(QStringLiteral("\n4. "))
        && w.meComp->toPlainText().contains(QStringLiteral("\n5. ")));
    // Picking the entry that is already current must leave the text as it is, neither emptied nor
    // doubled.
    pickInDetailStrip(w, 4);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 4));
    // Index 15 is the last of the sixteen competencies.
    pickInDetailStrip(w, 15);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 15));
    // A hand-typed text that names no entry picks nothing.
    w.cbComp->lineEdit()->setText(QStringLiteral("Competency 3"));
    // The entries read "3 Competency", number first, so the reversed wording matches none of them
    // and the detail text stays on competency 16.
    QTest::keyClick(w.cbComp->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 15));

    // Switching screens shows the picture drawn at opening.
    w.mmData->trigger();
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data*|Chart|Save*"));
    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(w.Image360->image().cacheKey(), drawn);

    // "Save" writes the chart's own pixels as GIF87a.
    QVERIFY(QDir().mkpath(p.path(QStringLiteral("Результаты"))));
    const QString picture = p.path(QStringLiteral("Результаты/Иванов И.И..gif"));
    const QString typedBare = p.path(QStringLiteral("Результаты/chart"));
    // Two saves follow and take these answers in turn. The second name has no extension and must
    // be used exactly as typed, since the loop below opens the file under that bare name.
    p.dialogs.filesToSave = { picture, typedBare };
    w.mmSaveChart->trigger();
    // This refers to an element of the request list, so it is read completely before the second
    // save appends another request.
    const korvel::ui::FileDialogRequest &save = p.dialogs.saveRequests.back();
    QCOMPARE(save.title, QStringLiteral("Запись графика результатов оценки в gif.файл"));
    QCOMPARE(save.filter, QStringLiteral("CRY files (*.cry)"));
    // The name offered by the dialog equals the first queued answer, so the first save plays a
    // user who accepts the suggestion.
    QCOMPARE(save.fileName, picture);
    QVERIFY(save.confirmOverwrite);
    w.mmSaveChart->trigger();

    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart*|Save"));
    for (const QString &path : { picture, typedBare }) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.read(6), QByteArray("GIF87a"));
        const QImage decoded = decodeGif(path);
        QCOMPARE(decoded.size(), QSize(1021, 655));
        // GIF is lossless only up to 256 colours per palette. This equality therefore also
        // requires the chart to stay within that number, and a drawing change that adds smooth
        // shading could break it.
        QVERIFY(road::sameImage(decoded, chart));
    }
}

// Each row names a kind of bad file and says whether a good record is open beforehand. The kind
// string is matched by the branches of the test, so a new row needs a branch there unless an empty
// path is what it wants.
void ViewerRoadTest::badFilesChangeNothing_data()
{
    QTest::addColumn<bool>("recordOpenFirst");
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged record, chart in front") << true << QStringLiteral("damaged");
    QTest::newRow("one letter changed, rating screen") << true << QStringLiteral("letter");
    QTest::newRow("foreign file, nothing opened yet") << false << QStringLiteral("foreign");
    QTest::newRow("empty file, chart in front") << true << QStringLiteral("empty");
    QTest::newRow("score of 14, chart in front") << true << QStringLiteral("score14");
    QTest::newRow("score line no number, chart in front") << true << QStringLiteral("notanumber");
    QTest::newRow("missing file, nothing opened yet") << false << QStringLiteral("missing");
    QTest::newRow("cancelled, chart in front") << true << QStringLiteral("cancel");
}

// Whatever is wrong with the file, opening it may add an error message but must leave session,
// screen, menus, picture, detail text, marks and header as they were.
void ViewerRoadTest::badFilesChangeNothing()
{
    QFETCH(bool, recordOpenFirst);
    QFETCH(QString, kind);
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    // Competency 7 is picked and the chart brought to the front so that a stray reset to
    // competency 1 or to the rating screen would be noticed.
    if (recordOpenFirst) {
        openRecord(p, writeRecord(p, QStringLiteral("good.cry"), 3, Colleague, Varied));
        w.mmChart->trigger();
        pickInDetailStrip(w, 6);
    }

    // Stays empty for the "cancel" kind, which has no branch below and so plays a dismissed
    // dialog.
    QString path;
    QStringList scores;
    for (int s : Varied)
        scores.append(QString::number(s));
    if (kind == u"damaged") {
        // The source record differs from the open one in form and people, so even a partly applied
        // load would show in the session comparison.
        QFile good(writeRecord(p, QStringLiteral("other.cry"), 0, Self, Varied));
        QVERIFY(good.open(QIODevice::ReadOnly));
        path = p.path(QStringLiteral("damaged.cry"));
        // Cuts the last 40 letters off, leaving a file that starts like a proper record but ends
        // too early.
        writeLetters(path, good.readAll().chopped(40));
    } else if (kind == u"letter") {
        QFile good(writeRecord(p, QStringLiteral("other.cry"), 0, Self, Varied));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray letters = good.readAll();
        char &middle = letters[letters.size() / 2];
        // Guarantees a real change whatever the letter was: 'a' becomes 'b' and anything else
        // becomes 'a'. The length stays the same, so the damage cannot be noticed by size.
        middle = middle == 'a' ? 'b' : 'a';
        path = p.path(QStringLiteral("letter.cry"));
        writeLetters(path, letters);
        // This row checks the rating screen, so the chart brought up during the setup is left
        // again.
        w.mmData->trigger();
    } else if (kind == u"empty") {
        path = p.path(QStringLiteral("empty.cry"));
        writeLetters(path, {});
    } else if (kind == u"foreign") {
        path = p.path(QStringLiteral("notes.cry"));
        writeLetters(path, "Just some notes, not a record.\n");
    } else if (kind == u"score14") {
        // One above the highest position, 13. The record is enciphered properly, so only the check
        // of the score's range can reject it.
        scores[5] = QStringLiteral("14");
        path = writeCraftedRecord(p, QStringLiteral("fourteen.cry"), scores);
    } else if (kind == u"notanumber") {
        // Starts with a digit on purpose: a parser that stops at the first bad character would
        // accept it as 9.
        scores[9] = QStringLiteral("9a");
        path = writeCraftedRecord(p, QStringLiteral("letters.cry"), scores);
    } else if (kind == u"missing") {
        path = p.path(QStringLiteral("nowhere.cry"));
    }

    // The snapshot is taken after the setup above, which itself switches screens and opens a
    // record, and right before the attempt.
    const AssessmentSession before = w.session();
    const Screen screen = road::screenOf(w);
    const QString menus = road::menuState(w);
    const qint64 picture = w.Image360->image().cacheKey();
    const QString detail = w.meComp->toPlainText();
    const QString marks = road::markState(w);
    const QString header = w.laSubjectName->text() + w.laAssInfo->text() + w.laDate->text();

    openRecord(p, path);

    // The count covers the whole test, so it also proves that opening the good record during the
    // setup raised no error.
    QCOMPARE(p.dialogs.errors.size(), kind == u"cancel" ? 0 : 1);
    QVERIFY(sameSession(w.session(), before));
    QCOMPARE(road::screenOf(w), screen);
    QCOMPARE(road::menuState(w), menus);
    // Compares cache keys and not pixels, so redrawing an identical chart would count as a change
    // too.
    QCOMPARE(w.Image360->image().cacheKey(), picture);
    QCOMPARE(w.meComp->toPlainText(), detail);
    QCOMPARE(road::markState(w), marks);
    QCOMPARE(w.laSubjectName->text() + w.laAssInfo->text() + w.laDate->text(), header);
    if (kind == u"missing")
        QVERIFY(p.dialogs.errors.front().contains(QDir::toNativeSeparators(path)));
    // The message has to quote the offending text, so that the user can tell which line was meant.
    if (kind == u"notanumber")
        QVERIFY2(
            p.dialogs.errors.front().contains(QStringLiteral("'9a'")), qPrintable(p.dialogs.errors.front()));
}

// Opens records one after another from the chart screen and checks that nothing of the previous
// one is left in view: screen, header, assessor labels, detail strip, chart and suggested picture
// name.
void ViewerRoadTest::secondRecordFromChartScreen()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    const QString self = writeRecord(p, QStringLiteral("self.cry"), 0, Self, Varied);
    Scores other = Varied;
    // Reversing gives a different chart from the same values: the second score changes from 2 to
    // 1, for example.
    std::reverse(other.begin(), other.end());
    const QString colleague = writeRecord(p, QStringLiteral("colleague.cry"), 3, Colleague, other);

    openRecord(p, self);
    w.mmChart->trigger();
    // Moves the strip off competency 1, so that the reset checked after the second opening is
    // visible.
    pickInDetailStrip(w, 9);
    openRecord(p, colleague);

    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data*|Chart|Save*"));
    QCOMPARE(w.laAssInfo->text(), QStringLiteral("Оценка коллеги"));
    QCOMPARE(w.laAssessorName->text(), Colleague.assessorName);
    QCOMPARE(w.laAssessorJob->text(), Colleague.assessorJob);
    QVERIFY(!w.laAssessorName->isHidden() && !w.laAssessorJob->isHidden());
    QCOMPARE(w.laDate->text(), QStringLiteral("05.03.2004"));
    // The first score of the reversed list is the last one of Varied, also 7.
    QCOMPARE(road::pressedPosition(w), 7);
    // The record's form counts as chosen, without the choice's own event.
    QCOMPARE(w.cbForm->currentIndex(), 3);
    QCOMPARE(w.cbForm->currentText(), QStringLiteral("Оценка коллеги"));
    // Choosing form 3 by hand shows the assessor's group, as viewerModeOutlivesSessions checks.
    // Hidden groups here mean that the choice was set without running that handler.
    QVERIFY(w.gbSubject->isHidden() && w.gbAssessor->isHidden());
    QCOMPARE(w.cbComp->currentText(), QStringLiteral("1 Competency"));
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 0));
    QVERIFY(road::sameImage(w.Image360->image(),
        korvel::chart::renderRadarChart(w.session(), p.settings.chartFooterText, { 1021, 655 })));

    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);

    // A self-assessment after it hides the assessor and keeps the names.
    openRecord(p, self);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.session().assessorName, Colleague.assessorName);
    QCOMPARE(w.session().formKind, 0);
    QVERIFY(p.dialogs.errors.isEmpty());

    // The picture's name follows the people of the record in front.
    openRecord(p, colleague);
    w.mmChart->trigger();
    // An empty answer cancels the save. Only the name offered by the dialog matters here, and no
    // picture needs to be written.
    p.dialogs.filesToSave = { QString() };
    w.mmSaveChart->trigger();
    QCOMPARE(p.dialogs.saveRequests.back().fileName,
        korvel::chart::suggestedPictureFilePath(w.programFolder(), w.session()));
    // Picture names join the two people with a bare hyphen, while record names put spaces around
    // it.
    QVERIFY(p.dialogs.saveRequests.back().fileName.endsWith(
        QStringLiteral("/Результаты/Петров П.П.-Сидоров С.С..gif")));
}

// A score of 0 means not rated. A partly rated record must open without an error, and the viewer
// can complete it.
void ViewerRoadTest::firstCompetencyUnrated()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    Scores scores = Varied;
    scores[0] = 0;
    // A second gap further on shows that marks follow each score: the mark string has zeros at
    // indexes 0 and 12 only.
    scores[12] = 0;
    openRecord(p, writeRecord(p, QStringLiteral("partial.cry"), 1, Colleague, scores));

    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::pressedPosition(w), 0);
    QCOMPARE(road::markState(w), QStringLiteral("0111111111110111"));
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 0));
    // Without a score the detail text shrinks to two lines.
    QCOMPARE(w.meComp->toPlainText().split(u'\n').size(), 2);

    // Rating it on the viewer's rating screen works as in a session.
    p.rate(5);
    QCOMPARE(int(w.session().scores[0]), 5);
    QCOMPARE(road::highlightedLabel(w), 1);
    // Rating the first competency moves on to the second, whose stored score 2 must appear
    // pressed.
    QCOMPARE(road::pressedPosition(w), int(scores[1]));
}

// QLabel and tool tips guess the format by default and render text that looks like HTML. Names in
// a record come from a file, so tags must appear literally and not format the window.
void ViewerRoadTest::markupInARecordIsShownAsText()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    const Program::People forged { QStringLiteral("<font color=red size=6>ПРОВЕРЕНО</font>"),
        QStringLiteral("<b>Директор</b>"), QStringLiteral("<i>Сидоров</i>"),
        QStringLiteral(
            "<a href=\"http://example.org\">проверено отделом кадров, принято, подписано, утверждено</a>") };
    openRecord(p, writeRecord(p, QStringLiteral("forged.cry"), 4, forged, Varied));
    QVERIFY(p.dialogs.errors.isEmpty());

    QCOMPARE(shownText(w.laSubjectName), forged.subjectName);
    QCOMPARE(shownText(w.laSubjectJob), forged.subjectJob);
    QCOMPARE(shownText(w.laAssessorName), forged.assessorName);
    QCOMPARE(shownText(w.laAssessorJob), forged.assessorJob);
    QCOMPARE(shownText(w.laDate), QStringLiteral("05.03.2004"));
    // The job too long for its place is cut; its tool tip holds it whole.
    QVERIFY(!w.laAssessorJob->toolTip().isEmpty());
    QCOMPARE(shownToolTip(w.laAssessorJob), forged.assessorJob);

    // A score line that is no number is quoted in the error, and must stay
    // a quotation.
    QStringList scores(16, QStringLiteral("5"));
    scores[3] = QStringLiteral("<h1>Запись проверена и принята</h1>");
    openRecord(p, writeCraftedRecord(p, QStringLiteral("heading.cry"), scores));
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().startsWith(
                 QStringLiteral("'<h1>Запись проверена и принята</h1>' is not a valid integer value")),
        qPrintable(p.dialogs.errors.front()));
}

// The save does not create the folder it suggests. It reports the full path in one error and
// leaves the chart screen as it was.
void ViewerRoadTest::pictureIntoMissingFolder()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    openRecord(p, writeRecord(p, QStringLiteral("self.cry"), 0, Self, Varied));
    w.mmChart->trigger();

    const QString picture = p.path(QStringLiteral("Результаты/Иванов И.И..gif"));
    p.dialogs.filesToSave = { picture };
    w.mmSaveChart->trigger();

    QCOMPARE(p.dialogs.saveRequests.back().fileName, picture);
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QDir::toNativeSeparators(picture)),
        qPrintable(p.dialogs.errors.front()));
    QVERIFY(!QFileInfo::exists(p.path(QStringLiteral("Результаты"))));
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart*|Save"));
}

// The two rows make writing fail in different ways: a limit on the size of a file, and a file
// system with no space left.
void ViewerRoadTest::pictureOnAFailingDisk_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full disk") << true;
}

void ViewerRoadTest::pictureOnAFailingDisk()
{
    QFETCH(bool, fullDisk);
    Program p;
    TForm1 &w = *p.window;
    failing_disk::SmallTmpfs disk;
    // The small file system is needed for the full-disk row only, so the other row runs even where
    // it cannot be mounted.
    if (fullDisk && !disk.mounted())
        QSKIP(disk.why().c_str());
    p.aboutOk(QStringLiteral("vexa"));
    openRecord(p, writeRecord(p, QStringLiteral("self.cry"), 0, Self, Varied));
    w.mmChart->trigger();

    const QString picture = (fullDisk ? disk.path() : p.folder.path()) + QStringLiteral("/Иванов И.И..gif");
    // Stands for an earlier picture under the same name. Its bytes are compared at the end to show
    // that a failed save does not destroy it.
    const QByteArray oldPicture = "GIF87a, the picture saved before";
    writeLetters(picture, oldPicture);
    // The disk is filled only after the old picture is in place, since afterwards there would be
    // no room for it.
    if (fullDisk)
        QVERIFY(disk.fill());
    p.dialogs.filesToSave = { picture };
    {
        // The limit lives only in this block, around the save itself. Destroying the optional
        // lifts it before the checks run, and none of the setup files are written under it.
        std::optional<failing_disk::FileSizeLimit> limit;
        if (!fullDisk) {
            // The value has to stay below the size of the exported picture, otherwise the save
            // would succeed and the row would test nothing.
            limit.emplace(4096);
            if (!limit->active())
                QSKIP("no file size limit on this system");
        }
        w.mmSaveChart->trigger();
    }

    QCOMPARE(p.dialogs.errors.size(), 1);
    const QString error = p.dialogs.errors.front();
    const QString named = QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(picture)
        + QStringLiteral(": ");
    // Requires some text after the file name, so that the message also carries a reason.
    QVERIFY2(error.startsWith(named) && error.size() > named.size(), qPrintable(error));
    QFile kept(picture);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Byte for byte equality rules out truncating or overwriting the old file before the new one
    // is complete.
    QCOMPARE(kept.readAll(), oldPicture);
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart*|Save"));
}

// Viewer mode belongs to the program run and not to one session: it survives Enter and "Новый
// сеанс", and only the menu entry comes and goes.
void ViewerRoadTest::viewerModeOutlivesSessions()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk({});
    p.chooseForm(3);
    Program::type(w.edSubjectName, Colleague.subjectName);
    Program::type(w.edSubjectJob, Colleague.subjectJob);
    Program::type(w.edAssessorName, Colleague.assessorName);
    Program::type(w.edAssessorJob, Colleague.assessorJob);

    // The code typed under the Russian layout, while registration is in front.
    p.aboutOk(QStringLiteral("МУЧФ"));
    // These are the same four keys as "vexa", where V, E, X and A give М, У, Ч and Ф. The code is
    // thus accepted in either layout and in capitals as well.
    QVERIFY(w.session().viewerMode);
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(road::menuState(w), QStringLiteral("Open"));
    // The About dialog must not disturb a registration in progress, so the groups shown for form 3
    // are still there.
    QVERIFY(!w.gbForm->isHidden() && !w.gbAssessor->isHidden());

    // A session started while "Open" is offered keeps it.
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные*|Open"));

    // "Новый сеанс" hides it; any later OK offers it again, the form choice
    // stays as it was.
    p.dialogs.yesNoAnswers = { false };
    // The queued "no" declines saving, so no file dialog follows.
    w.mmNew->trigger();
    QCOMPARE(road::menuState(w), QString());
    p.aboutOk(QStringLiteral("wrong"));
    // The text is not the code, yet "Open" returns, because viewer mode is already on and any OK
    // offers the entry again.
    QCOMPARE(road::menuState(w), QStringLiteral("Open"));
    QVERIFY(p.about->titleIsRed());
    QCOMPARE(road::screenOf(w), Screen::Registration);

    // Without a form the viewer's Enter starts a session unchecked.
    w.cbForm->lineEdit()->setText(QStringLiteral("?"));
    // Text that names no form clears the choice, which the session holds as -1.
    QCOMPARE(w.session().formKind, -1);
    const QString caption = w.windowTitle();
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    // With no form chosen there is no form name to show, so the caption and the form label stay
    // without one.
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.laAssInfo->text(), QString());
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.laSubjectName->text(), QString());
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::menuState(w), QStringLiteral("Новый сеанс|Сохранить данные*|Open"));
    // The single question is the one from "Новый сеанс". Entering without a form asked nothing and
    // reported nothing.
    QVERIFY(p.dialogs.questions.size() == 1 && p.dialogs.errors.isEmpty());
}

// The session starts as a self-assessment with the assessor's group hidden, then a record of form
// 1 is opened. Returning to registration must show the groups of the record's form, not those of
// the form chosen first.
void ViewerRoadTest::registrationFollowsTheFormOfAnOpenedRecord()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(0, Self);
    QVERIFY(w.gbAssessor->isHidden());
    p.aboutOk(QStringLiteral("vexa"));
    openRecord(p, writeRecord(p, QStringLiteral("manager.cry"), 1, Colleague, Varied));
    QVERIFY(p.dialogs.errors.isEmpty());

    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(w.cbForm->currentText(), QStringLiteral("Оценка руководителя"));
    QVERIFY(!w.gbSubject->isHidden());
    QCOMPARE(w.gbSubject->title(), QStringLiteral("Данные оцениваемого"));
    QVERIFY(!w.gbAssessor->isHidden());
    // The fields are filled from the opened record, which is why they are retyped below and not
    // simply typed into.
    QCOMPARE(w.edAssessorName->text(), Colleague.assessorName);

    // The assessor's fields are there to be filled, and Enter starts.
    Program::retype(w.edSubjectName, QStringLiteral("Кузнецов К.К."));
    Program::retype(w.edSubjectJob, QStringLiteral("Технолог"));
    Program::retype(w.edAssessorName, QStringLiteral("Орлов О.О."));
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(w.session().formKind, 1);
    // The new name must replace the one that came with the record, so the session takes its people
    // from the fields on Enter.
    QCOMPARE(w.session().assessorName, QStringLiteral("Орлов О.О."));
}

void ViewerRoadTest::viewersSaveAsksForTheFile()
{
    // An analyst rating a session saves it where he chooses; a cancelled
    // dialog keeps the session as it was.
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    p.chooseForm(3);
    Program::type(w.edSubjectName, Colleague.subjectName);
    Program::type(w.edSubjectJob, Colleague.subjectJob);
    Program::type(w.edAssessorName, Colleague.assessorName);
    Program::type(w.edAssessorJob, Colleague.assessorJob);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    // Scores count from 1 and buttons from 0, so a score of 13 clicks scaleButtons[12].
    for (int position : Varied)
        QTest::mouseClick(w.scaleButtons[std::size_t(position - 1)], Qt::LeftButton);
    const AssessmentSession rated = w.session();

    p.dialogs.yesNoAnswers = { true };
    // The answer is yes to saving but the file dialog is cancelled, which must call off the whole
    // "Новый сеанс" and not merely the save.
    p.dialogs.filesToSave = { QString() };
    w.mmNew->trigger();
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(1));
    const korvel::ui::FileDialogRequest &request = p.dialogs.saveRequests.front();
    QCOMPARE(request.fileName, p.recordFolder() + QStringLiteral("/Петров П.П. - Сидоров С.С..cry"));
    QCOMPARE(QDir(request.initialFolder), QDir(p.recordFolder()));
    QCOMPARE(request.filter, QStringLiteral("CRY files (*.cry)"));
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QVERIFY(sameSession(w.session(), rated));
    QCOMPARE(road::markState(w), QString(16, u'1'));

    // The second attempt names a file outside the record folder, so the later check of that folder
    // can tell the chosen path from the suggested one.
    const QString chosen = p.path(QStringLiteral("chosen.cry"));
    p.dialogs.yesNoAnswers = { true };
    p.dialogs.filesToSave = { chosen };
    w.mmNew->trigger();
    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QVERIFY(w.laSaved->isHidden());
    // Reads the file back through the records core, so the check does not depend on what the
    // window shows.
    const korvel::records::RecordOpenResult read
        = korvel::records::readRecordFile(chosen, p.settings.recordKey, korvel::session::NoForm);
    QVERIFY2(read.record.has_value(), qPrintable(read.error));
    QVERIFY(read.record->scores == rated.scores);
    // Nothing may be written under the suggested name as well. A record folder that does not exist
    // also gives an empty list.
    QVERIFY(QDir(p.recordFolder()).entryList(QDir::Files).isEmpty());
}

// Provides main() with the application object that widgets need. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ViewerRoadTest)
#include "tst_viewerroad.moc"
