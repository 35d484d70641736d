// What a part of the layer keeps for each PostgreSQL session: one record
// per session (a type with a member `session`), found by the session's
// handle. Sessions live on the thread that opened them, so a part keeps its
// records thread_local; each part forgets a session's record when the
// session is freed (pgsessionwatch.h), before another session can have the
// same handle.
#pragma once

#include <vector>

struct pg_conn;

namespace tamsel::sqldb {

template <class T> class TPgSessionRecords {
public:
    // The session's record; null when there is none.
    T* find(const pg_conn* session) {
        for (T& r : records_)
            if (r.session == session)
                return &r;
        return nullptr;
    }
    // The session's record, made when there is none.
    T& get(const pg_conn* session) {
        if (T* r = find(session))
            return *r;
        records_.push_back({});
        records_.back().session = session;
        return records_.back();
    }
    void forget(const pg_conn* session) {
        std::erase_if(records_, [&](const T& r) { return r.session == session; });
    }

private:
    std::vector<T> records_;
};

} // namespace tamsel::sqldb
