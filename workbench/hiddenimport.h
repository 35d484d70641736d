// TIMPORT: the hidden form "IMPORT" that owns the datasets of the SQL
// objects and the plug-in objects. It is never shown; report wrappers of SQL
// objects are created with it as their owner.
#pragma once

#include <QWidget>

namespace tamsel::workbench {

class TIMPORT : public QWidget {
    Q_OBJECT
public:
    explicit TIMPORT(QWidget* parent = nullptr);
    ~TIMPORT() override;

    // The SQL object whose calculated-fields procedure runs; -1 for none.
    int CalcRunningSQLObject = -1;
};

// The form created at start-up; null before and after.
TIMPORT* ImportForm();

} // namespace tamsel::workbench
