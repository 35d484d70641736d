/*
 * Implements the cube data module over the MX_CUBE table. The constructor makes the module current
 * and installs DispatchCube, remembering the previous module and dispatcher; the destructor
 * restores both only while the module is still current. Each table access uses its own scoped SQL
 * object, and kNoCube marks a missing row. The designer and the cube window are reached through a
 * factory and an opener kept in function-local statics; each setter returns the hook it replaces.
 */
#include "olap/cubedm.h"

#include "data/messagebox.h"
#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"
#include "olap/cubedispatch.h"
#include "olap/engine/cubeerrors.h"
#include "olap/hprogressdlg.h"
#include "script/host/lib_cube.h"
#include "script/host/libsupport.h"

namespace tamsel::olap {

namespace {

TCubeDm*& current() {
    // Function-local statics, so the current module and the hooks exist before any module or
    // installer runs.
    static TCubeDm* module = nullptr;
    return module;
}

TCubeWindowOpener& windowOpener() {
    static TCubeWindowOpener opener;
    return opener;
}

TCubeDesignerFactory& designerFactory() {
    static TCubeDesignerFactory factory;
    return factory;
}

const QString kId = QStringLiteral("ID");

// Opens a look-up of MX_CUBE by ID (bound); true when a row came.
bool openById(int sql, const QString& columns, int cubeId) {
    // ID is always among the selected columns, because an ID that reads as null is how a missing
    // row is detected.
    data::SetSQLText(sql, QStringLiteral("select ") + columns + QStringLiteral(" from MX_CUBE where ID=:ID"), true);
    data::SetParamAs(sql, kId, cubeId, data::vAsInteger);
    data::SQLOpen(sql);
    return !data::FieldIsNull(sql, kId);
}

QString notFoundText(int cubeId) {
    return QStringLiteral("Шаблон Куба OLAP не найден: Id=") + QString::number(cubeId);
}

} // namespace

TCubeWindowOpener SetCubeWindowOpener(TCubeWindowOpener opener) {
    // The old hook is moved out before the new one goes in, so the caller can put it back later.
    TCubeWindowOpener previous = std::move(windowOpener());
    windowOpener() = std::move(opener);
    return previous;
}

TCubeDesignerFactory SetCubeDesignerFactory(TCubeDesignerFactory factory) {
    TCubeDesignerFactory previous = std::move(designerFactory());
    designerFactory() = std::move(factory);
    return previous;
}

// previous_ is read before this module replaces it, so modules nest and each one restores the
// module it displaced.
TCubeDm::TCubeDm() : previous_(current()) {
    current() = this;
    previousDispatcher_ = host::SetCubeDispatcher(&DispatchCube);
    // Cube builds of the program run inside the progress dialog.
    InstallCubeDialogs();
}

TCubeDm::~TCubeDm() {
    // A module that is no longer current leaves the instance, the dispatcher and the dialogs
    // alone; the dialogs are removed only when no earlier module remains.
    if (current() == this) {
        current() = previous_;
        host::SetCubeDispatcher(previousDispatcher_);
        if (!previous_)
            RemoveCubeDialogs();
    }
}

TCubeDm* TCubeDm::Instance() { return current(); }

// ---------------------------------------------------------------------------
// The table

QString TCubeDm::GetCubeDefinition(int CubeId) {
    data::TScopedSQL sql;
    if (!openById(sql.Handle(), QStringLiteral("NAME,DESCR,ID,REPDATA"), CubeId)) {
        data::ShowError(QStringLiteral("Форма Куба OLAP не найдена: ID=") + QString::number(CubeId));
        return kNoCube;
    }
    // A template never saved from the designer has a null REPDATA: it reads
    // as the empty text, which loads as an empty template. A value stored as
    // bytes (UTF-8) reads as the same text.
    return QString::fromUtf8(
        data::GetFieldAs(sql.Handle(), QStringLiteral("REPDATA"), data::vAsBlob).toByteArray());
}

bool TCubeDm::SaveCubeDefinition(int CubeId, const QString& Text, QString* Error) {
    // Every failure, including one raised while the transaction runs, becomes a false return with
    // its message; an exception that is not a std::exception gets a fixed text.
    try {
        data::TScopedSQL sql;
        data::SetSQLText(sql.Handle(), QStringLiteral("update MX_CUBE set REPDATA=:REPDATA where ID=:ID"), true);
        // REPDATA is a text column: bound as bytes, PostgreSQL would store
        // the bytes' escaped form instead of the text.
        data::SetParamAs(sql.Handle(), QStringLiteral("REPDATA"), Text, data::vAsMemo);
        data::SetParamAs(sql.Handle(), kId, CubeId, data::vAsInteger);
        data::RunInTransaction(0, [&] { data::SQLExecute(sql.Handle()); });
        return true;
    } catch (const std::exception& e) {
        if (Error)
            *Error = QString::fromUtf8(e.what());
        return false;
    } catch (...) {
        if (Error)
            *Error = QStringLiteral("Неизвестная ошибка");
        return false;
    }
}

void TCubeDm::StoreCubeDefinition(int CubeId, const QString& Text) {
    QString error;
    if (!SaveCubeDefinition(CubeId, Text, &error))
        throw ECubeError(QStringLiteral("Шаблон куба не сохранен в базе данных:\r\n") + error);
}

QString TCubeDm::GetCubeName(int CubeId) {
    data::TScopedSQL sql;
    if (!openById(sql.Handle(), QStringLiteral("ID,NAME"), CubeId))
        return kNoCube;
    return data::GetFieldAs(sql.Handle(), QStringLiteral("NAME"), data::vAsString).toString();
}

int TCubeDm::FindCubeId(const QString& Name) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(), QStringLiteral("select ID,NAME from MX_CUBE where NAMEUP=:NAMEUP"), true);
    // Trimmed and upper-cased to match NAMEUP, so " report " and "Report" find the same row.
    data::SetParamAs(sql.Handle(), QStringLiteral("NAMEUP"), Name.toUpper().trimmed(), data::vAsString);
    data::SQLOpen(sql.Handle());
    if (data::FieldIsNull(sql.Handle(), kId))
        return -1;
    return data::GetFieldAs(sql.Handle(), kId, data::vAsInteger).toInt();
}

