// The cube component: bound to a data set, it classifies the data set's
// fields into dimensions and facts (the dimension map) and, when it becomes
// active, builds the cube into its cache and fact table; it can also be
// activated from a cube file.
//
// Life cycle: inactive -> building (inside Open) -> active; a failed build
// returns to inactive with no cache lists. Loading from a stream or file
// parses into new objects and replaces the cube only when the whole stream
// was read and validated, so a failed load leaves the cube as it was.
//
// Clients (the pivot view models) are told of every change synchronously
// through TCubeClient::CubeNotify: code 2 when a client registers, when the
// data set changes and after every change of Active; code 3 after a load
// from a stream or file. A client leaves the list when it is detached or
// destroyed, and a destroyed cube detaches its clients, so neither side is
// ever called through a dangling pointer.
//
// The cube watches its data set and lookup tables through their free
// notification: a data set freed under a live cube leaves the cube inactive
// without one; a freed lookup table clears its entry's lookup settings.
#pragma once

#include "olap/engine/chunkstream.h"
#include "olap/engine/dimension.h"
#include "olap/engine/dimensionmap.h"
#include "olap/engine/facttable.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tamsel::olap {

class THierCube;

// Notification codes of the cube.
constexpr int kCubeChanged = 2;
constexpr int kCubeLoaded = 3;

class TCubeClient {
public:
    virtual ~TCubeClient();
    // Code 2 or 3 (see above); cube is null for the registration message.
    virtual void CubeNotify(int code, THierCube* cube) = 0;
    // The cube is being destroyed; the client is no longer registered and
    // must drop everything that points into the cube.
    virtual void CubeFreed() {}
    THierCube* Cube() const { return cube_; }

private:
    friend class THierCube;
    THierCube* cube_ = nullptr;
};

using THierCubeNotifyEvent = std::function<void(THierCube*)>;

// What a cube object in a stream holds, read and validated but not yet
// part of a cube.
struct TCubeContent {
    std::unique_ptr<TDimensions> Dimensions;
    std::unique_ptr<TSummaries> Summaries;
    std::unique_ptr<TFactTable> FactTable;
};

class THierCube {
public:
    static constexpr qint32 kStreamVersion = 306;

    THierCube();
    ~THierCube();
    THierCube(const THierCube&) = delete;
    THierCube& operator=(const THierCube&) = delete;

    qint32 Version = kStreamVersion;
    TDimSums DimensionMap{this};
    TSourceFields SourceFields;
    TCubeCache Cache{this};
    THierCubeOptions Options{this};
    // Progress by record count (bar) or by a running row counter (text).
    bool UseRecordCount = true;
    // Setting Active to True loads FileName instead of building.
    bool ActivateFromFile = false;
    QString FileName;
    // Stream versions the reader refuses (sorted, repeats ignored).
    TIntegerArray RefusedVersions;

    THierCubeNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    // Makes a data set the build is about to read (the cube's own, a lookup
    // table) open and on its first record. The owner of the cube installs
    // one that knows its data sets: a one-way query that has been read is
    // run again. Without one, a closed data set is opened and an open one
    // moved to its first record.
    std::function<void(dataset::TDataSet&)> RewindDataSet;

    // ---- component life ----
    bool Active() const { return active_; }
    void SetActive(bool value);
    // While the component is being loaded, Active = True is only
    // remembered; Loaded applies it.
    void BeginLoading() { loading_ = true; }
    void Loaded();

    // ---- data set and dimension map ----
    dataset::TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(dataset::TDataSet* value);
    void OpenDataSet();
    void CloseDataSet();
    void SetDataSetActive(bool value);
    bool RefreshSourceFields();
    bool UpdateDimensionMap();
    TDimSum* UseFieldAsDimension(const QString& fieldName, TDimGroup group);
    TDimSum* UseFieldAsSummary(const QString& fieldName);
    // A data set being destroyed (the free notification).
    void Notification(dataset::TDataSet* removed);
    // Subscribes the cube to the data set's free notification (once).
    void WatchDataSet(dataset::TDataSet* ds);

    // ---- building ----
    void Open();
    void Build();
    void BuildCube();
    void CreateDimensions();
    void LoadLookups();
    void LoadLookup(TDimension& dimension);
    void BuildFactTable();
    TFactTable* FactTable() const { return factTable_.get(); }

    // ---- streams and files ----
    // The cube object (opener 0xC000); the cube must be active.
    void WriteToStream(TChunkWriter& w) const;
    // Reads a cube object into new objects, validates them and replaces the
    // cube's cache lists and fact table with them; on failure nothing changes.
    void ReadFromStream(TChunkReader& r);
    // The two halves of ReadFromStream: parsing (refused versions, damaged
    // or inconsistent data raise) and replacing the cube's content.
    TCubeContent ParseStream(TChunkReader& r) const;
    void Adopt(TCubeContent content);
    // ReadFromStream as an activation: BeforeOpen, read, Active, AfterOpen
    // and, with notify, the clients' code 3. A failed read changes nothing.
    void LoadFromStream(TChunkReader& r, bool notify);
    // Activation from a read content (the view-state reader's last step).
    void ActivateWith(TCubeContent content, bool notify);
    // A file holding the compressed cube object.
    void LoadFromFile(const QString& fileName);

    // ---- clients ----
    void AddGridInfo(TCubeClient* client);
    void RemoveGridInfo(TCubeClient* client);
    // Notifies every client in registration order; except (when given) is
    // left out.
    void NotifyClients(int code, TCubeClient* except = nullptr);
    int ClientCount() const { return int(clients_.size()); }

    // Changes whenever the cache lists or the fact table are replaced or
    // released, so that views holding totals of the old content notice.
    quint64 Generation() const { return generation_; }

    // ---- queries ----
    TDimension* GetDimension(int index) const { return Cache.GetDimension(index); }
    QString GetDimensionName(int index) const;
    QString GetDimensionDisplayName(int index) const;

private:
    // RewindDataSet, or its default.
    void rewind(dataset::TDataSet& ds);
    // The end of every load: the content replaces the cube's, the cube is
    // active, AfterOpen fires and, with notify, the clients get code 3.
    void completeLoad(TCubeContent content, bool notify);
    void DeactivateAfterFailure();
    void UnwatchAll();

    bool active_ = false;
    bool loading_ = false;
    bool streamedActive_ = false;
    bool destroying_ = false;
    quint64 generation_ = 0;
    dataset::TDataSet* dataSet_ = nullptr;
    std::set<dataset::TDataSet*> watched_;
    std::unique_ptr<TFactTable> factTable_;
    std::vector<TCubeClient*> clients_;
};

}  // namespace tamsel::olap
