#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QStringView>

#include <utility>

using namespace Qt::StringLiterals;

namespace korvel::ui {

QString installedFamily(const QString &designFamily)
{
    static constexpr std::pair<QStringView, QStringView> twins[] = {
        { u"MS Sans Serif", u"Liberation Sans" },
        { u"Times New Roman", u"Liberation Serif" },
        { u"Courier New", u"Liberation Mono" },
    };
    if (QFontDatabase::hasFamily(designFamily))
        return designFamily;
    for (const auto &[design, twin] : twins) {
        if (designFamily.compare(design, Qt::CaseInsensitive) == 0)
            return twin.toString();
    }
    return designFamily;
}

QFont designFont(const QString &designFamily, int pixelSize)
{
    QFont font(installedFamily(designFamily));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace korvel::ui