// ---------------------------------------------------------------------------
// Designer and cube windows

void TCubeDm::OpenDesigner(const QString& Name, int CubeId) {
    // Nothing is read from the table unless the user answers yes.
    if (data::AskYesNo(QStringLiteral("Загрузить Куб OLAP ") + Name + QStringLiteral(" в редактор?")) != data::mrYes)
        return;
    const QString text = GetCubeDefinition(CubeId);
    // GetCubeDefinition has already shown its error box.
    if (text == kNoCube)
        return;
    // The hook is copied, so the call runs on its own copy even if the hook is replaced meanwhile.
    const TCubeDesignerFactory factory = designerFactory();
    if (!factory)
        throw data::EDataError(QStringLiteral("The cube designer is not available"));
    std::unique_ptr<TCubeDesignerPort> designer = factory();
    if (!designer)
        throw data::EDataError(QStringLiteral("The cube designer could not be created"));
    designer->Prepare(QStringLiteral("Дизайнер OLAP Куба - ") + Name, Name, CubeId);
    try {
        designer->LoadDefinitionText(text);
    } catch (const std::exception& e) {
        data::ShowError(host::ExceptionMessage(e));
    }
    designer->ShowModal();
}

bool TCubeDm::DesignCube(int CubeId) {
    const QString name = GetCubeName(CubeId);
    if (name == kNoCube) {
        data::ShowError(notFoundText(CubeId));
        return false;
    }
    OpenDesigner(name, CubeId);
    return true;
}

bool TCubeDm::PreviewCube(int CubeId, bool IsModal) {
    const QString name = GetCubeName(CubeId);
    if (name == kNoCube) {
        data::ShowError(notFoundText(CubeId));
        return false;
    }
    // The definition is read separately from the name, so a row deleted between the two reads ends
    // in GetCubeDefinition's error box and false.
    const QString text = GetCubeDefinition(CubeId);
    if (text == kNoCube)
        return false;
    const TCubeWindowOpener opener = windowOpener();
    if (!opener)
        throw data::EDataError(QStringLiteral("The cube window is not available"));
    TCubeWindowRequest request;
    request.CubeId = CubeId;
    request.Name = name;
    // The number is advanced only after the opener returns: with CubeWindowNumber 3, a window that
    // raises leaves it at 3, and a window that opens leaves 4 for the next preview.
    request.Number = CubeWindowNumber;
    request.IsModal = IsModal;
    request.Definition = text;
    // The title lines are copied and not cleared, so they apply to every later window until a
    // script clears them.
    request.TitleLines = TitleLines;
    request.CanAddToWindowList = true;
    // The callback captures this, so it can be used only while the module lives.
    request.GetCubeDefinition = [this](int id) { return GetCubeDefinition(id); };
    opener(request);
    ++CubeWindowNumber;
    return true;
}

} // namespace tamsel::olap
