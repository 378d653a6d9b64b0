#include "records/ProgramFolders.h"
#include "records/ProgramSettings.h"
#include "ui/About.h"
#include "ui/Shell.h"
#include "ui/UserDialogs.h"
#include "ui/u360.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <optional>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// Qt alone would abort with a message about platform plugins.
static bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}
#else
static bool hasDisplay()
{
    return true;
}
#endif

int main(int argc, char *argv[])
{
    korvel::ui::prepareProcess();
    if (!hasDisplay()) {
        std::fputs("KORVEL.360 is a desktop program and needs a graphical display "
                   "(DISPLAY or WAYLAND_DISPLAY is not set).\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    // The name the desktop lists the program under. Not the display name: Qt
    // would append that to every window caption.
    QCoreApplication::setApplicationName(QStringLiteral("KORVEL.360rer.ZeZ"));
    QCoreApplication::setOrganizationName(QStringLiteral("KORVEL"));
    // From a pixmap: an icon from a file name without suffix would load the
    // MIME database to learn the picture's type.
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/MAINICON"))));

    // The interface is Russian whatever the system's language: Qt's own
    // buttons and file dialogs too, where its translations are installed or
    // built in (Windows).
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(&qtTranslator);

    QString settingsProblem;
    const korvel::records::ProgramSettings settings
        = korvel::records::loadProgramSettings(korvel::records::programSettingsFilePath(), &settingsProblem);

    korvel::ui::QtUserDialogs dialogs;
    const std::unique_ptr<korvel::ui::Shell> shell = korvel::ui::createPlatformShell();
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    // Beside the executable where it can be written (a kiosk, a portable
    // copy), otherwise the user's own folders: an installed program lies
    // where users cannot write.
    const korvel::records::ProgramFolders folders
        = korvel::records::chooseProgramFolders(programFolder, korvel::records::userDataFolder(), settings);
    korvel::records::createFoldersAtStart(folders);

    // The start screen first: what it does not show is built right after it
    // is on screen.
    korvel::ui::TForm1 form(dialogs, *shell, settings, programFolder, nullptr,
        korvel::ui::TForm1::Construction::StartScreenFirst);
    form.setProgramFolders(folders);
    // A child of the main window, so it stays above the full-screen window and
    // never keeps the program alive once the main window has closed. Hidden
    // until asked for, it is made with the rest the start screen does not
    // show, before the system menu can ask for it.
    std::optional<korvel::ui::TAboutBox> about;
    QObject::connect(&form, &korvel::ui::TForm1::panelContentsBuilt, &form, [&] {
        about.emplace(settings.viewerAccessCode, &form);
        form.setAboutBox(&*about);
    });
    shell->showMainWindow(&form);

    if (!settingsProblem.isEmpty()) {
        // Once the window is up, so the box has something to stand on.
        QTimer::singleShot(0, &form, [&] { dialogs.showError(&form, settingsProblem); });
    }
    return application.exec();
}
