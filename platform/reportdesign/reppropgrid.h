// The property inspector: a two-column list of the selection's properties
// (repdesignprops.h), each value edited by the control its kind calls for.
// A value is applied when the edit is finished; a value the property
// refuses is reported (Error) and the shown value goes back.
#pragma once

#include "platform/reportdesign/repdesignprops.h"

#include <QTableWidget>

namespace tamsel::report {

class TRepPropGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TRepPropGrid(QWidget* parent = nullptr);

    // Shows these properties (replacing the ones shown).
    void SetProps(const QList<TRepDesignProp>& props);
    const QList<TRepDesignProp>& Props() const { return props_; }
    // The value shown for a property ("" when there is none).
    QString Value(const QString& name) const;
    // Applies a value as the inspector's control would; false (after Error)
    // when the property refuses it or has no setter.
    bool SetValue(const QString& name, const QString& value);
    // Runs a property's editor button; false (after Error) when it failed.
    // Whether the editor changed anything is the editor's to tell.
    bool Edit(const QString& name);

signals:
    // A property took a new value in the inspector's own controls.
    void PropertyChanged(const QString& name);
    void Error(const QString& text);

private:
    int rowOf(const QString& name) const;
    QList<TRepDesignProp> props_;
};

} // namespace tamsel::report
