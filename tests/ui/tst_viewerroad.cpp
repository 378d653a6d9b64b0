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

const Program::People Self { u"Иванов И.И."_s, u"Инженер-механик"_s, {}, {} };
const Program::People Colleague { u"Петров П.П."_s, u"Мастер участка"_s, u"Сидоров С.С."_s,
    u"Начальник цеха"_s };
const Scores Varied { 7, 2, 13, 1, 8, 5, 11, 3, 9, 6, 12, 4, 10, 13, 1, 7 };

QString detailShown(const TForm1 &w, int c)
{
    QString text = korvel::chart::competencyDetailText(w.session(), c);
    return text.replace(u"\r\n"_s, u"\n"_s);
}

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
    AssessmentSession s;
    s.formKind = kind;
    s.subjectName = people.subjectName;
    s.subjectJob = people.subjectJob;
    s.assessorName = people.assessorName;
    s.assessorJob = people.assessorJob;
    s.dateText = u"05.03.2004"_s;
    s.scores = scores;
    QDir().mkpath(p.recordFolder());
    const QString path = p.recordFolder() + u'/' + name;
    QString error;
    if (!korvel::records::saveRecordFile(path, s, p.settings.recordKey, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

// A self-assessment whose text is enciphered as a record would be, whatever
// the records core thinks of its content.
QString writeCraftedRecord(const Program &p, const QString &name, const QStringList &scoreLines)
{
    const QString text
        = (QStringList { u"01.01.2001"_s, u"Кузнецов К.К."_s, u"Технолог"_s, u"Самооценка"_s } + scoreLines)
              .join(u"\r\n"_s)
        + u"\r\n"_s;
    const QString path = p.path(name);
    writeLetters(path,
        korvel::records::encipherToLetters(p.settings.recordKey, *korvel::model::encodeWindows1251(text)));
    return path;
}

void openRecord(Program &p, const QString &path)
{
    p.dialogs.filesToOpen.push_back(path);
    p.window->mmOpen->trigger();
}

// A user's pick in the detail strip: the list opened, the entry chosen.
void pickInDetailStrip(TForm1 &w, int index)
{
    w.cbComp->showPopup();
    QAbstractItemView *list = w.cbComp->view();
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

QImage decodeGif(const QString &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return {};
    QImage image;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && !gif->SavedImages[0].ImageDesc.Interlace) {
        const SavedImage &frame = gif->SavedImages[0];
        const ColorMapObject *map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int width = frame.ImageDesc.Width, height = frame.ImageDesc.Height;
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const GifColorType c = map->Colors[frame.RasterBits[y * width + x]];
                image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
            }
        }
    }
    DGifCloseFile(gif, &error);
    return image;
}

bool sameSession(const AssessmentSession &a, const AssessmentSession &b)
{
    return a.formKind == b.formKind && a.subjectName == b.subjectName && a.subjectJob == b.subjectJob
        && a.assessorName == b.assessorName && a.assessorJob == b.assessorJob && a.dateText == b.dateText
        && a.scores == b.scores && a.currentCompetency == b.currentCompetency && a.isSaved == b.isSaved
        && a.viewerMode == b.viewerMode;
}

} // namespace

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
    QStandardPaths::setTestModeEnabled(true);
}

