// What a statement may change of what the program keeps for a PostgreSQL
// session, read from its text as the server reads it (never from a word
// inside a comment or a dollar-quoted body) and from the server's command
// tag.
#include "platform/sqldb/pgtexteffects.h"

#include <gtest/gtest.h>

using tamsel::sqldb::PgTagEffects;
using tamsel::sqldb::PgTextEffects;

// Each row lists the flags PgTextEffects is expected to set. extra_float_digits, lc_monetary,
// role, authorization and reset all touch output; search_path, statement_timeout, time zone and
// transaction settings touch types only. A SET LOCAL form also sets outputForTransaction. A
// set_config call, schema-qualified and quoted, sets types, output and outputForTransaction. DDL
// and load set code, while drop, call and select into set only types. Words in line or block
// comments count for nothing. A dollar-quoted literal, execute, fetch, current_setting and an
// update of pg_settings set output alone.
TEST(SqldbTextEffects, ReadsWhatATextMayChange) {
    const struct {
        const char* text;
        bool types, output, forTransaction, code;
    } cases[] = {
        {"select f, m from t where id = $1", false, false, false, false},
        {"insert into t values (1)", false, false, false, false},
        {"set extra_float_digits = 0", true, true, false, false},
        {"SET SESSION Extra_Float_Digits TO 0", true, true, false, false},
        {"set local extra_float_digits = 0", true, true, true, false},
        {"set local lc_monetary = 'C'", true, true, true, false},
        {"set \"extra_float_digits\" = 0", true, true, false, false},
        {"set U&\"extra\\005ffloat_digits\" = 0", true, true, true, false},
        {"set search_path = a, public", true, false, false, false},
        {"set local statement_timeout = 5000", true, false, false, false},
        {"set time zone 'UTC'", true, false, false, false},
        {"set transaction isolation level serializable", true, false, false, false},
        {"set session characteristics as transaction read only", true, false, false, false},
        {"set role someone", true, true, false, false},
        {"set session authorization someone", true, true, false, false},
        {"set local session authorization someone", true, true, true, false},
        {"reset extra_float_digits", true, true, false, false},
        {"reset all", true, true, false, false},
        {"reset role", true, true, false, false},
        {"reset session authorization", true, true, false, false},
        {"reset search_path", true, false, false, false},
        {"discard all", true, true, false, false},
        {"do $$ begin perform 1; end $$", true, true, true, true},
        {"execute p (1)", false, true, false, false},
        {"fetch 10 from c", false, true, false, false},
        {"load 'plugin'", true, true, false, true},
        {"select set_config('search_path', 'a', false)", true, true, true, false},
        {"select pg_catalog.\"set_config\"('a.b', '1', true)", true, true, true, false},
        {"update pg_settings set setting = '0' where name = 'extra_float_digits'", false, true, false, false},
        {"select current_setting('lc_monetary')", false, true, false, false},
        {"select set_by_function('extra_float_digits', '0')", false, true, false, false},
        {"select f from t; set extra_float_digits = 0", true, true, false, false},
        {"create function f() returns int language sql as 'select 1'", true, false, false, true},
        {"create or replace view v as select 1", true, false, false, true},
        {"alter table t alter column c set default 1", true, false, false, true},
        {"drop function f()", true, false, false, false},
        {"call p()", true, false, false, false},
        {"select * into t2 from t", true, false, false, false},
        {"select (select 1 into x)", false, false, false, false},
        {"-- set extra_float_digits = 0\nselect 1", false, false, false, false},
        {"/* reset all */ select 1", false, false, false, false},
        {"select $q$ set extra_float_digits $q$", false, true, false, false},
        {"select 1 as reset", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every text is read with the second argument true. No text here may set endsTransaction.
        const auto e = PgTextEffects(QString::fromUtf8(c.text), true);
        EXPECT_EQ(e.types, c.types);
        EXPECT_EQ(e.output, c.output);
        EXPECT_EQ(e.outputForTransaction, c.forTransaction);
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.endsTransaction);
    }
}

// Tags alone carry less than texts. A bare SET marks types but not output, while RESET and DISCARD
// ALL mark both. DO and LOAD mark code as well, and DDL tags mark types, with code for CREATE
// FUNCTION and ALTER TABLE.
TEST(SqldbTextEffects, ReadsWhatATagTells) {
    const struct {
        const char* tag;
        bool types, output, code;
    } cases[] = {
        {"SELECT 5", false, false, false},  {"INSERT 0 1", false, false, false},
        {"PREPARE", false, false, false},   {"BEGIN", false, false, false},
        {"SET", true, false, false},        {"RESET", true, true, false},
        {"DISCARD ALL", true, true, false}, {"DO", true, true, true},
        {"CALL", true, false, false},       {"CREATE FUNCTION", true, false, true},
        {"ALTER TABLE", true, false, true}, {"DROP TABLE", true, false, false},
        {"LOAD", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto e = PgTagEffects(c.tag);
        EXPECT_EQ(e.types, c.types);
        EXPECT_EQ(e.output, c.output);
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.endsTransaction);
    }
    // Every tag that ends a transaction, prepared forms included, sets endsTransaction and none of
    // the other flags.
    for (const char* tag : {"COMMIT", "ROLLBACK", "PREPARE TRANSACTION", "COMMIT PREPARED", "ROLLBACK PREPARED"}) {
        SCOPED_TRACE(tag);
        const auto e = PgTagEffects(tag);
        EXPECT_TRUE(e.endsTransaction);
        EXPECT_FALSE(e.types || e.output || e.code);
    }
}
