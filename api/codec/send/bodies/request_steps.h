// Request bodies that are plain sequences of elements: each is a list of
// steps in wire order, one element or one check each, run on the send job.
// A step may be limited to associations opened by C_3PTC_REQ or
// C_3PMC_REQ (pending 3 or 7) or to every other association.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/send/send_job.h"

enum rq_op : uint8_t {
    RQ_END,            // ends the steps
    RQ_SHIFT,          // the locking shift
    RQ_CALL_ID,        // call identity element of the req_call_id at `at`
    RQ_PARTY,          // party element of the party_sub at `at`
    RQ_PARTY_NEEDED,   // the party_sub at `at` must not be empty, else `code`
    RQ_TEXT_ITEM,      // text item element `id` of the text at `at`; null: `code`
    RQ_VALUE_IS,       // the int32 at `at` must be `value`, else `code`
    RQ_PENDING,        // the association's pending := `value`
    RQ_FLAG_CHOICE,    // flag element `id` with the octet the int32 at `at`
                       // selects among `choices`; no choice: `code`
    RQ_ITEM_CHOICE,    // text item element with the octet the int32 at `at`
                       // selects, of the text at `at2` (null: `code`); the
                       // association's pending := the selector first
};

enum rq_when : uint8_t {
    RQ_ALWAYS,
    RQ_PENDING_3_7,    // the association was opened by C_3PTC_REQ or C_3PMC_REQ
    RQ_PENDING_OTHER,  // by anything else
};

// A selector value and the octet it stands for; octet 0 ends the list.
struct rq_choice {
    int32_t value;
    uint8_t octet;
};

struct rq_step {
    rq_op op;
    rq_when when;
    uint8_t id;        // element id or item octet
    int8_t code;       // the code of a failed check
    uint16_t at;       // field offsets in the caller's record
    uint16_t at2;
    int32_t value;
    const rq_choice *choices;
};

// The steps of a body, by name. `when` limits a step to one kind of
// association.
constexpr uint16_t rq_at(std::size_t at)
{
    return static_cast<uint16_t>(at);
}
constexpr rq_step rq_shift(rq_when when = RQ_ALWAYS)
{
    return {RQ_SHIFT, when, 0, 0, 0, 0, 0, nullptr};
}
constexpr rq_step rq_call_id(std::size_t at, rq_when when = RQ_ALWAYS)
{
    return {RQ_CALL_ID, when, 0, 0, rq_at(at), 0, 0, nullptr};
}
constexpr rq_step rq_party(std::size_t at, rq_when when = RQ_ALWAYS)
{
    return {RQ_PARTY, when, 0, 0, rq_at(at), 0, 0, nullptr};
}
constexpr rq_step rq_party_needed(std::size_t at, int code)
{
    return {RQ_PARTY_NEEDED, RQ_ALWAYS, 0, static_cast<int8_t>(code), rq_at(at), 0, 0, nullptr};
}
constexpr rq_step rq_text_item(uint8_t item, std::size_t at, int code)
{
    return {RQ_TEXT_ITEM, RQ_ALWAYS, item, static_cast<int8_t>(code), rq_at(at), 0, 0, nullptr};
}
constexpr rq_step rq_value_is(std::size_t at, int32_t value, int code)
{
    return {RQ_VALUE_IS, RQ_ALWAYS, 0, static_cast<int8_t>(code), rq_at(at), 0, value, nullptr};
}
constexpr rq_step rq_pending(int32_t value)
{
    return {RQ_PENDING, RQ_ALWAYS, 0, 0, 0, 0, value, nullptr};
}
constexpr rq_step rq_flag_choice(uint8_t id, std::size_t at, const rq_choice *choices, int code)
{
    return {RQ_FLAG_CHOICE, RQ_ALWAYS, id, static_cast<int8_t>(code), rq_at(at), 0, 0, choices};
}
constexpr rq_step rq_item_choice(std::size_t at, const rq_choice *choices, std::size_t text_at, int code)
{
    return {RQ_ITEM_CHOICE, RQ_ALWAYS, 0, static_cast<int8_t>(code), rq_at(at), rq_at(text_at), 0, choices};
}
constexpr rq_step rq_end()
{
    return {RQ_END, RQ_ALWAYS, 0, 0, 0, 0, 0, nullptr};
}

// The pending value of an association that capability 36 opened and the
// switch confirmed: capability 53 and C_SV_REQ item 40 look for it.
constexpr int32_t PENDING_CAP36_CONFIRMED = 36;

// A text that is present and whose first character is not NUL.
bool text_non_empty(const char *text);

// The octet that `selector` stands for among `choices`, 0 when none.
uint8_t rq_choose(const rq_choice *choices, int32_t selector);

// Runs the steps on the job's record and data part.
void rq_run(send_job &job, const rq_step *steps);

// True when the association was opened by C_3PTC_REQ or C_3PMC_REQ.
bool opened_by_third_party(const send_job &job);

// The caller's record as the record of its capability.
template <class T> const T &request_as(const send_job &job)
{
    return *reinterpret_cast<const T *>(job.rec);
}