void ViewerRoadTest::assessorSavesViewerOpensChartsAndExports()
{
    Program p;
    TForm1 &w = *p.window;

    // The assessor's road ends in a record saved through "Новый сеанс".
    p.registerAndEnter(0, Self);
    for (int position : Varied)
        p.rate(position);
    const QString record = p.recordFolder() + u"/Иванов И.И..cry"_s;
    p.dialogs.yesNoAnswers = { true };
    w.mmNew->trigger();
    QVERIFY(p.dialogs.saveRequests.empty());
    QVERIFY(QFile::exists(record));
    const QString dateOfRating = w.laDate->text();

    // The viewer's road.
    p.aboutOk(u"vexa"_s);
    QVERIFY(w.session().viewerMode);
    QVERIFY(p.about->titleIsRed());
    QCOMPARE(road::menuState(w), u"Open"_s);
    openRecord(p, record);

    QVERIFY(p.dialogs.errors.isEmpty());
    const korvel::ui::FileDialogRequest &request = p.dialogs.openRequests.front();
    QCOMPARE(request.title, u"Загрузка данных оценки деятельности"_s);
    QCOMPARE(QDir(request.initialFolder), QDir(p.recordFolder()));
    QCOMPARE(request.filter, u"CRY files (*.cry)"_s);

    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), u"Open|Data*|Chart|Save*"_s);
    QVERIFY(w.session().scores == Varied);
    QVERIFY(!w.session().isSaved);
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::pressedPosition(w), 7);
    QCOMPARE(road::markState(w), QString(16, u'1'));
    QCOMPARE(w.laSubjectName->text(), Self.subjectName);
    QCOMPARE(w.laSubjectJob->text(), Self.subjectJob);
    QCOMPARE(w.laAssInfo->text(), u"Самооценка"_s);
    QCOMPARE(w.laDate->text(), dateOfRating);
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.edSubjectName->text(), Self.subjectName);

    // The chart was drawn with the detail strip reset to competency 1.
    QVERIFY(!w.paComp->isHidden());
    QCOMPARE(w.cbComp->currentText(), u"1 Competency"_s);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 0));
    const QImage chart
        = korvel::chart::renderRadarChart(w.session(), p.settings.chartFooterText, { 1021, 655 });
    QVERIFY(road::sameImage(w.Image360->image(), chart));
    const qint64 drawn = w.Image360->image().cacheKey();

    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), u"Open|Data|Chart*|Save"_s);

    pickInDetailStrip(w, 4);
    QCOMPARE(w.cbComp->currentText(), u"5 Competency"_s);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 4));
    QVERIFY(w.meComp->toPlainText().contains(u"\n4. "_s) && w.meComp->toPlainText().contains(u"\n5. "_s));
    pickInDetailStrip(w, 4);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 4));
    pickInDetailStrip(w, 15);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 15));
    // A hand-typed text that names no entry picks nothing.
    w.cbComp->lineEdit()->setText(u"Competency 3"_s);
    QTest::keyClick(w.cbComp->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 15));

    // Switching screens shows the picture drawn at opening.
    w.mmData->trigger();
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), u"Open|Data*|Chart|Save*"_s);
    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(w.Image360->image().cacheKey(), drawn);

    // "Save" writes the chart's own pixels as GIF87a.
    QVERIFY(QDir().mkpath(p.path(u"Результаты"_s)));
    const QString picture = p.path(u"Результаты/Иванов И.И..gif"_s);
    const QString typedBare = p.path(u"Результаты/chart"_s);
    p.dialogs.filesToSave = { picture, typedBare };
    w.mmSaveChart->trigger();
    const korvel::ui::FileDialogRequest &save = p.dialogs.saveRequests.back();
    QCOMPARE(save.title, u"Запись графика результатов оценки в gif.файл"_s);
    QCOMPARE(save.filter, u"CRY files (*.cry)"_s);
    QCOMPARE(save.fileName, picture);
    QVERIFY(save.confirmOverwrite);
    w.mmSaveChart->trigger();

    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), u"Open|Data|Chart*|Save"_s);
    for (const QString &path : { picture, typedBare }) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.read(6), QByteArray("GIF87a"));
        const QImage decoded = decodeGif(path);
        QCOMPARE(decoded.size(), QSize(1021, 655));
        QVERIFY(road::sameImage(decoded, chart));
    }
}

void ViewerRoadTest::badFilesChangeNothing_data()
{
    QTest::addColumn<bool>("recordOpenFirst");
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged record, chart in front") << true << u"damaged"_s;
    QTest::newRow("one letter changed, rating screen") << true << u"letter"_s;
    QTest::newRow("foreign file, nothing opened yet") << false << u"foreign"_s;
    QTest::newRow("empty file, chart in front") << true << u"empty"_s;
    QTest::newRow("score of 14, chart in front") << true << u"score14"_s;
    QTest::newRow("score line no number, chart in front") << true << u"notanumber"_s;
    QTest::newRow("missing file, nothing opened yet") << false << u"missing"_s;
    QTest::newRow("cancelled, chart in front") << true << u"cancel"_s;
}

