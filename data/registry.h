// The 501-slot registries of script-visible objects.
//
// Scripts never hold pointers: every object they create lives in a slot of a
// registry and the script keeps the slot index as an integer handle, -1
// meaning "not created" or "not found". A slot is free while its Name is
// empty. Names are stored trimmed and upper-cased (Latin letters only) and
// looked up the same way, first equal slot from 0 upward. Objects created
// without a name get "_" + the slot number; names beginning with "_" are
// reserved for those.
//
// TRegistry<Entry> is the array every registry shares; Entry needs a QString
// member Name and must be default-constructible (a default entry is free).
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <stdexcept>

namespace tamsel::data {

constexpr int RegistrySize = 501;

// The registries by kind, the argument of FindFreeSlot.
enum TRegistryKind : int {
    rkSQLObjects = 0,
    rkConnections = 1,
    rkStreams = 2,
    rkFileAreas = 3,
    rkStringLists = 4,
    rkIniObjects = 5,
    rkEventListeners = 6,
    rkPluginObjects = 7,
};
constexpr int RegistryKindCount = 8;

// Errors raised by the data-access routines; the script libraries turn them
// into the run-time error with this message.
class EDataError : public std::runtime_error {
public:
    explicit EDataError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Trimmed, with a..z upper-cased; every other character stays.
QString RegistryName(const QString& name);
// "_" followed by the slot number.
QString AutoObjectName(int slot);
inline bool IsRegistryHandle(int handle) { return handle >= 0 && handle < RegistrySize; }
// Raises "invalid handle N".
[[noreturn]] void RaiseInvalidHandle(int handle);

template <class Entry> class TRegistry {
public:
    Entry& operator[](int h) { return slots_[size_t(h)]; }
    const Entry& operator[](int h) const { return slots_[size_t(h)]; }

    bool isFree(int h) const { return slots_[size_t(h)].Name.isEmpty(); }
    // A live slot: a handle in range whose Name is not empty.
    bool isLive(int h) const { return IsRegistryHandle(h) && !isFree(h); }
    // The live entry of a handle; raises "invalid handle N" otherwise.
    Entry& live(int h) {
        if (!isLive(h))
            RaiseInvalidHandle(h);
        return slots_[size_t(h)];
    }
    int findFree() const {
        for (int i = 0; i < RegistrySize; ++i)
            if (isFree(i))
                return i;
        return -1;
    }
    int find(const QString& name) const {
        QString n = RegistryName(name);
        if (n.isEmpty())
            return -1;
        for (int i = 0; i < RegistrySize; ++i)
            if (slots_[size_t(i)].Name == n)
                return i;
        return -1;
    }

private:
    std::array<Entry, RegistrySize> slots_{};
};

// Base of the objects kept by the registries that the data module does not
// know in detail (file areas, string lists, ini objects, listeners, plug-in
// objects, report wrappers): destroying it releases the object.
class TScriptObject {
public:
    virtual ~TScriptObject() = default;
    // Lets go of what the object keeps outside the program (a file it
    // writes) before it is destroyed: empty, or the text that says what
    // could not be kept and why (what was written and could not be written
    // out). It must not throw.
    virtual QString Release() { return {}; }
};

struct TObjectEntry {
    QString Name;
    std::unique_ptr<TScriptObject> Object;
};

} // namespace tamsel::data
