#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringView>

#include <utility>

namespace korvel::ui {

namespace {

QString lookUpFamily(const QString &designFamily)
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

} // namespace

QString installedFamily(const QString &designFamily)
{
    // Asking fontconfig whether a family is installed costs about a
    // millisecond, and the window asks for the same three families dozens of
    // times while it is built. The program installs no fonts of its own, so
    // the answer holds for the whole run. Widgets live on one thread.
    static QHash<QString, QString> known;
    auto found = known.constFind(designFamily);
    if (found == known.cend())
        found = known.insert(designFamily, lookUpFamily(designFamily));
    return *found;
}

QFont designFont(const QString &designFamily, int pixelSize)
{
    QFont font(installedFamily(designFamily));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace korvel::ui
