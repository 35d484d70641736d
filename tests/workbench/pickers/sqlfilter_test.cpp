// The grid picker's filter conditions: the typed text goes into a quoted
// literal as text, elsewhere as a bound value, never as statement text.
#include "workbench/sqlfilter.h"

#include <gtest/gtest.h>

using tamsel::workbench::BuildFilterCondition;

TEST(FilterCondition, TypedTextNeverChangesTheStatement) {
    struct Case {
        const char* condition;
        const char* text;
        const char* sql;
        bool param;
    } cases[] = {
        {"NAME like '%#TEXT%'", "О'Брайен", "NAME like '%О''Брайен%'", false},
        {"NAME like '%#text%'", "x' or '1'='1", "NAME like '%x'' or ''1''=''1%'", false},
        {"ID = #TEXT", "1 or 1=1", "ID = :MXFILTERTEXT", true},
        {"NAME = '#TEXT' or CODE = #Text", "a'", "NAME = 'a''' or CODE = :MXFILTERTEXT", true},
        {"NAME like 'it''s #TEXT'", "x", "NAME like 'it''s x'", false},
        {"NAME like E'%#TEXT%'", "a\\'; drop", "NAME like E'%a\\\\''; drop%'", false},
        {"NAME like E'\\'#TEXT'", "b", "NAME like E'\\'b'", false},
        {"\"#TEXT\" = 1", "a\"b", "\"a\"\"b\" = 1", false},
        {"ID = 1 -- #TEXT", "x\n or 1=1", "ID = 1 -- ", false},
        {"/* #TEXT */ ID = 2", "*/ or 1=1", "/*  */ ID = 2", false},
        {"#TEXTX = 1 and #TEXT2 = 2", "v", "#TEXTX = 1 and #TEXT2 = 2", false},
        {"CITY = 'Москва'", "anything", "CITY = 'Москва'", false},
        {"NAME like '#TEXT%' and CITY <> 'x'", "Ив", "NAME like 'Ив%' and CITY <> 'x'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const auto built = BuildFilterCondition(QString::fromUtf8(c.condition), QString::fromUtf8(c.text));
        EXPECT_EQ(built.Sql.toStdString(), std::string(c.sql));
        EXPECT_EQ(built.UsesParam, c.param);
    }
}
