// Test main for what the workbench's own application object does: that
// object (every event of the windows delivered through it), then every test.
#include "workbench/workbenchapplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tamsel::workbench::TWorkbenchApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
