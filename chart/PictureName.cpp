#include "PictureName.h"

#include "session/SafeFileName.h"

using namespace Qt::StringLiterals;

namespace korvel::chart {

QString pictureFolder(const QString &programFolder)
{
    return programFolder + u"Результаты"_s + u'/';
}

QString suggestedPictureFilePath(const QString &programFolder, const session::AssessmentSession &session)
{
    return pictureFolder(programFolder) + suggestedPictureFileName(session);
}

QString suggestedPictureFileName(const session::AssessmentSession &session)
{
    QString name = session::safeFileName(session.subjectName);
    if (session.formKind > 0)
        name += u"-"_s + session::safeFileName(session.assessorName);
    return name + u".gif"_s;
}

} // namespace korvel::chart
