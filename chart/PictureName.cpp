/*
 * Builds the path proposed for a saved chart picture by joining folder, cleaned names and
 * extension; it only composes strings.
 */
#include "PictureName.h"

#include "session/SafeFileName.h"

namespace korvel::chart {

QString pictureFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("Результаты") + u'/';
}

QString suggestedPictureFilePath(const QString &programFolder, const session::AssessmentSession &session)
{
    return pictureFolder(programFolder) + suggestedPictureFileName(session);
}

QString suggestedPictureFileName(const session::AssessmentSession &session)
{
    QString name = session::safeFileName(session.subjectName);
    // With formKind 0 the assessor's name is left out, even if the session holds one.
    if (session.formKind > 0)
        name += QStringLiteral("-") + session::safeFileName(session.assessorName);
    return name + QStringLiteral(".gif");
}

} // namespace korvel::chart
