#pragma once

#include <QFont>
#include <QString>

namespace korvel::ui {

// The family to ask for: the layout's own where it is installed, otherwise its
// metric-compatible Liberation twin, so texts keep the width they were laid
// out for ("MS Sans Serif" -> "Liberation Sans", "Times New Roman" ->
// "Liberation Serif", "Courier New" -> "Liberation Mono"). Any other family
// is returned as it is.
QString installedFamily(const QString &designFamily);

// The layout gives character heights in pixels at 96 dpi; asking for pixels
// keeps the controls' texts inside their fixed sizes on any screen.
QFont designFont(const QString &designFamily, int pixelSize);

} // namespace korvel::ui
