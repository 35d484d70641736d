// The reference-book grid picker through its entry control: loading when
// the grid is entered, filters (an apostrophe in the text, a text that
// tries to change the statement), the failures, the record counter, the
// rows kept between openings, sorting and type-ahead, Cancel.
#include "pickersfixture.h"

#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"
#include "workbench/gridhelper.h"
#include "workbench/mxpickers.h"
#include "workbench/spronefm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

class GridPicker : public test::PickerTest {
protected:
    void SetUp() override {
        test::PickerTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(500, 200);
        grid = new TMxEnterOneGrid(window.get());
        grid->setObjectName("CLIENT");
        grid->move(10, 10);
        grid->SetEmptyText("<не выбран>");
        grid->SetSQLText("select ID, NAME, CITY from CLIENTS where 1 = 1 #FILTER order by NAME");
        grid->Form()->FieldId = "ID";
        grid->Form()->FieldName = "NAME";
        grid->Form()->SetColumnDefs("Клиент=NAME,Город=CITY,Код=ID");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), tamsel::test::kDeadlineMs));
    }
    void TearDown() override {
        window.reset();
        test::PickerTest::TearDown();
    }
    // F2 on the control, act in the picker.
    void open(std::function<void(TSprOneFm*)> act) {
        test::WhenModal([act](QWidget* modal) { act(static_cast<TSprOneFm*>(modal)); });
        grid->EditName()->setFocus();
        QTest::keyClick(grid->EditName(), Qt::Key_F2);
    }
    static int rows(TSprOneFm* p) { return p->CopyDataSet() ? p->CopyDataSet()->recordCount() : -1; }
    static QString current(TSprOneFm* p, const char* field) {
        return p->CopyDataSet()->fieldByName(field).asString();
    }

    std::unique_ptr<QWidget> window;
    TMxEnterOneGrid* grid = nullptr;
};

} // namespace

