#pragma once

#include "session/AssessmentSession.h"

#include <QString>

namespace korvel::chart {

// programFolder must end with a separator, as the program folder is kept:
// "/opt/korvel/" gives "/opt/korvel/Результаты/". The folder is never created.
QString pictureFolder(const QString &programFolder);

// pictureFolder + subject + ("-" + assessor, for the forms with an assessor)
// + ".gif". The names keep their blanks and dots ("Иванов И.И." gives
// "Иванов И.И..gif"); only what cannot stand in a file name is replaced, so a
// name can never lead out of the folder.
QString suggestedPictureFilePath(const QString &programFolder, const session::AssessmentSession &session);
// The same name without a folder, for a picture folder chosen elsewhere.
QString suggestedPictureFileName(const session::AssessmentSession &session);

} // namespace korvel::chart
