// The roll-back rule of the program's own transactions (RollBackOnError):
// the body's result passes through, a failing body is rolled back, and its
// error is the one raised even when the roll-back fails too.
#include "data/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using tamsel::data::RollBackOnError;

TEST(RollBackOnError, TheFirstErrorWins) {
    struct Case {
        const char* name;
        bool bodyFails;
        bool rollBackFails;
    };
    for (const Case& c : {Case{"body passes", false, false}, Case{"body fails", true, false},
                          Case{"body and roll-back fail", true, true}}) {
        SCOPED_TRACE(c.name);
        int rollBacks = 0;
        std::string raised;
        int result = 0;
        try {
            result = RollBackOnError(
                [&] {
                    if (c.bodyFails)
                        throw std::runtime_error("body");
                    return 42;
                },
                [&] {
                    ++rollBacks;
                    if (c.rollBackFails)
                        throw std::runtime_error("connection lost");
                });
        } catch (const std::runtime_error& e) {
            raised = e.what();
        }
        EXPECT_EQ(rollBacks, c.bodyFails ? 1 : 0);
        EXPECT_EQ(raised, c.bodyFails ? "body" : "");
        EXPECT_EQ(result, c.bodyFails ? 0 : 42);
    }
}
