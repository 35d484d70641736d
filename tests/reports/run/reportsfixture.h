// Shared set-up of the report module tests: the script host on a fresh
// SQLite database with the program tables, the report data module, and
// helpers that store templates in MX_REP and find the preview windows.
#pragma once

#include "data/languagesettings.h"
#include "platform/widgets/reppreview.h"
#include "reports/repdatamd.h"
#include "reports/reppreviewfm.h"
#include "script/host/hostfixture.h"
#include "support/widgets/find.h"
#include "support/widgets/previewanswers.h"

#include <QApplication>
#include <QCoreApplication>

namespace tamsel::test {

class ReportsTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        data::SetLanguageLoaded(true);
        reports = std::make_unique<reports::TRepDataMd>();
        previousUi = report::SetRepPreviewUi(&previewUi);
        reports::LastReportId() = 0;
        reports::LastReportName().clear();
    }
    void TearDown() override {
        reports.reset();
        flushDeletes();
        report::SetRepPreviewUi(previousUi);
        tearDownHost();
        data::SetLanguageLoaded(false);
    }

    // A template row of MX_REP (REPDATA as given, NULL when null).
    void storeTemplate(int id, const QString& name, const QByteArray& data, int parent = 0, int isFolder = 0) {
        exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values (?, ?, ?, ?, ?, ?)"),
             {id, parent, name, name.toUpper(), isFolder, data.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(data)});
    }

    // Speller scales that write their units in digits, money "DIG" (roubles
    // and kopecks in words) and integer "KG", loaded as a login loads them.
    void loadDigitScales() {
        exec(QStringLiteral("insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, DNAME1, DNAME2, DNAME3, "
                            "DPOL, ISINT) values ('DIG', 'Рубли цифрами', 'Рубль', 'Рубля', 'Рублей', 'MD', "
                            "'Копейка', 'Копейки', 'Копеек', 'FD', 0)"));
        exec(QStringLiteral("insert into MX_STR (CODE, DESCR, ONAME1, ONAME2, ONAME3, OPOL, ISINT) "
                            "values ('KG', 'Килограммы', 'Килограмм', 'Килограмма', 'Килограммов', 'MD', 1)"));
        reports->LoadSpellerScales();
    }

    // Every open preview window, by object name.
    static QList<reports::TRepPreviewFm*> previews() {
        QList<reports::TRepPreviewFm*> out;
        for (reports::TRepPreviewFm* fm : TopLevels<reports::TRepPreviewFm>())
            if (!fm->objectName().isEmpty())
                out << fm;
        return out;
    }
    static reports::TRepPreviewFm* preview(const QString& name) {
        for (reports::TRepPreviewFm* fm : previews())
            if (fm->objectName() == name)
                return fm;
        return nullptr;
    }
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static int liveWindows() { return int(TopLevels<reports::TRepPreviewFm>().size()); }

    std::unique_ptr<reports::TRepDataMd> reports;
    TAnsweringPreviewUi previewUi;
    report::TRepPreviewUi* previousUi = nullptr;
};

// A one-band template whose title memo shows text.
inline QByteArray TitleTemplate(const QString& text, const QString& title = QString()) {
    return QStringLiteral("<tamsel-report version=\"1\" title=\"%2\"><page name=\"P\">"
                          "<band name=\"T\" type=\"report-title\" height=\"30\">"
                          "<memo name=\"M\" width=\"400\" height=\"30\"><text>%1</text></memo>"
                          "</band></page></tamsel-report>")
        .arg(text.toHtmlEscaped(), title.toHtmlEscaped())
        .toUtf8();
}

} // namespace tamsel::test
