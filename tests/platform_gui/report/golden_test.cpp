// Golden tests of the preparation: every golden/NAME.xml template is
// prepared over the datasets of NAME.data (when there is one) and its pages,
// dumped as text, must equal NAME.out; a template that fails must fail with
// the message NAME.out holds after "error: ". A differing result is written
// to NAME.actual beside the template.
#include "reptestsupport.h"

#include "platform/report/repcommon.h"
#include "platform/report/repformat.h"
#include "platform/report/reptemplate.h"
#include "support/testfiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tamsel::report;
using namespace tamsel::test;

namespace {

class GoldenReport : public ::testing::TestWithParam<QString> {};

TEST_P(GoldenReport, PreparesAsRecorded) {
    const QString base = sourceDir() + QStringLiteral("/tests/platform_gui/report/golden/") + GetParam();
    RepFormatSettings().DecimalSeparator = QLatin1Char(',');
    RepFormatSettings().ThousandSeparator = QLatin1Char(' ');
    const auto dataSets = LoadTestDataSets(readTextFile(base + QStringLiteral(".data")));
    TRepReport report;
    QString actual;
    try {
        report.LoadFromFile(base + QStringLiteral(".xml"));
        actual = DumpPrepared(*report.Prepare());
    } catch (const ERepError& e) {
        actual = QStringLiteral("error: ") + e.message() + QLatin1Char('\n');
    }
    const QString expected = readTextFile(base + QStringLiteral(".out"));
    if (actual != expected)
        writeTextFile(base + QStringLiteral(".actual"), actual);
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << "see " << base.toStdString() << ".actual";
}

QStringList goldenNames() {
    QStringList names;
    const QDir dir(sourceDir() + QStringLiteral("/tests/platform_gui/report/golden"));
    for (const QString& f : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        names << f.chopped(4);
    return names;
}

std::string testName(const ::testing::TestParamInfo<QString>& info) {
    QString n = info.param;
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return n.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Templates, GoldenReport, ::testing::ValuesIn(goldenNames()), testName);

} // namespace
