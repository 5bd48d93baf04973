/*
 * Step tables for capabilities 36 and 63: a locking shift, then a text item whose octet the
 * selector picks, with the selector stored in the association's pending.
 */
#include "codec/send/bodies/selector_request_bodies.h"

#include <cstddef>

#include "codec/send/bodies/request_steps.h"
#include "ubix.h"

namespace {

constexpr rq_choice cap36_items[] = {{1, 0x81}, {3, 0x83}, {0, 0}};
constexpr rq_step cap36_steps[] = {
    rq_shift(),
    rq_item_choice(offsetof(cap36_record, selector), cap36_items, offsetof(cap36_record, text), C_BADPMATCH),
    rq_end(),
};

constexpr rq_choice cap63_items[] = {{1, 0x81}, {3, 0x83}, {9, 0x89}, {0, 0}};
// Reads the cap36_record layout too, and also accepts selector 9 for item 0x89.
constexpr rq_step cap63_steps[] = {
    rq_shift(),
    rq_item_choice(offsetof(cap36_record, selector), cap63_items, offsetof(cap36_record, text), C_BADPMATCH),
    rq_end(),
};

} // namespace

void encode_cap36(send_job &job)
{
    rq_run(job, cap36_steps);
}

void encode_cap63(send_job &job)
{
    rq_run(job, cap63_steps);
}