void ViewerRoadTest::badFilesChangeNothing()
{
    QFETCH(bool, recordOpenFirst);
    QFETCH(QString, kind);
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    if (recordOpenFirst) {
        openRecord(p, writeRecord(p, u"good.cry"_s, 3, Colleague, Varied));
        w.mmChart->trigger();
        pickInDetailStrip(w, 6);
    }

    QString path;
    QStringList scores;
    for (int s : Varied)
        scores.append(QString::number(s));
    if (kind == u"damaged") {
        QFile good(writeRecord(p, u"other.cry"_s, 0, Self, Varied));
        QVERIFY(good.open(QIODevice::ReadOnly));
        path = p.path(u"damaged.cry"_s);
        writeLetters(path, good.readAll().chopped(40));
    } else if (kind == u"letter") {
        QFile good(writeRecord(p, u"other.cry"_s, 0, Self, Varied));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray letters = good.readAll();
        char &middle = letters[letters.size() / 2];
        middle = middle == 'a' ? 'b' : 'a';
        path = p.path(u"letter.cry"_s);
        writeLetters(path, letters);
        w.mmData->trigger();
    } else if (kind == u"empty") {
        path = p.path(u"empty.cry"_s);
        writeLetters(path, {});
    } else if (kind == u"foreign") {
        path = p.path(u"notes.cry"_s);
        writeLetters(path, "Just some notes, not a record.\n");
    } else if (kind == u"score14") {
        scores[5] = u"14"_s;
        path = writeCraftedRecord(p, u"fourteen.cry"_s, scores);
    } else if (kind == u"notanumber") {
        scores[9] = u"9a"_s;
        path = writeCraftedRecord(p, u"letters.cry"_s, scores);
    } else if (kind == u"missing") {
        path = p.path(u"nowhere.cry"_s);
    }

    const AssessmentSession before = w.session();
    const Screen screen = road::screenOf(w);
    const QString menus = road::menuState(w);
    const qint64 picture = w.Image360->image().cacheKey();
    const QString detail = w.meComp->toPlainText();
    const QString marks = road::markState(w);
    const QString header = w.laSubjectName->text() + w.laAssInfo->text() + w.laDate->text();

    openRecord(p, path);

    QCOMPARE(p.dialogs.errors.size(), kind == u"cancel" ? 0 : 1);
    QVERIFY(sameSession(w.session(), before));
    QCOMPARE(road::screenOf(w), screen);
    QCOMPARE(road::menuState(w), menus);
    QCOMPARE(w.Image360->image().cacheKey(), picture);
    QCOMPARE(w.meComp->toPlainText(), detail);
    QCOMPARE(road::markState(w), marks);
    QCOMPARE(w.laSubjectName->text() + w.laAssInfo->text() + w.laDate->text(), header);
    if (kind == u"missing")
        QVERIFY(p.dialogs.errors.front().contains(QDir::toNativeSeparators(path)));
    if (kind == u"notanumber")
        QVERIFY2(p.dialogs.errors.front().contains(u"'9a'"_s), qPrintable(p.dialogs.errors.front()));
}

void ViewerRoadTest::secondRecordFromChartScreen()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    const QString self = writeRecord(p, u"self.cry"_s, 0, Self, Varied);
    Scores other = Varied;
    std::reverse(other.begin(), other.end());
    const QString colleague = writeRecord(p, u"colleague.cry"_s, 3, Colleague, other);

    openRecord(p, self);
    w.mmChart->trigger();
    pickInDetailStrip(w, 9);
    openRecord(p, colleague);

    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), u"Open|Data*|Chart|Save*"_s);
    QCOMPARE(w.laAssInfo->text(), u"Оценка коллеги"_s);
    QCOMPARE(w.laAssessorName->text(), Colleague.assessorName);
    QCOMPARE(w.laAssessorJob->text(), Colleague.assessorJob);
    QVERIFY(!w.laAssessorName->isHidden() && !w.laAssessorJob->isHidden());
    QCOMPARE(w.laDate->text(), u"05.03.2004"_s);
    QCOMPARE(road::pressedPosition(w), 7);
    // The record's form counts as chosen, without the choice's own event.
    QCOMPARE(w.cbForm->currentIndex(), 3);
    QCOMPARE(w.cbForm->currentText(), u"Оценка коллеги"_s);
    QVERIFY(w.gbSubject->isHidden() && w.gbAssessor->isHidden());
    QCOMPARE(w.cbComp->currentText(), u"1 Competency"_s);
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
    p.dialogs.filesToSave = { QString() };
    w.mmSaveChart->trigger();
    QCOMPARE(p.dialogs.saveRequests.back().fileName,
        korvel::chart::suggestedPictureFilePath(w.programFolder(), w.session()));
    QVERIFY(p.dialogs.saveRequests.back().fileName.endsWith(u"/Результаты/Петров П.П.-Сидоров С.С..gif"_s));
}

