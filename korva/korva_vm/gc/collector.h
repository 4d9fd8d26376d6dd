#pragma once
// The collector: one full mark-and-compact collection, then the heap-size
// accounting that sets the allowance before the next one.
//
// Every heap kind the collector handles has a row in its kind table (its
// vector length, how a record is traced, how the vector is filtered and how
// the indexes its records hold are rewritten). A kind joins by adding its
// row. While the heap holds items of a kind that has no row yet, or roots of
// such kinds, a collection would leave their stored indexes stale, so it
// does not run: `collect_and_resize` answers `Deferred` and changes nothing
// but the counter of collections.
#include <cstdint>
#include <optional>
#include <string_view>

#include "korva/korva_vm/heap/agent.h"

namespace korva::heap_gc {

enum class CollectionOutcome : uint8_t {
    Collected = 0,
    Deferred = 1,  // the heap holds a kind the collector cannot move yet
};

struct CollectionReport {
    CollectionOutcome outcome = CollectionOutcome::Collected;
    // The first kind without a row (Deferred only).
    std::string_view blocking_kind;
    uint32_t live_items = 0;
    uint32_t freed_items = 0;
};

// Runs one collection. Must not be called while a root list is borrowed or
// (checked builds) a no-collection scope is open. Runs no script.
CollectionReport collect_and_resize(GcToken& gc);

// The inputs and outputs of the allowance computation, kept apart so that
// its rules can be tested on their own.
struct AllowanceInput {
    uint32_t counted_size = 0;
    std::optional<uint32_t> measured_size;
    std::optional<uint32_t> heap_limit;
    uint32_t allowance_floor = 0;
    // The collection freed under an eighth of the items it found: the live
    // set is growing, so the floor rises to the counted size and the heap
    // may double before the next one (the headroom rule still bounds it
    // under a limit).
    bool reclaimed_little = false;
    // The collection before it freed little too: a live set that grew
    // through two collections in a row is taken to go on growing, and the
    // floor rises to twice the counted size, so the heap may triple.
    bool reclaimed_little_before = false;
};
struct Allowance {
    uint32_t heap_size = 0;              // the measurement when there is one, else the counted size
    std::optional<uint32_t> size_ratio;  // measured / counted x 256, in 256 .. 4096
    uint32_t allowance_floor = 0;
    uint32_t collection_threshold = 0;
    bool over_limit = false;
};
Allowance compute_allowance(const AllowanceInput& input);

// The threshold rule: without a limit the floor; with one, a share of the
// headroom left under it (converted to counted bytes by the ratio), never
// above the floor.
uint32_t threshold_for(uint32_t heap_size, std::optional<uint32_t> size_ratio,
                       std::optional<uint32_t> heap_limit, uint32_t allowance_floor);

// Makes the collector the Agent's safepoint hook (the interpreter collects
// through it with its frame parked) and sets the first threshold by the
// rule above from the Agent's initial size.
void install_collector(Agent& agent);
// The stress form: the collector runs at every interpreter safepoint, not
// only once the allowance is used up, so that a heap index a native frame
// keeps across a safepoint without a root shows at once.
void install_collector_at_every_safepoint(Agent& agent);

// A cleanup job for a finalization registry: its realm and the registry
// rooted as global roots, kind 3.
Job create_cleanup_job(Agent& agent, uint32_t registry);
// Marks the registry's cleanup as queued and hands a cleanup job to the
// host; answers false, changing nothing, when the host has no queue for
// them.
bool queue_cleanup_job(Agent& agent, uint32_t registry);

// The floor the compaction sets: max(16 x live items, 2 MiB, 512 x
// structure items), where the structure items are the live shapes, compiled
// Executables and lookup-cache records (a small heap's 1.5 to 2 MiB, see the
// definition).
uint32_t allowance_floor_for(uint32_t live_items, uint32_t structure_items);
// Whether a collection that found `before` items and left `live` freed so
// few that the live set is growing.
bool reclaimed_little(uint64_t before, uint64_t live);

}  // namespace korva::heap_gc
