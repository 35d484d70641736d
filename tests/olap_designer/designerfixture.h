// A cube designer with recording seams: message boxes, the template store,
// the preview, the file, colour and font dialogs, and a data module with a
// client dataset SALES (REGION, MONTH, AMOUNT).
#pragma once

#include "data/datamd.h"
#include "data/messageboxui.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "olap/engine/cubedefinition.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "support/qtprint.h"

namespace designtest {

struct Stored {
    int id = 0;
    QString text;
};

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Texts of the boxes shown so far.
    QStringList boxes() const;
    // Appends and posts a field row.
    void addField(const QString& name, const QString& title, int role);
    // Edits the field row named name and posts it with the new values.
    void changeField(const QString& name, const QString& title, int role);
    // Moves to the row whose NAME is name.
    void gotoField(const QString& name);
    // Answers the next name prompts with these names (Cancel when none is left).
    void answerPrompts(const QStringList& names);
    // "Fact: Function(Sub+, ...)" for every ticked function of every fact.
    QStringList ticks() const;

    // A definition with one main data source, a field without a role, a row
    // and a column dimension, a fact source showing only its count with two
    // sub-functions, a user fact and a look.
    static tamsel::olap::TCubeDefinition sampleDefinition();

    std::unique_ptr<tamsel::data::TDataMd> md;
    tamsel::data::RecordingMessageBoxUi ui;
    std::unique_ptr<tamsel::data::ScopedMessageBoxUi> scopedUi;
    std::unique_ptr<tamsel::olap::TCubeDesignFm> fm;
    std::vector<Stored> stored;
    bool storeAnswer = true;
    std::vector<Stored> previews;
    QStringList fileNames;  // answers of the file dialog, in order
    tamsel::olap::TCubeDesignDialogs previousDialogs;
    QStringList promptNames;
};

}  // namespace designtest
