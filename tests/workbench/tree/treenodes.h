// Finding the loaded nodes of a database tree as a test names them: by the
// row id behind the node or by the caption it shows.
#pragma once

#include "workbench/mxdbtree.h"

#include <QString>
#include <QTreeWidgetItemIterator>

namespace tamsel::test {

// The loaded node of a row id, or nullptr.
inline workbench::TMxTreeNode* findNode(workbench::TMxDBTree* tree, int id) {
    for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
        if (static_cast<workbench::TMxTreeNode*>(*it)->Data.Id == id)
            return static_cast<workbench::TMxTreeNode*>(*it);
    return nullptr;
}

// The first loaded node, top to bottom, whose caption is name, or nullptr.
inline workbench::TMxTreeNode* NodeNamed(workbench::TMxDBTree* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
        if ((*it)->text(0) == name)
            return static_cast<workbench::TMxTreeNode*>(*it);
    return nullptr;
}

} // namespace tamsel::test