void ViewerRoadTest::firstCompetencyUnrated()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    Scores scores = Varied;
    scores[0] = 0;
    scores[12] = 0;
    openRecord(p, writeRecord(p, u"partial.cry"_s, 1, Colleague, scores));

    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::pressedPosition(w), 0);
    QCOMPARE(road::markState(w), u"0111111111110111"_s);
    QCOMPARE(w.meComp->toPlainText(), detailShown(w, 0));
    QCOMPARE(w.meComp->toPlainText().split(u'\n').size(), 2);

    // Rating it on the viewer's rating screen works as in a session.
    p.rate(5);
    QCOMPARE(int(w.session().scores[0]), 5);
    QCOMPARE(road::highlightedLabel(w), 1);
    QCOMPARE(road::pressedPosition(w), int(scores[1]));
}

void ViewerRoadTest::markupInARecordIsShownAsText()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    const Program::People forged { u"<font color=red size=6>ПРОВЕРЕНО</font>"_s, u"<b>Директор</b>"_s,
        u"<i>Сидоров</i>"_s,
        u"<a href=\"http://example.org\">проверено отделом кадров, принято, подписано, утверждено</a>"_s };
    openRecord(p, writeRecord(p, u"forged.cry"_s, 4, forged, Varied));
    QVERIFY(p.dialogs.errors.isEmpty());

    QCOMPARE(shownText(w.laSubjectName), forged.subjectName);
    QCOMPARE(shownText(w.laSubjectJob), forged.subjectJob);
    QCOMPARE(shownText(w.laAssessorName), forged.assessorName);
    QCOMPARE(shownText(w.laAssessorJob), forged.assessorJob);
    QCOMPARE(shownText(w.laDate), u"05.03.2004"_s);
    // The job too long for its place is cut; its tool tip holds it whole.
    QVERIFY(!w.laAssessorJob->toolTip().isEmpty());
    QCOMPARE(shownToolTip(w.laAssessorJob), forged.assessorJob);

    // A score line that is no number is quoted in the error, and must stay
    // a quotation.
    QStringList scores(16, u"5"_s);
    scores[3] = u"<h1>Запись проверена и принята</h1>"_s;
    openRecord(p, writeCraftedRecord(p, u"heading.cry"_s, scores));
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().startsWith(
                 u"'<h1>Запись проверена и принята</h1>' is not a valid integer value"_s),
        qPrintable(p.dialogs.errors.front()));
}

void ViewerRoadTest::pictureIntoMissingFolder()
{
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    openRecord(p, writeRecord(p, u"self.cry"_s, 0, Self, Varied));
    w.mmChart->trigger();

    const QString picture = p.path(u"Результаты/Иванов И.И..gif"_s);
    p.dialogs.filesToSave = { picture };
    w.mmSaveChart->trigger();

    QCOMPARE(p.dialogs.saveRequests.back().fileName, picture);
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QDir::toNativeSeparators(picture)),
        qPrintable(p.dialogs.errors.front()));
    QVERIFY(!QFileInfo::exists(p.path(u"Результаты"_s)));
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), u"Open|Data|Chart*|Save"_s);
}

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
    if (fullDisk && !disk.mounted())
        QSKIP(disk.why().c_str());
    p.aboutOk(u"vexa"_s);
    openRecord(p, writeRecord(p, u"self.cry"_s, 0, Self, Varied));
    w.mmChart->trigger();

    const QString picture = (fullDisk ? disk.path() : p.folder.path()) + u"/Иванов И.И..gif"_s;
    const QByteArray oldPicture = "GIF87a, the picture saved before";
    writeLetters(picture, oldPicture);
    if (fullDisk)
        QVERIFY(disk.fill());
    p.dialogs.filesToSave = { picture };
    {
        std::optional<failing_disk::FileSizeLimit> limit;
        if (!fullDisk) {
            limit.emplace(4096);
            if (!limit->active())
                QSKIP("no file size limit on this system");
        }
        w.mmSaveChart->trigger();
    }

    QCOMPARE(p.dialogs.errors.size(), 1);
    const QString error = p.dialogs.errors.front();
    const QString named = u"Не удалось записать файл "_s + QDir::toNativeSeparators(picture) + u": "_s;
    QVERIFY2(error.startsWith(named) && error.size() > named.size(), qPrintable(error));
    QFile kept(picture);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), oldPicture);
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), u"Open|Data|Chart*|Save"_s);
}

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
    p.aboutOk(u"МУЧФ"_s);
    QVERIFY(w.session().viewerMode);
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(road::menuState(w), u"Open"_s);
    QVERIFY(!w.gbForm->isHidden() && !w.gbAssessor->isHidden());

    // A session started while "Open" is offered keeps it.
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), u"Новый сеанс|Сохранить данные*|Open"_s);

    // "Новый сеанс" hides it; any later OK offers it again, the form choice
    // stays as it was.
    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();
    QCOMPARE(road::menuState(w), QString());
    p.aboutOk(u"wrong"_s);
    QCOMPARE(road::menuState(w), u"Open"_s);
    QVERIFY(p.about->titleIsRed());
    QCOMPARE(road::screenOf(w), Screen::Registration);

    // Without a form the viewer's Enter starts a session unchecked.
    w.cbForm->lineEdit()->setText(u"?"_s);
    QCOMPARE(w.session().formKind, -1);
    const QString caption = w.windowTitle();
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.laAssInfo->text(), QString());
    QVERIFY(w.laAssessorName->isHidden() && w.laAssessorJob->isHidden());
    QCOMPARE(w.laSubjectName->text(), QString());
    QCOMPARE(road::highlightedLabel(w), 0);
    QCOMPARE(road::menuState(w), u"Новый сеанс|Сохранить данные*|Open"_s);
    QVERIFY(p.dialogs.questions.size() == 1 && p.dialogs.errors.isEmpty());
}

