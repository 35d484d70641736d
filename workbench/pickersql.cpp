/*
 * Keeps a picker's SQL object in step with its text and connection slot. Setting a slot checks it
 * against the data module and returns true so the owner calls Recreate. Recreate frees the old
 * object, creates one on the slot and gives it the text. A free notification drops the handle if
 * the object is freed elsewhere. Release frees the object; Forget only drops the references.
 */
#include "workbench/pickersql.h"

#include "data/datamd.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"

namespace tamsel::workbench {

TPickerSQL::~TPickerSQL() {
    OnGone = nullptr;
    Release();
}

void TPickerSQL::SetText(const QString& text) {
    text_ = text;
    if (handle_ < 0)
        return;
    data::SQLClose(handle_);
    data::SetSQLText(handle_, text_, false);
}

bool TPickerSQL::SetConnectionIndex(int index) {
    // The same slot without an object still returns true, so the owner recreates the missing
    // object.
    if (index == connection_ && handle_ >= 0)
        return false;
    data::TDataMd* md = data::TDataMd::Instance();
    if (!md || !md->Connections.isLive(index))
        throw data::EDataError(QStringLiteral("Нет соединения с базой данных (соединение %1).").arg(index));
    connection_ = index;
    connectionName_ = md->Connections[index].Name;
    return true;
}

bool TPickerSQL::SetConnectionName(const QString& name) {
    data::TDataMd* md = data::TDataMd::Instance();
    const int slot = md ? md->Connections.find(name) : -1;
    if (slot < 0)
        throw data::EDataError(QStringLiteral("Соединение '%1' не найдено.").arg(name.trimmed()));
    return SetConnectionIndex(slot);
}

void TPickerSQL::Recreate() {
    Release();
    data::TDataMd* md = data::TDataMd::Instance();
    if (!md)
        return;
    if (md->Connections.isLive(connection_))
        connectionName_ = md->Connections[connection_].Name;
    const int h = data::CreateSQL(connection_, 0, QString(), false);
    if (h < 0)
        return;
    handle_ = h;
    dataSet_ = &data::SQLObjectOf(h).DataSet;
    // Freed elsewhere: drop the handle and dataset without freeing anything, then tell the owner.
    dataSet_->addFreeNotification(this, [this](dataset::TDataSet*) {
        Forget();
        if (OnGone)
            OnGone();
    });
    data::SetSQLText(handle_, text_, false);
}

void TPickerSQL::Release() {
    // The handle is kept before Forget resets it to -1, and the notification is removed before
    // FreeSQL, so a release the holder makes itself does not run the gone callback.
    const int h = handle_;
    if (dataSet_)
        dataSet_->removeFreeNotification(this);
    Forget();
    if (h >= 0 && data::TDataMd::Instance())
        data::FreeSQL(h);
}

void TPickerSQL::Forget() {
    handle_ = -1;
    dataSet_ = nullptr;
}

void TPickerSQLOwner::SetSQLConnectionIndex(int index) {
    if (sql_.SetConnectionIndex(index))
        SQLChanged();
}

void TPickerSQLOwner::SetSQLConnectionName(const QString& name) {
    if (sql_.SetConnectionName(name))
        SQLChanged();
}

} // namespace tamsel::workbench
