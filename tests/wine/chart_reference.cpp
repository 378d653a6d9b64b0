// The chart picture of the first record of the set, drawn and written by the
// Windows build's own chart code from the session as it was before it went
// into a file. The program under Wine, reading that file, must save the same
// picture byte for byte: it decoded every field the chart shows.

#include "RecordSet.h"

#include "chart/GifWriter.h"
#include "chart/RadarChart.h"
#include "records/ProgramSettings.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: wine_chart_reference OUT.gif\n", stderr);
        return 2;
    }
    const korvel::session::AssessmentSession session = korvel::winetest::recordSet().front().session;
    const QImage image
        = korvel::chart::renderRadarChart(session, korvel::records::defaultProgramSettings().chartFooterText);
    QString error;
    if (!korvel::chart::writeGifFile(QString::fromLocal8Bit(argv[1]), image, &error)) {
        std::fprintf(stderr, "wine_chart_reference: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