void ViewerRoadTest::registrationFollowsTheFormOfAnOpenedRecord()
{
    Program p;
    TForm1 &w = *p.window;
    p.registerAndEnter(0, Self);
    QVERIFY(w.gbAssessor->isHidden());
    p.aboutOk(u"vexa"_s);
    openRecord(p, writeRecord(p, u"manager.cry"_s, 1, Colleague, Varied));
    QVERIFY(p.dialogs.errors.isEmpty());

    p.dialogs.yesNoAnswers = { false };
    w.mmNew->trigger();
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QCOMPARE(w.cbForm->currentText(), u"Оценка руководителя"_s);
    QVERIFY(!w.gbSubject->isHidden());
    QCOMPARE(w.gbSubject->title(), u"Данные оцениваемого"_s);
    QVERIFY(!w.gbAssessor->isHidden());
    QCOMPARE(w.edAssessorName->text(), Colleague.assessorName);

    // The assessor's fields are there to be filled, and Enter starts.
    Program::retype(w.edSubjectName, u"Кузнецов К.К."_s);
    Program::retype(w.edSubjectJob, u"Технолог"_s);
    Program::retype(w.edAssessorName, u"Орлов О.О."_s);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(w.session().formKind, 1);
    QCOMPARE(w.session().assessorName, u"Орлов О.О."_s);
}

void ViewerRoadTest::viewersSaveAsksForTheFile()
{
    // An analyst rating a session saves it where he chooses; a cancelled
    // dialog keeps the session as it was.
    Program p;
    TForm1 &w = *p.window;
    p.aboutOk(u"vexa"_s);
    p.chooseForm(3);
    Program::type(w.edSubjectName, Colleague.subjectName);
    Program::type(w.edSubjectJob, Colleague.subjectJob);
    Program::type(w.edAssessorName, Colleague.assessorName);
    Program::type(w.edAssessorJob, Colleague.assessorJob);
    QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
    for (int position : Varied)
        QTest::mouseClick(w.scaleButtons[std::size_t(position - 1)], Qt::LeftButton);
    const AssessmentSession rated = w.session();

    p.dialogs.yesNoAnswers = { true };
    p.dialogs.filesToSave = { QString() };
    w.mmNew->trigger();
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(1));
    const korvel::ui::FileDialogRequest &request = p.dialogs.saveRequests.front();
    QCOMPARE(request.fileName, p.recordFolder() + u"/Петров П.П. - Сидоров С.С..cry"_s);
    QCOMPARE(QDir(request.initialFolder), QDir(p.recordFolder()));
    QCOMPARE(request.filter, u"CRY files (*.cry)"_s);
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QVERIFY(sameSession(w.session(), rated));
    QCOMPARE(road::markState(w), QString(16, u'1'));

    const QString chosen = p.path(u"chosen.cry"_s);
    p.dialogs.yesNoAnswers = { true };
    p.dialogs.filesToSave = { chosen };
    w.mmNew->trigger();
    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::screenOf(w), Screen::Registration);
    QVERIFY(w.laSaved->isHidden());
    const korvel::records::RecordOpenResult read
        = korvel::records::readRecordFile(chosen, p.settings.recordKey, korvel::session::NoForm);
    QVERIFY2(read.record.has_value(), qPrintable(read.error));
    QVERIFY(read.record->scores == rated.scores);
    QVERIFY(QDir(p.recordFolder()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(ViewerRoadTest)
#include "tst_viewerroad.moc"
