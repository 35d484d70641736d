#include "platform/report/repeditors.h"

namespace tamsel::report {

TRepObjectEditors::~TRepObjectEditors() = default;

namespace {

class TCancellingEditors : public TRepObjectEditors {
public:
    bool EditStrings(const QString&, QString&) override { return false; }
    bool EditSql(const QString&, QStringList&) override { return false; }
    bool EditFields(const QString&, QList<TRepFieldInfo>&, const QList<TRepFieldInfo>&, const QStringList&, bool,
                    bool) override {
        return false;
    }
    bool EditParams(const QString&, TRepReport*, QList<TRepParamInfo>&, const QStringList&) override { return false; }
    bool EditFieldsLink(const QString&, const QStringList&, const QStringList&, QList<TRepFieldLink>&) override {
        return false;
    }
    bool EditVariables(const QString&, QList<TRepVariableInfo>&, const QList<TRepTypeCode>&) override {
        return false;
    }
};

TRepObjectEditors*& installed() {
    static TRepObjectEditors* editors = nullptr;
    return editors;
}

} // namespace

TRepObjectEditors& RepObjectEditors() {
    // Static, so the reference returned stays valid for the rest of the program.
    static TCancellingEditors standIn;
    return installed() ? *installed() : standIn;
}

TRepObjectEditors* SetRepObjectEditors(TRepObjectEditors* editors) {
    TRepObjectEditors* previous = installed();
    installed() = editors;
    return previous;
}

} // namespace tamsel::report
