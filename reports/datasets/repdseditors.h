// The designer's editor forms of the report dataset components.
//
// The components run the editing steps themselves (closing and re-opening
// the dataset around the field editor, copying the parameters and restoring
// them on Cancel, honouring the object's restrictions, telling the designer
// that the report changed); the forms that show and change things belong to
// the designer, which installs them here. A form that is not installed
// means the property has no editor (EditProperty answers false).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::reports {

class TMxRepDataSet;

struct TRepDataSetEditors {
    // The field editor over the component's closed dataset: it edits
    // DataSet().persistentFields() (lookup fields only when lookupFields).
    std::function<void(TMxRepDataSet& component, bool lookupFields)> Fields;
    // The parameter editor of the queries (QuerySql()), with its caption
    // (the object's name + " параметры"); true for OK.
    std::function<bool(TMxRepDataSet& component, const QString& caption)> Params;
    // The SQL editor over a copy of the lines; true for OK.
    std::function<bool(QStringList& lines)> Sql;
    // The field-link editor between the master dataset and a table; it
    // edits the master fields text; true for OK.
    std::function<bool(dataset::TDataSet& master, TMxRepDataSet& detail, QString& masterFields)> FieldsLink;
    // The Oracle query's variables editor (DataSet().params() and the
    // type codes of OracleVariableType); true for OK.
    std::function<bool(TMxRepDataSet& component)> OracleVariables;
};

// The installed forms (empty until the designer installs them).
TRepDataSetEditors& RepDataSetEditors();

} // namespace tamsel::reports
