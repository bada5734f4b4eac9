// The failure records of the family 1 modules, as a stored-code reading
// collects their codes.
#pragma once

#include <cstddef>
#include <vector>

namespace quorin::services::dtc {

// The failure records of a reading, module by module. A module silent to its
// first record may have no module behind it; one that answers later in the
// reading is there, and is asked again for its records then (they keep their
// place in the list); so is a slow module whose late answer to its first
// record came since, each of its records waited for up to the long window.
// A module silent to its first record when asked twice
// keeps no records (it lacks the service), unless it answered for its records
// earlier in this connection (link::answeredBefore): its
// silence is then a lost answer, and the reading is not answered. A record
// refused as not kept ends the module's records; one refused for another
// reason ends them too, and the reading tells it refused.
class FailureRecordReading {
public:
    // Every module's records, in the order of the module table.
    void readAll();
    // The records of the modules silent to their first record that have
    // answered since.
    void readModulesKnownSince();

private:
    // A module silent to its first record: its index in the module table,
    // and whether it was known to be there then.
    struct Silent {
        size_t index;
        bool known;
    };
    std::vector<Silent> silentAtFirst_;
};

}  // namespace quorin::services::dtc