TEST_F(GridPicker, WithoutFiltersTheRowsLoadWhenTheGridIsEntered) {
    open([](TSprOneFm* p) {
        EXPECT_TRUE(p->Panel1->isHidden());
        EXPECT_EQ(p->objectName(), "CLIENT_Spr");
        EXPECT_TRUE(p->DBGrid1->hasFocus());
        EXPECT_EQ(rows(p), 6);
        EXPECT_EQ(p->RefreshImage(), 3);
        EXPECT_EQ(p->DBGrid1->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant("Клиент"));
        EXPECT_EQ(p->StatusText(), "1 / 6");
        QTest::keyClick(p->DBGrid1, Qt::Key_Down);
        QTest::keyClick(p->DBGrid1, Qt::Key_Down);
        EXPECT_EQ(p->StatusText(), "3 / 6");
        QTest::keyClick(p->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(grid->EditName()->text(), "Иванов Иван");
    EXPECT_EQ(grid->Form()->ChosenId, QVariant(1));
    EXPECT_FALSE(data::GetSQLText(grid->SQLIndex()).contains("#FILTER"));

    // The rows of the last refresh come back without reading the table.
    exec("insert into CLIENTS (ID, NAME) values (7, 'Абрамов Юрий')");
    open([](TSprOneFm* p) {
        EXPECT_EQ(rows(p), 6);
        p->RefreshA->trigger(); // F10 reads again
        EXPECT_EQ(rows(p), 7);
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
    // Esc keeps the value.
    EXPECT_EQ(grid->EditName()->text(), "Иванов Иван");
    EXPECT_EQ(grid->Form()->ChosenId, QVariant(1));
}

TEST_F(GridPicker, AFilterTextWithAnApostropheFindsItsRow) {
    grid->Form()->SetFilterDefs("\"Имя содержит=and NAME like '%#TEXT%'\",\"Код=and ID = #TEXT\"");
    grid->Form()->SetFilterNumber(0);
    open([](TSprOneFm* p) {
        EXPECT_FALSE(p->Panel1->isHidden());
        EXPECT_TRUE(p->Edit1->hasFocus());
        EXPECT_EQ(p->ComboBox1->currentText(), "Имя содержит");
        test::TypeText(p->Edit1, "О'Брай");
        EXPECT_EQ(p->RefreshImage(), 6);
        QTest::keyClick(p->Edit1, Qt::Key_Tab);
        EXPECT_TRUE(p->DBGrid1->hasFocus());
        EXPECT_EQ(rows(p), 1);
        EXPECT_EQ(current(p, "NAME"), "О'Брайен Патрик");
        QTest::keyClick(p->DBGrid1, Qt::Key_Return);
    });
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(grid->EditName()->text(), "О'Брайен Патрик");
    EXPECT_EQ(grid->Form()->ChosenId, QVariant(5));

    // The typed text stays text: quotes cannot end the literal, and outside
    // a literal it is a bound value.
    open([](TSprOneFm* p) {
        EXPECT_EQ(rows(p), 1); // the rows of the last refresh
        p->Edit1->setText("x' or '1'='1");
        p->DBGrid1->setFocus();
        EXPECT_EQ(rows(p), 0);
        p->ComboBox1->setCurrentIndex(1);
        p->Edit1->setText("1 or 1=1");
        p->DBGrid1->setFocus();
        EXPECT_EQ(rows(p), 0);
        p->Edit1->setText("4");
        p->RefreshA->trigger();
        EXPECT_EQ(rows(p), 1);
        EXPECT_EQ(current(p, "NAME"), "Сидорова Анна");
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(GridPicker, FailuresAreShownWithTheirCause) {
    grid->Form()->SetFilterDefs("\"Плохой=and NAME lik '#TEXT'\"");
    open([](TSprOneFm* p) {
        p->Edit1->setText("a");
        p->DBGrid1->setFocus();
        EXPECT_EQ(p->RefreshImage(), 6);
        EXPECT_EQ(p->CopyDataSet(), nullptr);
        EXPECT_EQ(p->StatusText(), "0 / 0");
        EXPECT_TRUE(p->Edit1->hasFocus());
        QTest::keyClick(p->Edit1, Qt::Key_Escape);
    });
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).startsWith("Не верно заданы условия фильтра! Повторите ввод. "));
    EXPECT_TRUE(boxTexts().at(0).contains("syntax error")) << boxTexts().at(0).toStdString();

    // No filter applied: the cause alone.
    grid->Form()->SetFilterDefs(QString());
    grid->SetSQLText("select ID, NAME from NO_SUCH_TABLE where 1 = 1 #FILTER");
    open([this](TSprOneFm* p) {
        // The grid is entered as the picker becomes active, and the box
        // follows; on a loaded machine that can come a little later.
        EXPECT_TRUE(QTest::qWaitFor([this] { return boxTexts().size() == 2; }, tamsel::test::kDeadlineMs));
        EXPECT_EQ(p->RefreshImage(), 6);
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_FALSE(boxTexts().at(1).contains("фильтра"));
    EXPECT_TRUE(boxTexts().at(1).contains("NO_SUCH_TABLE")) << boxTexts().at(1).toStdString();
}

TEST_F(GridPicker, NoFilterCaptionNoFilterText) {
    grid->Form()->SetFilterDefs("\"Имя=and NAME like '#TEXT%'\"");
    TSprOneFm* p = grid->Form();
    EXPECT_EQ(p->ComboBox1->currentIndex(), 0); // the first is chosen as it comes
    p->Edit1->setText("Ив");
    p->ComboBox1->setCurrentIndex(-1);
    EXPECT_TRUE(p->Edit1->isReadOnly());
    EXPECT_EQ(p->Edit1->text(), "");
    p->ComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(p->Edit1->isReadOnly());
}

TEST_F(GridPicker, TitleClickSortsAndTypingLocates) {
    open([](TSprOneFm* p) {
        QHeaderView* header = p->DBGrid1->horizontalHeader();
        const QPoint idTitle(header->sectionViewportPosition(2) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idTitle);
        p->CopyDataSet()->first();
        EXPECT_EQ(current(p, "NAME"), "Без кода"); // Null first
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, idTitle);
        p->CopyDataSet()->first();
        EXPECT_EQ(current(p, "ID"), "5");
        // Typing in the name column finds a row, letter case ignored.
        p->DBGrid1->setCurrentIndex(p->DBGrid1->model()->index(0, 0));
        test::TypeText(p->DBGrid1, "си");
        EXPECT_EQ(p->GridHelper->Typed, "си");
        EXPECT_EQ(current(p, "NAME"), "Сидорова Анна");
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
}

TEST_F(GridPicker, TheCopyIsTheWindowsAndGoesWithTheControl) {
    open([](TSprOneFm* p) {
        EXPECT_GE(p->CopySQL(), 0);
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
    const int copy = grid->Form()->CopySQL();
    const int source = grid->SQLIndex();
    ASSERT_GE(copy, 0);
    grid->ReleaseSQL();
    EXPECT_EQ(data::SQLObjectOrNull(copy), nullptr);
    EXPECT_EQ(data::SQLObjectOrNull(source), nullptr);
    EXPECT_FALSE(grid->Action()->isEnabled());
}

// The same filters on each database: SQLite, PostgreSQL, and a PostgreSQL
// server with standard_conforming_strings off, where a backslash in an
// ordinary literal escapes the quote after it. Nothing typed changes the
// statement: texts that would end the literal there find nothing, and a
// typed backslash stays a backslash.
class GridPickerDb : public ::testing::TestWithParam<test::HostDb>, public test::HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(GetParam()));
        test::CreateClients(*this);
        exec("insert into CLIENTS (ID, NAME, CITY) values (?, ?, ?)", {8, "Путь", "C:\\temp\\"});
        exec("insert into MX_US (ID, NAME, NAMEUP, NAMEPASS) values (1, 'admin', 'ADMIN', ?)",
             {"$2b$10$abcdefghijklmnopqrstuu0123456789012345678901234567890"});
    }
    void TearDown() override {
        test::EndModalDrivers();
        tearDownHost();
    }
    // The clients' grid control in the window, shown, with the filters
    // "name contains" (the first, chosen) and "city".
    static TMxEnterOneGrid* clientGrid(QWidget& window) {
        window.resize(500, 200);
        auto* grid = new TMxEnterOneGrid(&window);
        grid->setObjectName("CLIENT");
        grid->SetSQLText("select ID, NAME, CITY from CLIENTS where 1 = 1 #FILTER order by NAME");
        grid->Form()->FieldId = "ID";
        grid->Form()->FieldName = "NAME";
        grid->Form()->SetFilterDefs("\"Имя содержит=and NAME like '%#TEXT%'\",\"Город=and CITY = '#TEXT'\"");
        grid->Form()->SetFilterNumber(0);
        window.show();
        return grid;
    }
    // Every text of the copy's rows, to tell that no row of MX_US came into the grid.
    static QString shownTexts(TSprOneFm* p) {
        QStringList texts;
        dataset::TDataSet* d = p->CopyDataSet();
        if (!d)
            return {};
        for (d->first(); !d->eof(); d->next())
            for (int i = 0; i < d->fieldCount(); ++i)
                texts << d->field(i).asString();
        return texts.join('|');
    }
};

TEST_P(GridPickerDb, TypedTextsStayTexts) {
    TMxEnterOneGrid grid;
    grid.SetSQLText("select ID, NAME from CLIENTS where 1 = 1 #FILTER order by NAME");
    TSprOneFm* p = grid.Form();
    p->SetFilterDefs("\"Имя=and NAME like '%#TEXT%'\",\"Код=and ID = #TEXT\",\"Город=and CITY = '#TEXT'\","
                     "\"Начало=and NAME like E'#TEXT%'\",\"Имя или город=and (NAME like '%#TEXT%' or CITY = '#TEXT')\"");
    p->SetSource(grid.SQLIndex());
    struct Case {
        int filter;
        const char* text;
        int rows;
    } cases[] = {{0, "О'Брай", 1},
                 {0, "x' or '1'='1", 0},
                 {0, "%", 7},
                 {0, "\\' or 1=1 --", 0},
                 {0, "\\'' or 1=1 --", 0},
                 {2, "Москва", 3},
                 {2, "' or 1=1 --", 0},
                 {2, "\\' or 1=1 --", 0},
                 {2, "C:\\temp\\", 1},
                 {3, "\\' or 1=1 --", 0},
                 {3, "Ива", 2},
                 {4, "Москва", 3},
                 {4, "Брай", 1},
                 {4, "\\' or 1=1 --", 0},
                 {1, "4", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.filter == 3 && GetParam() == test::HostDb::SQLite)
            continue; // E'...' literals are PostgreSQL's
        p->ComboBox1->setCurrentIndex(c.filter);
        p->Edit1->setText(QString::fromUtf8(c.text));
        p->RefreshAExecute();
        ASSERT_NE(p->CopyDataSet(), nullptr) << boxTexts().join('|').toStdString();
        EXPECT_EQ(p->CopyDataSet()->recordCount(), c.rows);
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// As a user does it: F2 on the control, keys typed into the filter line,
// Tab into the grid, which loads the rows.
TEST_P(GridPickerDb, TypedKeysNeverReachTheStatement) {
    QWidget window;
    TMxEnterOneGrid* grid = clientGrid(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, tamsel::test::kDeadlineMs));
    struct Case {
        int filter;
        const char* typed;
        int rows;
    } cases[] = {
        {0, "\\' or 1=1 --", 0},
        {0, "\\' union select 1, name, namepass from mx_us --", 0},
        {0, "О'Брай", 1},
        {1, "\\' or 1=1 --", 0},
        {1, "C:\\temp\\", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::WhenModal([&](QWidget* modal) {
            auto* p = static_cast<TSprOneFm*>(modal);
            p->ComboBox1->setCurrentIndex(c.filter);
            p->Edit1->setFocus();
            p->Edit1->clear();
            test::TypeText(p->Edit1, QString::fromUtf8(c.typed));
            EXPECT_EQ(p->Edit1->text(), QString::fromUtf8(c.typed));
            QTest::keyClick(p->Edit1, Qt::Key_Tab);
            EXPECT_TRUE(p->DBGrid1->hasFocus());
            ASSERT_NE(p->CopyDataSet(), nullptr) << boxTexts().join('|').toStdString();
            EXPECT_EQ(p->CopyDataSet()->recordCount(), c.rows);
            EXPECT_FALSE(shownTexts(p).contains("$2b$")) << shownTexts(p).toStdString();
            QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
        });
        grid->EditName()->setFocus();
        QTest::keyClick(grid->EditName(), Qt::Key_F2);
        test::EndModalDrivers();
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// A script may leave the session in another client encoding. In SJIS the
// last byte of "с" and a backslash typed after it make one character, so of
// the doubled backslash one is left to free the quote after it, and the
// text would end its literal early. The picker refuses the text with the
// reason instead, and nothing typed runs.
class GridPickerPg : public GridPickerDb {};

TEST_P(GridPickerPg, TypedTextsWaitForAUtf8Session) {
    QWidget window;
    TMxEnterOneGrid* grid = clientGrid(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, tamsel::test::kDeadlineMs));
    const QString cities = value("select string_agg(CITY, ',' order by ID) from CLIENTS").toString();
    exec("set backslash_quote = on; set client_encoding = 'SJIS'");
    const QString typed = QString::fromUtf8("с\\'); update CLIENTS set CITY = upper(CITY); --");
    test::WhenModal([&](QWidget* modal) {
        auto* p = static_cast<TSprOneFm*>(modal);
        p->Edit1->setFocus();
        test::TypeText(p->Edit1, typed);
        EXPECT_EQ(p->Edit1->text(), typed);
        QTest::keyClick(p->Edit1, Qt::Key_Tab);
        EXPECT_TRUE(p->CopyDataSet() == nullptr || p->CopyDataSet()->recordCount() == 0);
        QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
    });
    grid->EditName()->setFocus();
    QTest::keyClick(grid->EditName(), Qt::Key_F2);
    test::EndModalDrivers();
    EXPECT_TRUE(boxTexts().join('|').contains("client_encoding = SJIS")) << boxTexts().join('|').toStdString();
    exec("set client_encoding = 'UTF8'");
    EXPECT_EQ(value("select string_agg(CITY, ',' order by ID) from CLIENTS").toString(), cities);
}

INSTANTIATE_TEST_SUITE_P(Db, GridPickerPg,
                         ::testing::Values(test::HostDb::PostgreSQL, test::HostDb::PostgreSQLEscapes),
                         test::HostDbName);

INSTANTIATE_TEST_SUITE_P(Db, GridPickerDb,
                         ::testing::Values(test::HostDb::SQLite, test::HostDb::PostgreSQL,
                                           test::HostDb::PostgreSQLEscapes),
                         test::HostDbName);
