// What the program sets up before its first window, tried in child processes
// so that a fatal signal ends the child, not the test.

#include "records/ProgramSettings.h"
#include "records/RecordFile.h"
#include "ui/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

korvel::session::AssessmentSession selfSession()
{
    korvel::session::AssessmentSession s;
    s.formKind = korvel::session::SelfAssessment;
    s.subjectName = QStringLiteral("Иванов И.И.");
    s.subjectJob = QStringLiteral("Инженер-механик");
    s.dateText = QStringLiteral("22.12.2026");
    s.scores.fill(7);
    return s;
}

enum ChildEnd { SaveFailedWithMessage = 0, SaveSucceeded = 1, MessageWithoutFile = 2 };

// A child that saves a record under a file size limit of 16 bytes, with or
// without the program's start-up; returns its wait status.
int saveInChildUnderFileSizeLimit(const QString &path, bool startedAsTheProgram)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL); // whatever the test runner left
        const rlimit noCore = {};
        setrlimit(RLIMIT_CORE, &noCore);
        if (startedAsTheProgram)
            korvel::ui::prepareProcess();
        rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        korvel::session::AssessmentSession s = selfSession();
        QString error;
        const bool saved = korvel::records::saveRecordFile(
            path, s, korvel::records::defaultProgramSettings().recordKey, &error);
        if (saved)
            _exit(SaveSucceeded);
        _exit(error.contains(QDir::toNativeSeparators(path)) ? SaveFailedWithMessage : MessageWithoutFile);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

} // namespace
#endif

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileSizeLimitFailsTheSaveInsteadOfEndingTheProgram()
    {
#ifndef Q_OS_UNIX
        QSKIP("file size limits and SIGXFSZ are POSIX");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Иванов И.И..cry"));
        QByteArray old(200, 'a');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }

        // Without the start-up the limit kills: the case the start-up is for.
        const int bare = saveInChildUnderFileSizeLimit(path, false);
        QVERIFY2(WIFSIGNALED(bare) && WTERMSIG(bare) == SIGXFSZ, qPrintable(QString::number(bare)));

        const int started = saveInChildUnderFileSizeLimit(path, true);
        QVERIFY2(WIFEXITED(started), qPrintable(QString::number(started)));
        QCOMPARE(WEXITSTATUS(started), int(SaveFailedWithMessage));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
#endif
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
