/*
 * Implements the cube's life cycle: SetActive either loads a file or calls Open, which resets the
 * cache, bumps the generation and builds dimensions, lookups and the fact table, optionally under
 * a progress dialog. The cube subscribes to the free notification of its data set and lookup
 * tables, so a freed data set deactivates it and a freed lookup table is unlinked from the
 * dimension map. Clients sit in a vector and are notified synchronously. The cube and its clients
 * null each other's pointers on destruction, so neither calls the other afterwards.
 */
#include "olap/engine/hiercube.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubeprogress.h"

#include <algorithm>

namespace tamsel::olap {

// Unregisters so the cube never calls a destroyed client; a client whose cube died first finds
// cube_ already null and skips this.
TCubeClient::~TCubeClient() {
    if (cube_)
        cube_->RemoveGridInfo(this);
}

THierCube::THierCube() {
    // Sorted with duplicates ignored, so Add keeps the list ordered and stores a repeated version
    // once.
    RefusedVersions.Sorted = true;
    RefusedVersions.Duplicates = dupIgnore;
    for (qint32 v : {210, 211, 220, 221, 222, 300, 301})
        RefusedVersions.Add(v);
}

THierCube::~THierCube() {
    // Set first so that no BeforeClose or AfterClose fires and NotifyClients does nothing for the
    // rest of destruction.
    destroying_ = true;
    // Unsubscribing before closing means no free notification can call back into a cube that is
    // being torn down.
    UnwatchAll();
    if (dataSet_) {
        try {
            dataSet_->close();
        } catch (...) {
            // A data set that refuses to close is left as it is.
        }
    }
    // The list is moved out and cleared before the loop, so a CubeFreed handler that calls
    // RemoveGridInfo finds nothing to erase; nulling cube_ keeps the client's destructor from
    // calling back.
    const std::vector<TCubeClient*> clients = std::move(clients_);
    clients_.clear();
    for (TCubeClient* c : clients) {
        c->cube_ = nullptr;
        c->CubeFreed();
    }
}

// ---- component life ----------------------------------------------------

void THierCube::SetActive(bool value) {
    // While loading, only a request to activate is remembered for Loaded to replay; a request to
    // deactivate is dropped.
    if (loading_) {
        if (value)
            streamedActive_ = true;
        return;
    }
    if (value == active_)
        return;
    // The file load takes the place of Open and returns here, so the code 2 notification at the
    // end is not sent on this path.
    if (value && ActivateFromFile) {
        LoadFromFile(FileName);
        return;
    }
    if (value) {
        if (BeforeOpen)
            BeforeOpen(this);
        try {
            Open();
        } catch (...) {
            // A failed build leaves the cube inactive with a cleared cache and a new generation;
            // the exception still reaches the caller, and AfterOpen and the notification are
            // skipped.
            DeactivateAfterFailure();
            throw;
        }
        if (AfterOpen)
            AfterOpen(this);
    } else {
        if (!destroying_ && BeforeClose)
            BeforeClose(this);
        active_ = false;
        // Clearing the cache and bumping the generation lets views holding totals of the old
        // content notice the change.
        Cache.Clear();
        ++generation_;
        if (!destroying_ && AfterClose)
            AfterClose(this);
    }
    NotifyClients(kCubeChanged);
}

void THierCube::DeactivateAfterFailure() {
    active_ = false;
    Cache.Clear();
    ++generation_;
}

void THierCube::Loaded() {
    loading_ = false;
    if (streamedActive_) {
        // Cleared before SetActive, so a throwing activation does not leave the request pending
        // for a later Loaded.
        streamedActive_ = false;
        SetActive(true);
    }
}

// ---- data set and dimension map -----------------------------------------

void THierCube::WatchDataSet(dataset::TDataSet* ds) {
    // Null and already-watched data sets are skipped, so each data set gets exactly one
    // subscription.
    if (!ds || watched_.count(ds))
        return;
    watched_.insert(ds);
    // The callback can run while the data set is being destroyed, so any exception from
    // Notification is swallowed and the cube is only deactivated.
    ds->addFreeNotification(this, [this](dataset::TDataSet* gone) {
        try {
            Notification(gone);
        } catch (...) {
            // Nothing may leave a destructor; the cube is inactive anyway.
            DeactivateAfterFailure();
        }
    });
}

void THierCube::UnwatchAll() {
    for (dataset::TDataSet* ds : watched_)
        ds->removeFreeNotification(this);
    watched_.clear();
}

void THierCube::Notification(dataset::TDataSet* removed) {
    watched_.erase(removed);
    // The pointer is nulled before SetActive(false), so nothing reached from there touches the
    // freed data set.
    if (removed == dataSet_) {
        dataSet_ = nullptr;
        SetActive(false);
    }
    // Each dimension map entry that uses the freed data set as its lookup table is unlinked from
    // it.
    for (int i = 0; i < DimensionMap.Count(); ++i)
        if (DimensionMap.Items(i)->LookupDataSet() == removed)
            DimensionMap.Items(i)->SetLookupDataSet(nullptr);
}

void THierCube::SetDataSet(dataset::TDataSet* value) {
    if (value == dataSet_)
        return;
    // The previous data set stays watched; WatchDataSet ignores null and repeats.
    WatchDataSet(value);
    dataSet_ = value;
    NotifyClients(kCubeChanged);
}

void THierCube::OpenDataSet() {
    if (!dataSet_)
        throw ECubeError(CubeMessage(18));
    // Only a closed data set is opened. A std::exception from open becomes an ECubeError carrying
    // its text, and a data set still inactive after open counts as a failure too.
    if (!dataSet_->active()) {
        try {
            dataSet_->open();
        } catch (const std::exception& e) {
            throw ECubeError(QStringLiteral("Ошибка открытия источника данных: \r\n") + QString::fromUtf8(e.what()));
        }
        if (!dataSet_->active())
            throw ECubeError(CubeMessage(6));
    }
}

void THierCube::CloseDataSet() {
    if (dataSet_)
        dataSet_->close();
}

void THierCube::SetDataSetActive(bool value) {
    if (!dataSet_ || dataSet_->active() == value)
        return;
    if (value)
        OpenDataSet();
    else
        CloseDataSet();
}

bool THierCube::RefreshSourceFields() {
    if (!dataSet_)
        throw ECubeError(CubeMessage(18));
    const bool wasOpen = dataSet_->active();
    TCubeWaitCursor wait;
    // On every exit, including a throw, Restore closes the data set if this call opened it; a
    // failing close is swallowed because it runs in a destructor.
    struct Restore {
        THierCube* cube;
        bool wasOpen;
        ~Restore() {
            if (!wasOpen && cube->dataSet_ && cube->dataSet_->active()) {
                try {
                    cube->dataSet_->close();
                } catch (...) {
                }
            }
        }
    } restore{this, wasOpen};
    OpenDataSet();
    SourceFields.Clear();
    for (int i = 0; i < dataSet_->fieldCount(); ++i) {
        const dataset::TField& f = dataSet_->field(i);
        SourceFields.Add(f.fieldName(), f.fieldName(), f.dataType());
    }
    return true;
}

bool THierCube::UpdateDimensionMap() {
    if (!dataSet_)
        throw Exception(CubeMessage(18));
    if (!RefreshSourceFields())
        return false;
    // Entries whose name and type pair is gone are deleted, walking backwards so a deletion never
    // shifts an index still to be visited. Example: map {A:int, B:str} with fields {A:int, B:int}
    // deletes B:str, then the next loop adds B:int. A:int keeps its settings.
    for (int i = DimensionMap.Count() - 1; i >= 0; --i) {
        const TDimSum* e = DimensionMap.Items(i);
        if (SourceFields.IndexOf(e->BaseFieldName, e->BaseFieldType) < 0)
            DimensionMap.Delete(i);
    }
    for (int i = 0; i < SourceFields.Count(); ++i) {
        const TSourceField& f = SourceFields.Items(i);
        if (DimensionMap.IndexOf(f.FieldName, f.DataType) >= 0)
            continue;
        TDimSum* e = DimensionMap.Add();
        e->BaseFieldName = f.FieldName;
        e->DisplayName = f.DisplayName;
        e->BaseFieldType = f.DataType;
    }
    return true;
}

TDimSum* THierCube::UseFieldAsDimension(const QString& fieldName, TDimGroup group) {
    // Returns null and changes nothing when no entry has the field name.
    TDimSum* e = DimensionMap.FindByFieldName(fieldName);
    if (e) {
        e->DimSumType = dsDimension;
        e->DimGroup = group;
    }
    return e;
}

TDimSum* THierCube::UseFieldAsSummary(const QString& fieldName) {
    TDimSum* e = DimensionMap.FindByFieldName(fieldName);
    if (e)
        e->DimSumType = dsSummary;
    return e;
}

// ---- building -----------------------------------------------------------

void THierCube::Open() {
    // An active cube is not rebuilt. active_ is set only after Build returns, so a throwing build
    // leaves the cube inactive.
    if (active_)
        return;
    Cache.Reset();
    ++generation_;
    Build();
    active_ = true;
}

void THierCube::Build() {
    if (!Options.ShowProgressBar) {
        TCubeWaitCursor wait;
        BuildCube();
        return;
    }
    std::unique_ptr<TCubeProgress> progress = CreateCubeProgress(UseRecordCount);
    // The cache sees the dialog only while Execute runs the build. A failure recorded by the
    // dialog is rethrown as ECacheError after the pointer is cleared.
    Cache.ProgressDialog = progress.get();
    progress->SetCaption(QStringLiteral("Построение данных Куба"));
    progress->Execute([this] { BuildCube(); });
    Cache.ProgressDialog = nullptr;
    if (progress->Failed())
        throw ECacheError(progress->ErrorText());
}

void THierCube::BuildCube() {
    // The order is required: lookups are loaded into the dimensions just created, and the fact
    // table is built last.
    CreateDimensions();
    LoadLookups();
    BuildFactTable();
}

void THierCube::LoadLookups() {
    for (int i = 0; i < Cache.DimensionCount(); ++i)
        LoadLookup(*Cache.GetDimension(i));
}

// ---- clients --------------------------------------------------------------

void THierCube::AddGridInfo(TCubeClient* client) {
    if (!client)
        return;
    // A client attached to another cube is detached there first, so it is never on two lists.
    // Registering again with this cube does not duplicate it but resends the registration message,
    // with a null cube.
    if (client->cube_ && client->cube_ != this)
        client->cube_->RemoveGridInfo(client);
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
    client->cube_ = this;
    client->CubeNotify(kCubeChanged, nullptr);
}

void THierCube::RemoveGridInfo(TCubeClient* client) {
    const auto it = std::find(clients_.begin(), clients_.end(), client);
    if (it != clients_.end())
        clients_.erase(it);
    if (client && client->cube_ == this)
        client->cube_ = nullptr;
}

void THierCube::NotifyClients(int code, TCubeClient* except) {
    if (destroying_)
        return;
    // A client may leave (or another join) while it is notified.
    const std::vector<TCubeClient*> snapshot = clients_;
    // Each snapshot entry is checked against the live list, so a client removed by an earlier
    // handler is skipped; a client added during the loop waits for the next notification.
    for (TCubeClient* c : snapshot)
        if (c != except && std::find(clients_.begin(), clients_.end(), c) != clients_.end())
            c->CubeNotify(code, this);
}

QString THierCube::GetDimensionName(int index) const {
    // Gives an empty string when the cache has no dimension at that index.
    const TDimension* d = GetDimension(index);
    return d ? d->FieldName : QString();
}

QString THierCube::GetDimensionDisplayName(int index) const {
    const TDimension* d = GetDimension(index);
    return d ? d->DisplayName : QString();
}

}  // namespace tamsel::olap
