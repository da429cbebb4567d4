// The format list's column widths for each screen density of the table, as computed and
// as the real window sets them on a screen of that density, the last one at least that wide
// (VANTRELO_TEST_DPI names the density; without it the screen is taken as it comes).
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <bit>
#include <cstdint>

#include "dialog/column_scale.h"
#include "tests/ui/ui_test_support.h"

using namespace vantrelo;
using namespace vantrelo::testing;

namespace {

struct DensityRow {
    int dpi;
    float scale;
    int widths[3];
};

const DensityRow kDensities[] = {
    {72, 0.75F, {67, 67, 165}},         {96, 1.0F, {90, 90, 221}},
    {97, 1.0710417F, {96, 96, 236}},    {120, 1.3250000F, {119, 119, 292}},
    {144, 1.5900000F, {143, 143, 351}}, {192, 2.1199999F, {190, 190, 468}},
};

const DensityRow* RowFor(int dpi) {
    for (const DensityRow& row : kDensities) {
        if (row.dpi == dpi) return &row;
    }
    return nullptr;
}

}  // namespace

class ColumnScaleTest : public QObject {
    Q_OBJECT

  private slots:
    void scaleAndWidthsForEachDensity() {
        for (const DensityRow& row : kDensities) {
            const float scale = ColumnScaleForDpi(row.dpi);
            // Bit for bit: the widths hang on the last digit.
            QCOMPARE(std::bit_cast<std::uint32_t>(scale), std::bit_cast<std::uint32_t>(row.scale));
            for (int column = 0; column < kColumnCount; ++column) {
                QCOMPARE(ScaledColumnWidth(scale, kColumnBaseWidths[column]), row.widths[column]);
            }
        }
    }

    void windowSetsTheColumnsForItsScreen() {
        ResetSharedState();
        const QByteArray wanted = qgetenv("VANTRELO_TEST_DPI");
        MainDialog dialog(VANTRELO_SHIPPED_CATALOGUE);
        const int dpi = qRound(dialog.screen()->logicalDotsPerInchX());
        if (!wanted.isEmpty()) QCOMPARE(dpi, wanted.toInt());
        const DensityRow* row = RowFor(dpi);
        if (row == nullptr) QSKIP("the screen's density is not one of the table");
        QCOMPARE(g_columnScale, row->scale);
        QTableWidget* list = dialog.FormatList();
        QCOMPARE(list->columnWidth(0), row->widths[0]);
        QCOMPARE(list->columnWidth(1), row->widths[1]);
        // The last one takes the room the list has beside the others, but never less.
        const int free = list->viewport()->width() - row->widths[0] - row->widths[1];
        QCOMPARE(list->columnWidth(2), qMax(row->widths[2], free));
    }
};

QTEST_MAIN(ColumnScaleTest)
#include "column_scale_test.moc"
