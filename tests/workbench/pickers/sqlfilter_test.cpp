// The grid picker's filter conditions: the typed text never goes into the
// statement's text; inside a literal the literal is cut around a bound
// parameter, elsewhere the parameter stands alone.
#include "workbench/sqlfilter.h"

#include <gtest/gtest.h>

using tamsel::workbench::BuildFilterCondition;

// Each case pairs a condition, the typed text, the expected statement and whether the parameter
// :MXFILTERTEXT is bound; the #TEXT marker matches in any letter case ("#text", "#Text"), but
// "#TEXTX" and "#TEXT2" stay untouched.
TEST(FilterCondition, TypedTextNeverChangesTheStatement) {
    struct Case {
        const char* condition;
        const char* text;
        const char* sql;
        bool param;
    } cases[] = {
        {"NAME like '%#TEXT%'", "О'Брайен", "NAME like ('%' || :MXFILTERTEXT || '%')", true},
        {"NAME like '%#text%'", "\\' or 1=1 --", "NAME like ('%' || :MXFILTERTEXT || '%')", true},
        {"ID = #TEXT", "1 or 1=1", "ID = :MXFILTERTEXT", true},
        {"NAME = '#TEXT' or CODE = #Text", "a'", "NAME = :MXFILTERTEXT or CODE = :MXFILTERTEXT", true},
        {"NAME like 'it''s #TEXT'", "x", "NAME like ('it''s ' || :MXFILTERTEXT)", true},
        {"NAME like E'%#TEXT%'", "a\\'; drop", "NAME like (E'%' || :MXFILTERTEXT || E'%')", true},
        {"NAME like e'\\'#TEXT'", "b", "NAME like (e'\\'' || :MXFILTERTEXT)", true},
        {"NAME like U&'d\\0061#TEXT' or N = N'#TEXT#TEXT'", "b",
         "NAME like (U&'d\\0061' || :MXFILTERTEXT) or N = (:MXFILTERTEXT || :MXFILTERTEXT)", true},
        {"TYPE'#TEXT'", "b", "TYPE:MXFILTERTEXT", true},
        {"D = date '#TEXT' and T.DATE'x#TEXT'", "b", "D = CAST(:MXFILTERTEXT AS date) and T.DATE('x' || :MXFILTERTEXT)",
         true},
        {"\"#TEXT\" = 1", "a\"b\\", "\"a\"\"b\\\" = 1", false},
        {"ID = 1 -- #TEXT", "x\n or 1=1", "ID = 1 -- ", false},
        {"/* #TEXT */ ID = 2", "*/ or 1=1", "/*  */ ID = 2", false},
        {"#TEXTX = 1 and '#TEXT2' = 2", "v", "#TEXTX = 1 and '#TEXT2' = 2", false},
        {"CITY = 'Москва'", "anything", "CITY = 'Москва'", false},
        {"NAME like '#TEXT%' and CITY <> 'x'", "Ив", "NAME like (:MXFILTERTEXT || '%') and CITY <> 'x'", true},
        {"NAME = 'open #TEXT", "x", "NAME = 'open ", true},
    };
    // All cases share one test, so the trace names the failing condition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Conditions and texts hold Cyrillic, so both go through fromUtf8.
        const auto built = BuildFilterCondition(QString::fromUtf8(c.condition), QString::fromUtf8(c.text));
        EXPECT_EQ(built.Sql.toStdString(), std::string(c.sql));
        EXPECT_EQ(built.UsesParam, c.param);
    }
}
